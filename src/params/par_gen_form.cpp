#include "params/par_gen_form.h"

#include "common/build_identity.h"
#include "common/messages.h"
#include "compiler/compiled_texts.h"
#include "lang/text_ids.h"
#include "params/par_gen_check.h"
#include "params/tls_details_dialog.h"
#include "params/tls_inspection.h"
#include "session/app_state.h"
#include "widgets/collapsible_panel_ui.h"
#include "widgets/exact_text_edit_ui.h"
#include "widgets/first_frame_ui.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"
#include "widgets/xml_entry_ui.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <limits>
#include <string_view>
#include <utility>

namespace {

constexpr int Client_Width = 460;
constexpr int Client_Height = 700;
constexpr int Title_Height = 70;
constexpr int Button_Strip_Height = 44;

// Rows inside a panel's body.
constexpr int Row_Top = 9;
constexpr int Row_Pitch = 28;
constexpr int Edit_Height = 21;
constexpr int Box_Height = 17;
// Lowers a check box within its row. Add_TLS_Inspection takes it off again to get from the last
// box back to the top of its row.
constexpr int Box_Drop = 3;
constexpr int Memo_Height = 23;
constexpr int Caption_X = 8;
constexpr int Caption_Width = 176;
constexpr int Field_X = 190;
constexpr int Byte_Width = 36;
constexpr int Dot_Width = 10;
constexpr int Text_Field_Width = 240;
constexpr int Number_Width = 80;
// Below the last visible row of a panel.
constexpr int Panel_Bottom_Margin = 12;
constexpr int Device_Name_Length = 31;
// Qt cuts a line edit's text at 32767 characters unless told otherwise; a stored value
// is never cut.
constexpr int Unlimited_Length = std::numeric_limits<int>::max();
// One step of the scroll bar moves the panels by one row.
constexpr int Scroll_Line = Row_Pitch;
// The line below a TLS key or certificate field, and the room it takes. It runs from
// below the caption to the field's right edge: a finding is a sentence, longer than the
// field is wide.
constexpr int Info_Height = 15;
// One pixel more than the line itself, so the gap to the next row does not shrink when the line is
// put in between.
constexpr int Info_Shift = 16;
constexpr int Info_X = Caption_X + 12;
// With the values above: 190 + 240 - 20 = 410, so the line ends at 430, level with the text
// fields.
constexpr int Info_Width = Field_X + Text_Field_Width - Info_X;
constexpr int Details_Width = 90;
const QColor Info_Color(70, 70, 70);
const QColor Warning_Color(192, 56, 0);

int Row_Y(int row)
{
    // Rows count from 0: row 0 starts at 9, row 4 at 9 + 4 * 28 = 121.
    return Row_Top + row * Row_Pitch;
}

QFont Form_Font()
{
    return QFont(Window_Style::Font_Family(), 8);
}

// A plain-text field one row high that shows exactly one line: the viewport is trimmed
// to the line's height, so no half of the next line peeks in. Whenever the user is not
// working in it (after loading, after a paste, once the focus leaves) it shows the
// first line, which tells what the text is; its hint tells how many lines it holds.
class TOne_Row_Text_Edit : public TExact_Text_Edit {
public:
    explicit TOne_Row_Text_Edit(QWidget* parent)
        : TExact_Text_Edit(parent)
    {
        // The margin of 1 above and below the text is the 2 that resizeEvent adds to the line
        // height; change both together.
        document()->setDocumentMargin(1);
        // The hint contains the number of lines, so it has to be made again with each change of
        // the text.
        connect(this, &QPlainTextEdit::textChanged, this, &TOne_Row_Text_Edit::Update_Hint);
    }

    void Set_Text(const QString& text)
    {
        // The scroll position is put back after the text is in, since it belongs to the new text.
        Set_Exact_Text(text);
        Show_First_Line();
    }

    // lines_format holds %1 where the line count goes; an empty format leaves the hint without a
    // count. Both texts are kept, because the tooltip is put together again whenever the field's
    // text changes.
    void Set_Hint(const QString& hint, const QString& lines_format)
    {
        Hint = hint;
        Lines_Format = lines_format;
        Update_Hint();
    }

    void Show_First_Line()
    {
        // Moving the cursor also drops a selection. It comes before the scroll bars because the
        // editor scrolls to keep its cursor in view; the bars are hidden in this form but still
        // hold the scroll position.
        moveCursor(QTextCursor::Start);
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Measured on the whole widget, not on the viewport, so the margins set below do not feed
        // back into the result when they cause another resize.
        const int inner = height() - 2 * frameWidth();
        const int line = fontMetrics().lineSpacing() + 2;
        // Example: height 23 and frame 1 leave 21; a line spacing of 13 needs 15, so 6 are spare.
        // A field lower than one line gets no margins instead of negative ones.
        const int spare = qMax(0, inner - line);
        // The second half is computed as the remainder so that an odd spare is not lost: 5 is
        // split into 2 above and 3 below.
        setViewportMargins(0, spare / 2, 0, spare - spare / 2);
        TExact_Text_Edit::resizeEvent(event);
    }

    // A pasted key or certificate leaves the cursor after its last line break, on an
    // empty line: the field would look empty and invite a second paste.
    void insertFromMimeData(const QMimeData* source) override
    {
        TExact_Text_Edit::insertFromMimeData(source);
        Show_First_Line();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        TExact_Text_Edit::focusOutEvent(event);
        Show_First_Line();
    }

private:
    void Update_Hint()
    {
        QString tip = Hint;
        // replace() leaves a format without %1 as it is, where arg() would print a warning about
        // the missing place.
        if (!Lines_Format.isEmpty())
            tip += u'\n'
                   + QString(Lines_Format)
                         .replace(QStringLiteral("%1"), QString::number(Line_Count(Exact_Text())));
        setToolTip(tip);
    }

    QString Hint;
    QString Lines_Format;
};

TOne_Row_Text_Edit* One_Row(QPlainTextEdit* memo)
{
    // Valid because Memo makes the form's plain-text fields as this class. The class has no
    // Q_OBJECT of its own, so qobject_cast could not check it; a QPlainTextEdit made in another
    // way must not be passed here.
    return static_cast<TOne_Row_Text_Edit*>(memo);
}

} // namespace

TFParGen::TFParGen(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FParGen"));
    Form_Create();
    Create_Undo();
}

TFParGen::~TFParGen()
{
    // The focus moves while the fields go away; no step is taken from them then.
    disconnect(Focus_Watch);
}

// One step of the user: the form before and after it.
class TPar_Gen_Step : public QUndoCommand {
public:
    TPar_Gen_Step(TFParGen& form, TPar_Gen before, TPar_Gen after)
        : Form(form)
        , Before(std::move(before))
        , After(std::move(after))
    {
    }
    void undo() override { Form.Undo_Apply(Before); }
    void redo() override
    {
        // The push itself: the form already shows the step.
        if (Done_Once)
            Form.Undo_Apply(After);
        Done_Once = true;
    }

private:
    TFParGen& Form;
    TPar_Gen Before;
    TPar_Gen After;
    bool Done_Once = false;
};

void TFParGen::Create_Undo()
{
    Undo_Stack = new QUndoStack(this);
    Act_Undo = new QAction(this);
    Act_Undo->setObjectName(QStringLiteral("Act_Undo"));
    Act_Undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    Act_Redo = new QAction(this);
    Act_Redo->setObjectName(QStringLiteral("Act_Redo"));
    Act_Redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    Act_Undo->setText(App.Lang[Txt::Msg_Undo]);
    Act_Redo->setText(App.Lang[Txt::Msg_Redo]);
    for (QAction* a : {Act_Undo, Act_Redo}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(Act_Undo, &QAction::triggered, this, [this] {
        Undo_Commit();
        Undo_Stack->undo();
    });
    connect(Act_Redo, &QAction::triggered, this, [this] {
        Undo_Commit();
        Undo_Stack->redo();
    });
    for (const TBinding& b : Bindings) {
        if (auto* box = qobject_cast<QCheckBox*>(b.Control)) {
            connect(box, &QCheckBox::toggled, this, [this] {
                if (Filling || Undo_Applying)
                    return;
                // A click is a step of its own; the typing before it is one too.
                Undo_Pending = true;
                QTimer::singleShot(0, this, [this] { Undo_Commit(); });
            });
            continue;
        }
        // The fields' own undo would take the keys first: the form's steps are the ones
        // the user sees.
        b.Control->installEventFilter(this);
        const auto typed = [this] {
            if (!Filling && !Undo_Applying)
                Undo_Pending = true;
        };
        if (auto* edit = qobject_cast<QLineEdit*>(b.Control))
            connect(edit, &QLineEdit::textChanged, this, typed);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(b.Control))
            connect(memo, &QPlainTextEdit::textChanged, this, typed);
    }
    // A field's typing ends when the focus leaves it.
    Focus_Watch = connect(qApp, &QApplication::focusChanged, this, [this] {
        if (Undo_Pending)
            Undo_Commit();
    });
}

void TFParGen::Undo_Commit()
{
    if (!Undo_Pending)
        return;
    Undo_Pending = false;
    TPar_Gen now = Build_Par_Gen();
    if (now == Undo_Last)
        return;
    TPar_Gen before = std::move(Undo_Last);
    Undo_Last = now;
    Undo_Stack->push(new TPar_Gen_Step(*this, std::move(before), std::move(now)));
}

void TFParGen::Undo_Apply(const TPar_Gen& state)
{
    Undo_Applying = true;
    Fill_Controls(state);
    Move_GroupBoxs();
    Undo_Last = state;
    Undo_Pending = false;
    Is_Change = state != Loaded_Par;
    Undo_Applying = false;
}

// Row builders ------------------------------------------------------------------------

QLabel* TFParGen::Caption(TCollapsible_Panel* panel, const char* name, int row)
{
    // The label stays without text here; Set_Lang fills it. Its parent is the panel's body, which
    // deletes it and hides it together with the panel's rows.
    auto* label = new QLabel(panel->Body());
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(Caption_X, Row_Y(row), Caption_Width, Edit_Height);
    label->setFont(Form_Font());
    return label;
}

QLineEdit* TFParGen::Edit(TCollapsible_Panel* panel, const char* name, int row, int width,
                          QString TPar_Gen::*value)
{
    // Besides making the field, this ties it to its value and appends it to Tab_Chain. The order
    // of the calls in Form_Create is therefore the Tab order too.
    auto* edit = new QLineEdit(panel->Body());
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(Field_X, Row_Y(row), width, Edit_Height);
    edit->setFont(Form_Font());
    edit->setMaxLength(Unlimited_Length);
    // textChanged also fires when the program sets the text, so filling the form marks it as
    // changed; Form_Show clears the mark afterwards.
    connect(edit, &QLineEdit::textChanged, this, &TFParGen::On_Change);
    Drop_Non_Xml_On_Entry(edit);
    // A binding carries one of two member pointers: the text one for line edits and memos, the
    // flag one for check boxes. The control's type tells the readers which of them to use.
    Bindings.push_back({edit, value, nullptr});
    Tab_Chain.push_back(edit);
    return edit;
}

QPlainTextEdit* TFParGen::Memo(TCollapsible_Panel* panel, const char* name, int row, QString TPar_Gen::*value)
{
    auto* memo = new TOne_Row_Text_Edit(panel->Body());
    memo->setObjectName(QString::fromLatin1(name));
    // Two pixels higher than a line edit and starting one pixel above it, so both stand centred on
    // the same row.
    memo->setGeometry(Field_X, Row_Y(row) - 1, Text_Field_Width, Memo_Height);
    memo->setFont(Form_Font());
    // One row high: keys and certificates are pasted, not read here; no wrapping, so
    // the first line shows what the text is.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the Tab key would write a tab character into the key or certificate and the
    // user could not leave the field with it.
    memo->setTabChangesFocus(true);
    connect(memo, &QPlainTextEdit::textChanged, this, &TFParGen::On_Change);
    Drop_Non_Xml_On_Entry(memo);
    Bindings.push_back({memo, value, nullptr});
    Tab_Chain.push_back(memo);
    return memo;
}

QCheckBox* TFParGen::Box(TCollapsible_Panel* panel, const char* name, int row, bool TPar_Gen::*value,
                         bool with_click)
{
    auto* box = new QCheckBox(panel->Body());
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(Caption_X, Row_Y(row) + Box_Drop, Client_Width - Caption_X - 16, Box_Height);
    box->setFont(Form_Font());
    // clicked fires for the user's clicks but not for setChecked, so filling the form does not run
    // On_Click; Form_Show calls Move_GroupBoxs itself for that reason. A box made without the
    // click is still bound, and its state is saved like the others.
    if (with_click)
        connect(box, &QCheckBox::clicked, this, [this, box] { On_Click(box); });
    Bindings.push_back({box, nullptr, value});
    Tab_Chain.push_back(box);
    return box;
}

TFParGen::TAddress_Row TFParGen::Address(TCollapsible_Panel* panel, const char* caption,
                                         const char* edit_prefix, int row,
                                         const std::array<QString TPar_Gen::*, 4>& values)
{
    TAddress_Row r;
    // A gateway row passes no caption because its check box stands in that place.
    if (caption)
        r.Caption = Caption(panel, caption, row);
    for (int i = 0; i < 4; ++i) {
        // The names end in 1 to 4 while the loop and the Bytes array count from 0.
        const QByteArray name = QByteArray(edit_prefix) + QByteArray::number(i + 1);
        QLineEdit* edit = Edit(panel, name.constData(), row, Byte_Width, values[size_t(i)]);
        // Edit puts each field at Field_X; here they are spread out. With a step of 36 + 10 the
        // bytes start at 190, 236, 282 and 328.
        edit->move(Field_X + i * (Byte_Width + Dot_Width), Row_Y(row));
        edit->setAlignment(Qt::AlignCenter);
        // Lets eventFilter see the dot key before the field does.
        edit->installEventFilter(this);
        r.Bytes[i] = edit;
        // Dots stand between the bytes, so four bytes get three of them.
        if (i < 3) {
            auto* dot = new QLabel(QStringLiteral("."), panel->Body());
            dot->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Dot"));
            dot->setGeometry(edit->geometry().right() + 1, Row_Y(row), Dot_Width, Edit_Height);
            dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            QFont f = Form_Font();
            f.setBold(true);
            dot->setFont(f);
            // Resolved now, while the form is built, so that its first paint does not
            // look the bold font up among the system's fonts.
            (void)dot->fontMetrics().height();
        }
    }
    return r;
}

// Creation ----------------------------------------------------------------------------

void TFParGen::Form_Create()
{
    Window_Style::Setup_Dialog(this);

    P_Title = new QWidget(this);
    P_Title->setObjectName(QStringLiteral("P_Title"));
    // Title and button strip have fixed heights, so a change of the form's height goes to the
    // panel group alone.
    P_Title->setFixedHeight(Title_Height);
    L_SW_Code = Window_Style::Make_SW_Code(P_Title);
    L_SW_Code->setGeometry(16, 8, 200, 36);
    L_SW_Desc = Window_Style::Make_SW_Desc(P_Title);
    L_SW_Desc->setGeometry(16, 44, Client_Width - 32, 20);

    CPG = new TCollapsible_Panel_Group(this);
    CPG->setObjectName(QStringLiteral("CPG"));
    CPG->verticalScrollBar()->setSingleStep(Scroll_Line);
    // The group itself shows no focus; Tab goes from field to field, and the group
    // scrolls to each.
    CPG->setFocusPolicy(Qt::NoFocus);

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    P_Button->setFixedHeight(Button_Strip_Height);
    const auto button = [this](const char* name, int x) {
        auto* b = new QPushButton(P_Button);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 8, 80, 28);
        // Neither Enter nor Escape closes the form.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    // OK starts at 460 - 176 - 8 = 276 and Cancel at 364; being 80 wide they stand 8 apart and
    // leave 16 free at the right edge.
    Btn_OK = button("Btn_OK", Client_Width - 2 * 88 - 8);
    Btn_Cancel = button("Btn_Cancel", Client_Width - 88 - 8);
    connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFParGen::Btn_CancelClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(P_Title);
    layout->addWidget(CPG, 1);
    layout->addWidget(P_Button);

    using P = TPar_Gen;

    // 1. Ethernet connection
    CP_Ethernet_Connection = CPG->Add_Panel(QStringLiteral("CP_Ethernet_Connection"));
    L_EthConn_Device_Name = Caption(CP_Ethernet_Connection, "L_EthConn_Device_Name", 0);
    E_EthConn_Device_Name =
        Edit(CP_Ethernet_Connection, "E_EthConn_Device_Name", 0, Text_Field_Width, &P::Eth_Conn_Device_Name);
    // At most 31 characters can be typed; a longer name read from a file is kept as it
    // is (never cut short behind the user's back), and it can only get shorter.
    connect(E_EthConn_Device_Name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The limit follows the text down: cutting five characters from a name of 40 leaves a
        // limit of 35, and from 31 on it stays at 31. textEdited fires for the user's edits only,
        // so Fill_Controls sets the limit itself.
        E_EthConn_Device_Name->setMaxLength(qMax(int(Device_Name_Length), int(text.size())));
    });
    CB_EthConn_En_DHCP_Cable =
        Box(CP_Ethernet_Connection, "CB_EthConn_En_DHCP_Cable", 1, &P::Eth_Conn_DHCP_Cable, true);
    CB_EthConn_En_DHCP_WiFi =
        Box(CP_Ethernet_Connection, "CB_EthConn_En_DHCP_WiFi", 2, &P::Eth_Conn_DHCP_WiFi, true);
    CB_EthConn_Enable_DNS =
        Box(CP_Ethernet_Connection, "CB_EthConn_Enable_DNS", 3, &P::Eth_Conn_Enable_DNS, true);
    EthConn_Primary_DNS = Address(CP_Ethernet_Connection, "L_EthConn_Primary_DNS", "E_EthConn_Pri_DNS_IP", 4,
                                  {&P::Eth_Conn_Primary_DNS1, &P::Eth_Conn_Primary_DNS2,
                                   &P::Eth_Conn_Primary_DNS3, &P::Eth_Conn_Primary_DNS4});
    EthConn_Secondary_DNS =
        Address(CP_Ethernet_Connection, "L_EthConn_Secondary_DNS", "E_EthConn_Sec_DNS_IP", 5,
                {&P::Eth_Conn_Secondary_DNS1, &P::Eth_Conn_Secondary_DNS2, &P::Eth_Conn_Secondary_DNS3,
                 &P::Eth_Conn_Secondary_DNS4});

    // 2. IEC 61850 server
    CP_IEC61850_Server = CPG->Add_Panel(QStringLiteral("CP_IEC61850_Server"));
    IEC61850_Server_IP = Address(
        CP_IEC61850_Server, "L_IEC61850_Server_IP", "E_IEC61850_Server_IP", 0,
        {&P::IEC61850_Server_IP1, &P::IEC61850_Server_IP2, &P::IEC61850_Server_IP3, &P::IEC61850_Server_IP4});
    IEC61850_Server_SM = Address(
        CP_IEC61850_Server, "L_IEC61850_Server_SM", "E_IEC61850_Server_SM", 1,
        {&P::IEC61850_Server_SM1, &P::IEC61850_Server_SM2, &P::IEC61850_Server_SM3, &P::IEC61850_Server_SM4});
    // This box has no click event: ticking it alone does not count as a change.
    QCheckBox* server_gateway =
        Box(CP_IEC61850_Server, "CB_IEC61850_Server_En_GAT", 2, &P::IEC61850_Server_EN_GAT, false);
    // Box makes it 436 wide, which would reach across the address bytes of the same row. At 176 it
    // ends at 184, before Field_X.
    server_gateway->resize(Caption_Width, Box_Height);
    IEC61850_Server_GAT = Address(CP_IEC61850_Server, nullptr, "E_IEC61850_Server_GAT", 2,
                                  {&P::IEC61850_Server_GAT1, &P::IEC61850_Server_GAT2,
                                   &P::IEC61850_Server_GAT3, &P::IEC61850_Server_GAT4});
    // Address knows nothing of the box, so it is entered by hand; Set_Lang reaches the gateway's
    // caption and hint through it.
    IEC61850_Server_GAT.Box = server_gateway;
    L_IEC61850_Server_Port = Caption(CP_IEC61850_Server, "L_IEC61850_Server_Port", 3);
    E_IEC61850_Server_Port =
        Edit(CP_IEC61850_Server, "E_IEC61850_Server_Port", 3, Number_Width, &P::IEC61850_Server_Port);
    L_IEC61850_Server_Password = Caption(CP_IEC61850_Server, "L_IEC61850_Server_Password", 4);
    E_IEC61850_Server_Password = Edit(CP_IEC61850_Server, "E_IEC61850_Server_Password", 4, Text_Field_Width,
                                      &P::IEC61850_Server_Password);
    // Hides the characters on screen only; text() still returns the real password for checking and
    // saving.
    E_IEC61850_Server_Password->setEchoMode(QLineEdit::Password);

    // 3. TLS server
    CP_TLS_Server = CPG->Add_Panel(QStringLiteral("CP_TLS_Server"));
    CB_TLS_Server_Enable = Box(CP_TLS_Server, "CB_TLS_Server_Enable", 0, &P::TLS_Server_Enable, true);
    L_TLS_Server_Key = Caption(CP_TLS_Server, "L_TLS_Server_Key", 1);
    E_TLS_Server_Key = Memo(CP_TLS_Server, "E_TLS_Server_Key", 1, &P::TLS_Server_Key);
    L_TLS_Server_Key_Pass = Caption(CP_TLS_Server, "L_TLS_Server_Key_Pass", 2);
    E_TLS_Server_Key_Pass =
        Edit(CP_TLS_Server, "E_TLS_Server_Key_Pass", 2, Text_Field_Width, &P::TLS_Server_Key_Password);
    E_TLS_Server_Key_Pass->setEchoMode(QLineEdit::Password);
    L_TLS_Server_Server_Cert = Caption(CP_TLS_Server, "L_TLS_Server_Server_Cert", 3);
    E_TLS_Server_Server_Cert =
        Memo(CP_TLS_Server, "E_TLS_Server_Server_Cert", 3, &P::TLS_Server_Server_Certificate);
    L_TLS_Server_Root_Cert = Caption(CP_TLS_Server, "L_TLS_Server_Root_Cert", 4);
    E_TLS_Server_Root_Cert =
        Memo(CP_TLS_Server, "E_TLS_Server_Root_Cert", 4, &P::TLS_Server_Root_Certificate);
    CB_TLS_Server_En_Known_Cert =
        Box(CP_TLS_Server, "CB_TLS_Server_En_Known_Cert", 5, &P::TLS_Server_Enable_Known_Cert, true);
    // Has to come after the last TLS row, because it moves the rows made so far, and before the
    // next panel, because its button joins Tab_Chain at this point.
    Add_TLS_Inspection();

    // 4. Ethernet data interface
    CP_Ethernet = CPG->Add_Panel(QStringLiteral("CP_Ethernet"));
    Ethernet_IP = Address(CP_Ethernet, "L_Ethernet_IP", "E_Ethernet_IP", 0,
                          {&P::Ethernet_IP1, &P::Ethernet_IP2, &P::Ethernet_IP3, &P::Ethernet_IP4});
    Ethernet_SM = Address(CP_Ethernet, "L_Ethernet_SM", "E_Ethernet_SM", 1,
                          {&P::Ethernet_SM1, &P::Ethernet_SM2, &P::Ethernet_SM3, &P::Ethernet_SM4});
    QCheckBox* ethernet_gateway = Box(CP_Ethernet, "CB_Ethernet_En_GAT", 2, &P::Ethernet_EN_GAT, true);
    ethernet_gateway->resize(Caption_Width, Box_Height);
    Ethernet_GAT = Address(CP_Ethernet, nullptr, "E_Ethernet_GAT", 2,
                           {&P::Ethernet_GAT1, &P::Ethernet_GAT2, &P::Ethernet_GAT3, &P::Ethernet_GAT4});
    // Needed by Move_GroupBoxs as well as Set_Lang: unlike the server's gateway box, this one is
    // disabled under DHCP.
    Ethernet_GAT.Box = ethernet_gateway;
    L_Ethernet_TCP_Port = Caption(CP_Ethernet, "L_Ethernet_TCP_Port", 3);
    E_Ethernet_TCP_Port = Edit(CP_Ethernet, "E_Ethernet_TCP_Port", 3, Number_Width, &P::Ethernet_TCP_Port);
    L_Ethernet_UDP_Port = Caption(CP_Ethernet, "L_Ethernet_UDP_Port", 4);
    E_Ethernet_UDP_Port = Edit(CP_Ethernet, "E_Ethernet_UDP_Port", 4, Number_Width, &P::Ethernet_UDP_Port);

    // 5. NTP client
    CP_NTP = CPG->Add_Panel(QStringLiteral("CP_NTP"));
    L_NTP_Server_URL = Caption(CP_NTP, "L_NTP_Server_URL", 0);
    E_NTP_Server_URL = Edit(CP_NTP, "E_NTP_Server_URL", 0, Text_Field_Width, &P::NTP_Server_URL);
    L_NTP_Poll_Time = Caption(CP_NTP, "L_NTP_Poll_Time", 1);
    E_NTP_Poll_Time = Edit(CP_NTP, "E_NTP_Poll_Time", 1, Number_Width, &P::NTP_Poll_Time);

    // The dot moves along each address, from the first byte of its first row to the
    // fourth of its last.
    const auto chain = [this](std::initializer_list<const TAddress_Row*> rows) {
        QLineEdit* previous = nullptr;
        for (const TAddress_Row* row : rows) {
            for (QLineEdit* edit : row->Bytes) {
                // The first byte has no predecessor, so nothing is entered until the second one is
                // reached.
                if (previous)
                    Dot_Successor[previous] = edit;
                previous = edit;
            }
        }
        // The last byte is entered too, without a successor: eventFilter recognises address fields
        // by their presence in this map, so a dot typed here is swallowed as well.
        Dot_Successor[previous] = nullptr;
    };
    // The fourth byte of the address leads to the first byte of the mask, and the mask's fourth to
    // the gateway's first.
    chain({&IEC61850_Server_IP, &IEC61850_Server_SM, &IEC61850_Server_GAT});
    chain({&Ethernet_IP, &Ethernet_SM, &Ethernet_GAT});
    chain({&EthConn_Primary_DNS, &EthConn_Secondary_DNS});

    // The wheel scrolls the group wherever the pointer rests inside it, also over a field.
    CPG->viewport()->installEventFilter(this);
    // This reaches the widgets that exist now, so it must stay behind the last field; one made
    // later would keep the wheel for itself. Address bytes already have the filter, and installing
    // it again does not make it run twice.
    for (QWidget* w : CPG->widget()->findChildren<QWidget*>())
        w->installEventFilter(this);

    for (TCollapsible_Panel* panel : CPG->Panels())
        panel->hide();

    resize(Client_Width, Client_Height);
    // Even at its lowest the form keeps room for two panel headers between title and buttons.
    setMinimumSize(Client_Width, Title_Height + Button_Strip_Height + 2 * TCollapsible_Panel::Header_Height);
    // Together with the minimum this fixes the width, which the positions of the fields are
    // computed from; the height stays free.
    setMaximumWidth(Client_Width);

    // Shows and titles the panels, then fits them to the state of the boxes. Set_Lang and joining
    // the language list come last, because Set_Lang touches controls of all panels and needs them
    // to exist.
    Order_TAB_Panels();
    Move_GroupBoxs();
    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Par_Gen);

    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFParGen::Order_TAB_Panels()
{
    for (TCollapsible_Panel* panel : CPG->Panels())
        panel->show();
    Set_Panel_Titles();
    CPG->Restack();

    // Panels in their order, rows top to bottom, address bytes first to fourth (the
    // gateway box before its bytes): the order in which the fields were made. Then the
    // buttons.
    std::vector<QWidget*> order = Tab_Chain;
    order.push_back(Btn_OK);
    order.push_back(Btn_Cancel);
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TFParGen::Set_Panel_Titles()
{
    const Txt::Id titles[] = {Txt::ParGen_Connection_Panel, Txt::ParGen_Server_Panel, Txt::ParGen_TLS_Panel,
                              Txt::ParGen_Ethernet_Panel, Txt::ParGen_NTP_Panel};
    int n = 0;
    for (TCollapsible_Panel* panel : CPG->Panels()) {
        if (n < int(std::size(titles)))
            panel->Set_Title(QStringLiteral("%1. ").arg(n + 1) + App.Lang[titles[n]]);
        ++n;
    }
}

void TFParGen::Move_GroupBoxs()
{
    // Gives a panel the height of its lowest row that is not hidden. It must run after the rows of
    // that panel have been shown or hidden.
    const auto fit = [](TCollapsible_Panel* panel) {
        int bottom = 0;
        for (QWidget* w : panel->Body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // isHidden asks for the widget's own state. isVisible would also be false for rows in
            // a collapsed panel or before the form is on screen, and the height would come out as
            // if there were no rows.
            if (!w->isHidden())
                bottom = qMax(bottom, w->geometry().bottom() + 1);
        }
        // The + 1 above is there because QRect::bottom() is the last pixel inside. In the first
        // panel the lowest row is 5: 149 + 21 = 170, plus 12 of margin, plus the header.
        panel->Set_Expanded_Height(bottom + TCollapsible_Panel::Header_Height + Panel_Bottom_Margin);
    };
    // Disabling a field leaves its text alone: the addresses typed before stay in the form and are
    // still checked and saved while DHCP is on.
    const bool dhcp = CB_EthConn_En_DHCP_Cable->isChecked();

    // 1.
    CB_EthConn_En_DHCP_WiFi->setEnabled(false);
    fit(CP_Ethernet_Connection);

    // 2. Under DHCP the server takes its address from the network; gateway box, port and
    // password stay editable.
    for (const TAddress_Row* row : {&IEC61850_Server_IP, &IEC61850_Server_SM, &IEC61850_Server_GAT})
        for (QLineEdit* edit : row->Bytes)
            edit->setEnabled(!dhcp);
    fit(CP_IEC61850_Server);

    // 3. The TLS rows exist only while TLS is on; hidden fields keep their values.
    const bool tls = CB_TLS_Server_Enable->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             L_TLS_Server_Key, E_TLS_Server_Key, L_TLS_Server_Key_Pass, E_TLS_Server_Key_Pass,
             L_TLS_Server_Server_Cert, E_TLS_Server_Server_Cert, L_TLS_Server_Root_Cert,
             E_TLS_Server_Root_Cert, CB_TLS_Server_En_Known_Cert})
        w->setHidden(!tls);
    // The finding lines and the details button belong to the TLS rows; left visible they would
    // keep the panel at its full height.
    for (QWidget* w : TLS_Inspection_Widgets)
        w->setHidden(!tls);
    // Fitted after the hiding above, so with TLS off the panel shrinks to its single check box.
    fit(CP_TLS_Server);

    // 4.
    for (const TAddress_Row* row : {&Ethernet_IP, &Ethernet_SM, &Ethernet_GAT})
        for (QLineEdit* edit : row->Bytes)
            edit->setEnabled(!dhcp);
    Ethernet_GAT.Box->setEnabled(!dhcp);
    fit(CP_Ethernet);

    // 5.
    fit(CP_NTP);
    // The heights were changed one by one; the panels are restacked once, after the last of them.
    CPG->Restack();
}

void TFParGen::Set_Lang()
{
    if (Act_Undo) {
        Act_Undo->setText(App.Lang[Txt::Msg_Undo]);
        Act_Redo->setText(App.Lang[Txt::Msg_Redo]);
    }
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[Txt::ParGen_Title]);
    L_SW_Desc->setText(t[Txt::ParGen_Description]);
    Set_Panel_Titles();
    Btn_OK->setText(t[Txt::ParGen_OK]);
    Btn_OK->setToolTip(t[Txt::ParGen_OK_Hint]);
    Btn_Cancel->setText(t[Txt::ParGen_Cancel]);
    Btn_Cancel->setToolTip(t[Txt::ParGen_Cancel_Hint]);

    // The hints of the four bytes follow one another from first_hint. A gateway row has no
    // caption label: its check box carries the caption.
    const auto address = [&t](const TAddress_Row& row, Txt::Id caption, Txt::Id first_hint) {
        if (row.Caption)
            row.Caption->setText(t[caption]);
        for (int i = 0; i < 4; ++i)
            row.Bytes[i]->setToolTip(t[first_hint + i]);
    };

    L_EthConn_Device_Name->setText(t[Txt::ParGen_Device_Name]);
    E_EthConn_Device_Name->setToolTip(t[Txt::ParGen_Device_Name_Hint]);
    CB_EthConn_En_DHCP_Cable->setText(t[Txt::ParGen_DHCP_Cable]);
    CB_EthConn_En_DHCP_Cable->setToolTip(t[Txt::ParGen_DHCP_Cable_Hint]);
    CB_EthConn_En_DHCP_WiFi->setText(t[Txt::ParGen_DHCP_WiFi]);
    CB_EthConn_En_DHCP_WiFi->setToolTip(t[Txt::ParGen_DHCP_WiFi_Hint]);
    CB_EthConn_Enable_DNS->setText(t[Txt::ParGen_DNS_Enable]);
    CB_EthConn_Enable_DNS->setToolTip(t[Txt::ParGen_DNS_Enable_Hint]);
    address(EthConn_Primary_DNS, Txt::ParGen_Primary_DNS, Txt::ParGen_Primary_DNS1_Hint);
    address(EthConn_Secondary_DNS, Txt::ParGen_Secondary_DNS, Txt::ParGen_Secondary_DNS1_Hint);

    address(IEC61850_Server_IP, Txt::ParGen_Server_IP, Txt::ParGen_Server_IP1_Hint);
    address(IEC61850_Server_SM, Txt::ParGen_Server_SM, Txt::ParGen_Server_SM1_Hint);
    IEC61850_Server_GAT.Box->setText(t[Txt::ParGen_Server_GAT]);
    IEC61850_Server_GAT.Box->setToolTip(t[Txt::ParGen_Server_GAT_Hint]);
    address(IEC61850_Server_GAT, Txt::ParGen_Server_GAT, Txt::ParGen_Server_GAT1_Hint);
    L_IEC61850_Server_Port->setText(t[Txt::ParGen_Server_Port]);
    E_IEC61850_Server_Port->setToolTip(t[Txt::ParGen_Server_Port_Hint]);
    L_IEC61850_Server_Password->setText(t[Txt::ParGen_Server_Password]);
    E_IEC61850_Server_Password->setToolTip(t[Txt::ParGen_Server_Password_Hint]);

    CB_TLS_Server_Enable->setText(t[Txt::ParGen_TLS_Enable]);
    CB_TLS_Server_Enable->setToolTip(t[Txt::ParGen_TLS_Enable_Hint]);
    L_TLS_Server_Key->setText(t[Txt::ParGen_TLS_Key]);
    One_Row(E_TLS_Server_Key)->Set_Hint(t[Txt::ParGen_TLS_Key_Hint], t[Txt::ParGen_Field_Lines]);
    L_TLS_Server_Key_Pass->setText(t[Txt::ParGen_TLS_Key_Password]);
    E_TLS_Server_Key_Pass->setToolTip(t[Txt::ParGen_TLS_Key_Password_Hint]);
    L_TLS_Server_Server_Cert->setText(t[Txt::ParGen_TLS_Server_Cert]);
    One_Row(E_TLS_Server_Server_Cert)
        ->Set_Hint(t[Txt::ParGen_TLS_Server_Cert_Hint], t[Txt::ParGen_Field_Lines]);
    L_TLS_Server_Root_Cert->setText(t[Txt::ParGen_TLS_Root_Cert]);
    One_Row(E_TLS_Server_Root_Cert)->Set_Hint(t[Txt::ParGen_TLS_Root_Cert_Hint], t[Txt::ParGen_Field_Lines]);
    CB_TLS_Server_En_Known_Cert->setText(t[Txt::ParGen_TLS_Known_Cert_Only]);
    CB_TLS_Server_En_Known_Cert->setToolTip(t[Txt::ParGen_TLS_Known_Cert_Only_Hint]);
    Show_TLS_Details_Busy(TLS_Details_Inspector.Pending());
    if (TLS_Inspector.Last())
        Show_TLS_Inspection(*TLS_Inspector.Last());

    address(Ethernet_IP, Txt::ParGen_Ethernet_IP, Txt::ParGen_Ethernet_IP1_Hint);
    address(Ethernet_SM, Txt::ParGen_Ethernet_SM, Txt::ParGen_Ethernet_SM1_Hint);
    Ethernet_GAT.Box->setText(t[Txt::ParGen_Ethernet_GAT]);
    Ethernet_GAT.Box->setToolTip(t[Txt::ParGen_Ethernet_GAT_Hint]);
    address(Ethernet_GAT, Txt::ParGen_Ethernet_GAT, Txt::ParGen_Ethernet_GAT1_Hint);
    L_Ethernet_TCP_Port->setText(t[Txt::ParGen_Ethernet_TCP_Port]);
    E_Ethernet_TCP_Port->setToolTip(t[Txt::ParGen_Ethernet_TCP_Port_Hint]);
    L_Ethernet_UDP_Port->setText(t[Txt::ParGen_Ethernet_UDP_Port]);
    E_Ethernet_UDP_Port->setToolTip(t[Txt::ParGen_Ethernet_UDP_Port_Hint]);

    L_NTP_Server_URL->setText(t[Txt::ParGen_NTP_Server_URL]);
    E_NTP_Server_URL->setToolTip(t[Txt::ParGen_NTP_Server_URL_Hint]);
    L_NTP_Poll_Time->setText(t[Txt::ParGen_NTP_Poll_Time]);
    E_NTP_Poll_Time->setToolTip(t[Txt::ParGen_NTP_Poll_Time_Hint]);
    Assign_Mnemonics(this);
}

// TLS inspection ----------------------------------------------------------------------

void TFParGen::Add_TLS_Inspection()
{
    QWidget* body = CP_TLS_Server->Body();
    const QList<QWidget*> rows = body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const std::pair<QPlainTextEdit*, const char*> fields[] = {
        {E_TLS_Server_Key, "L_TLS_Server_Key_Info"},
        {E_TLS_Server_Server_Cert, "L_TLS_Server_Server_Cert_Info"},
        {E_TLS_Server_Root_Cert, "L_TLS_Server_Root_Cert_Info"}};
    std::vector<std::pair<QPlainTextEdit*, QLabel*>> lines;
    for (const auto& [field, name] : fields) {
        // The rows below the field move down to make room for its line.
        for (QWidget* w : rows)
            if (w->y() > field->geometry().bottom())
                w->move(w->x(), w->y() + Info_Shift);
        auto* label = new QLabel(body);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(Form_Font());
        label->setTextFormat(Qt::PlainText);
        lines.emplace_back(field, label);
        TLS_Inspection_Widgets.push_back(label);
    }
    for (const auto& [field, label] : lines)
        label->setGeometry(Info_X, field->geometry().bottom() + 1, Info_Width, Info_Height);
    L_TLS_Server_Key_Info = lines[0].second;
    L_TLS_Server_Server_Cert_Info = lines[1].second;
    L_TLS_Server_Root_Cert_Info = lines[2].second;
    // The known certificates' line under their box, as the fields have theirs.
    L_TLS_Server_Known_Cert_Info = new QLabel(body);
    L_TLS_Server_Known_Cert_Info->setObjectName(QStringLiteral("L_TLS_Server_Known_Cert_Info"));
    L_TLS_Server_Known_Cert_Info->setFont(Form_Font());
    L_TLS_Server_Known_Cert_Info->setTextFormat(Qt::PlainText);
    L_TLS_Server_Known_Cert_Info->setGeometry(Info_X, CB_TLS_Server_En_Known_Cert->geometry().bottom() + 1,
                                              Info_Width, Info_Height);
    TLS_Inspection_Widgets.push_back(L_TLS_Server_Known_Cert_Info);

    Btn_TLS_Server_Details = new QPushButton(body);
    Btn_TLS_Server_Details->setObjectName(QStringLiteral("Btn_TLS_Server_Details"));
    Btn_TLS_Server_Details->setFont(Form_Font());
    Btn_TLS_Server_Details->setAutoDefault(false);
    Btn_TLS_Server_Details->setGeometry(Field_X + Text_Field_Width - Details_Width,
                                        CB_TLS_Server_En_Known_Cert->y() - Box_Drop + Row_Pitch + Info_Shift,
                                        Details_Width, Memo_Height);
    connect(Btn_TLS_Server_Details, &QPushButton::clicked, this, &TFParGen::Btn_TLS_DetailsClick);
    TLS_Inspection_Widgets.push_back(Btn_TLS_Server_Details);
    Tab_Chain.push_back(Btn_TLS_Server_Details);

    // Renewed with every change of the texts it reads, typed or pasted.
    for (QPlainTextEdit* field : {E_TLS_Server_Key, E_TLS_Server_Server_Cert, E_TLS_Server_Root_Cert})
        connect(field, &QPlainTextEdit::textChanged, this, &TFParGen::Renew_TLS_Inspection);
    connect(E_TLS_Server_Key_Pass, &QLineEdit::textChanged, this, &TFParGen::Renew_TLS_Inspection);
    connect(CB_TLS_Server_Enable, &QCheckBox::toggled, this, &TFParGen::Renew_TLS_Inspection);
    connect(CB_TLS_Server_En_Known_Cert, &QCheckBox::toggled, this, &TFParGen::Renew_TLS_Inspection);
}

void TFParGen::Renew_TLS_Inspection()
{
    if (!L_TLS_Server_Key_Info || Filling)
        return;
    // With the known certificates as Step 4 saved them: the box's line judges those.
    TLS_Inspector.Request_With_File(Build_Par_Gen(), App.Files.TLS_Known_Cert, TLS_Clock());
    // The report that is on its way would be of the texts before this edit.
    if (TLS_Details_Inspector.Pending())
        Request_TLS_Details();
}

void TFParGen::Show_TLS_Inspection(const TTLS_Inspection& inspection)
{
    const auto show = [&](QLabel* label, TTLS_What what) {
        QStringList findings;
        for (const TTLS_Finding& f : inspection.Findings_Of(what))
            findings << TLS_Finding_Text(f, inspection, App.Lang);
        const TTLS_Item* item = inspection.Item(what);
        const bool warning = !findings.isEmpty();
        const QString text =
            warning ? findings.join(QStringLiteral("; ")) : TLS_Item_Summary(*item, App.Lang);
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
        label->setToolTip(warning ? findings.join(u'\n') : TLS_Item_Facts(*item, App.Lang));
        label->setProperty("Warning", warning);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, warning ? Warning_Color : Info_Color);
        label->setPalette(palette);
    };
    show(L_TLS_Server_Key_Info, TTLS_What::Key);
    show(L_TLS_Server_Server_Cert_Info, TTLS_What::Server_Certificate);
    show(L_TLS_Server_Root_Cert_Info, TTLS_What::Root_Certificate);

    // The known certificates matter only while only they are accepted.
    QLabel* known = L_TLS_Server_Known_Cert_Info;
    QStringList findings;
    int accepted = 0;
    if (inspection.Known_Only) {
        if (const QString& error = TLS_Inspector.Last_Error(); !error.isEmpty())
            findings << error;
        for (const TTLS_Finding& f : inspection.Findings)
            if (f.What == TTLS_What::Known_Certificate)
                findings << TLS_Finding_Text(f, inspection, App.Lang);
        for (const TTLS_Item& item : inspection.Items)
            if (item.What == TTLS_What::Known_Certificate && item.Enabled && item.Present)
                ++accepted;
    }
    const bool warning = !findings.isEmpty();
    const QString text = !inspection.Known_Only ? QString()
                         : warning              ? findings.join(QStringLiteral("; "))
                                                : App.Lang[Txt::ParGen_TLS_Known_Cert_Summary].arg(accepted);
    known->setText(known->fontMetrics().elidedText(text, Qt::ElideRight, known->width()));
    known->setToolTip(warning ? findings.join(u'\n') : QString());
    known->setProperty("Warning", warning);
    QPalette palette = known->palette();
    palette.setColor(QPalette::WindowText, warning ? Warning_Color : Info_Color);
    known->setPalette(palette);
}

void TFParGen::Clear_TLS_Inspection()
{
    // The lines of the texts shown before would be wrong for the new ones until their
    // inspection is done.
    TLS_Inspector.Forget();
    QLabel* const lines[] = {L_TLS_Server_Key_Info, L_TLS_Server_Server_Cert_Info,
                             L_TLS_Server_Root_Cert_Info, L_TLS_Server_Known_Cert_Info};
    for (QLabel* label : lines) {
        label->clear();
        label->setToolTip(QString());
        label->setProperty("Warning", false);
    }
}

void TFParGen::Btn_TLS_DetailsClick()
{
    Request_TLS_Details();
    Show_TLS_Details_Busy(true);
}

void TFParGen::Request_TLS_Details()
{
    TLS_Details_Inspector.Request_With_File(Build_Par_Gen(), App.Files.TLS_Known_Cert, TLS_Clock());
}

void TFParGen::Show_TLS_Details(const TTLS_Inspection& inspection)
{
    Show_TLS_Details_Busy(false);
    QString report = TLS_Inspection_Report(inspection, App.Lang);
    const QString& error = TLS_Details_Inspector.Last_Error();
    if (!error.isEmpty())
        report = error + QStringLiteral("\n\n") + report;
    TLS_Details_Inspector.Forget();
    if (!TLS_Details)
        TLS_Details = new TFTLS_Details(App, this);
    TLS_Details->Set_Report(report);
    TLS_Details->open();
}

void TFParGen::Show_TLS_Details_Busy(bool busy)
{
    const TLang_Strings& t = App.Lang;
    Btn_TLS_Server_Details->setText(t[busy ? Txt::ParGen_TLS_Details_Busy : Txt::ParGen_TLS_Details]);
    Btn_TLS_Server_Details->setToolTip(
        t[busy ? Txt::ParGen_TLS_Details_Busy_Hint : Txt::ParGen_TLS_Details_Hint]);
    if (busy)
        Btn_TLS_Server_Details->setCursor(Qt::BusyCursor);
    else
        Btn_TLS_Server_Details->unsetCursor();
    Assign_Mnemonics(this);
}

// Values ------------------------------------------------------------------------------

void TFParGen::Fill_Controls(const TPar_Gen& par)
{
    // Each filled field would renew the TLS lines (a key read each time): once at the end.
    Filling = true;
    // Has to come before the text is set, since a line edit cuts what exceeds its limit. A stored
    // name of 40 characters raises the limit to 40; a short one brings it back to 31.
    E_EthConn_Device_Name->setMaxLength(qMax(int(Device_Name_Length), int(par.Eth_Conn_Device_Name.size())));
    // The control's type decides which member pointer is followed; the other one is null. A new
    // kind of control needs a branch both here and in Build_Par_Gen.
    for (const TBinding& b : Bindings) {
        if (auto* edit = qobject_cast<QLineEdit*>(b.Control))
            edit->setText(par.*b.Text);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(b.Control))
            One_Row(memo)->Set_Text(par.*b.Text);
        else if (auto* box = qobject_cast<QCheckBox*>(b.Control))
            box->setChecked(par.*b.Flag);
    }
    // No Wi-Fi on this converter.
    CB_EthConn_En_DHCP_WiFi->setChecked(false);
    // Has to be reset before the request below, which would return at once while it is set.
    Filling = false;
    // Clears the old lines first, then asks for new ones, so that the result of the request is not
    // wiped.
    if (L_TLS_Server_Key_Info)
        Clear_TLS_Inspection();
    Renew_TLS_Inspection();
}

TPar_Gen TFParGen::Build_Par_Gen() const
{
    // Starts from the defaults, not from the file as read: a member without a binding would be
    // saved with its default. A new value in TPar_Gen therefore needs a control here to survive a
    // save.
    TPar_Gen par;
    for (const TBinding& b : Bindings) {
        if (auto* edit = qobject_cast<QLineEdit*>(b.Control))
            par.*b.Text = edit->text();
        else if (auto* memo = qobject_cast<TExact_Text_Edit*>(b.Control))
            par.*b.Text = memo->Exact_Text();
        else if (auto* box = qobject_cast<QCheckBox*>(b.Control))
            par.*b.Flag = box->isChecked();
    }
    return par;
}

// Events ------------------------------------------------------------------------------

void TFParGen::showEvent(QShowEvent* event)
{
    // A window system's own show (a restore) must not reload over the user's values.
    if (!event->spontaneous()) {
        // The TLS texts are read once the form is on screen.
        TLS_Inspector.Hold();
        After_Next_Frame(this, [this] { TLS_Inspector.Release(); });
        Form_Show();
    }
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}

void TFParGen::hideEvent(QHideEvent* event)
{
    // Closed (not minimised): a report on its way belongs to a form no longer shown.
    if (!event->spontaneous() && TLS_Details_Inspector.Pending()) {
        TLS_Details_Inspector.Cancel();
        Show_TLS_Details_Busy(false);
    }
    QDialog::hideEvent(event);
}

void TFParGen::Form_Show()
{
    const TPar_Gen_Read read = Read_ParGen(App.Files.Par_Gen);
    Fill_Controls(read.Values);
    Is_Change = false;
    Undo_Stack->clear();
    Undo_Last = Loaded_Par = Build_Par_Gen();
    Undo_Pending = false;
    Wheel_Remainder = 0;
    Move_GroupBoxs();
    CPG->verticalScrollBar()->setValue(0);
    // The keyboard starts at the top, in the first field.
    if (!Tab_Chain.empty())
        Tab_Chain.front()->setFocus(Qt::OtherFocusReason);
    // A file that gives nothing is said to be so before OK replaces it.
    if (!read.Error.isEmpty() && App.Messages)
        App.Messages->Error(read.Error + QStringLiteral("\n\n") + App.Lang[Txt::ParGen_Unusable_File]);
}

void TFParGen::On_Change()
{
    // Says that something was touched, not that the values differ: typing a character and deleting
    // it again leaves the mark set until the next Form_Show.
    Is_Change = true;
}

void TFParGen::On_Click(QCheckBox* sender)
{
    Is_Change = true;
    // These boxes have Move_GroupBoxs run again; the others, such as the DNS box, only mark the
    // form as changed.
    if (sender == CB_TLS_Server_Enable || sender == CB_EthConn_En_DHCP_Cable
        || sender == CB_EthConn_En_DHCP_WiFi)
        Move_GroupBoxs();
}

bool TFParGen::Controllo_Dati()
{
    // Checks the values in the controls, which are the ones Btn_OKClick then writes.
    const std::optional<TPar_Gen_Refusal> failed = First_Refusal(Build_Par_Gen());
    if (!failed)
        return true;
    if (App.Messages)
        App.Messages->Error(App.Lang[failed->Message]);
    for (const TBinding& b : Bindings) {
        // Finds the field by comparing member pointers. Check boxes have a null text pointer and
        // so cannot match a refused value.
        if (b.Text == failed->Value) {
            Show_Field(b.Control);
            break;
        }
    }
    // The result does not depend on whether a message could be shown or a field was found.
    return false;
}

void TFParGen::Show_Field(QWidget* field)
{
    // A field in a collapsed panel is opened to; a disabled one (under DHCP) is shown,
    // though it cannot take the focus.
    for (TCollapsible_Panel* panel : CPG->Panels()) {
        if (panel->isAncestorOf(field))
            panel->Set_Expanded(true);
    }
    // Comes after the panel is opened, because a field in a collapsed one has no place to scroll
    // to.
    CPG->ensureWidgetVisible(field);
    if (field->isEnabled()) {
        field->setFocus(Qt::OtherFocusReason);
        // With the refused value selected, the next key typed replaces it.
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
    }
}

void TFParGen::Btn_OKClick()
{
    if (!Controllo_Dati())
        return;
    const TPar_Gen par = Build_Par_Gen();
    if (!Confirm_TLS_Findings(par))
        return;
    const QString error = Write_ParGen(App.Files.Par_Gen, par);
    if (!error.isEmpty()) {
        if (App.Messages)
            App.Messages->Error(error);
        return;
    }
    // Saved as typed; what the banks cannot carry as typed is told, not refused.
    if (const QString warning = Byte_Text_Warning(par); !warning.isEmpty() && App.Messages)
        App.Messages->Warning(warning);
    accept();
}

bool TFParGen::Confirm_TLS_Findings(const TPar_Gen& par)
{
    // Judged against the file as it is now: material saved so before was asked about then.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TTLS_Save_Findings found =
        TLS_Findings_Before_Save(par, Read_ParGen(App.Files.Par_Gen).Values, TLS_Clock());
    QApplication::restoreOverrideCursor();
    if (found.Findings.isEmpty() || !App.Messages)
        return true;
    const TLang_Strings& t = App.Lang;
    QStringList lines;
    for (const TTLS_Finding& f : found.Findings) {
        const Txt::Id caption = f.What == TTLS_What::Key                  ? Txt::ParGen_TLS_Key
                                : f.What == TTLS_What::Server_Certificate ? Txt::ParGen_TLS_Server_Cert
                                                                          : Txt::ParGen_TLS_Root_Cert;
        lines << t[caption] + QStringLiteral(": ") + TLS_Finding_Text(f, found.Inspection, t);
    }
    return App.Messages->Question_Default_No(t[Txt::ParGen_TLS_Save_Findings] + QStringLiteral("\n\n")
                                             + lines.join(u'\n') + QStringLiteral("\n\n")
                                             + t[Txt::ParGen_TLS_Save_Question]);
}

QString TFParGen::Byte_Text_Warning(const TPar_Gen& par) const
{
    const TLang_Strings& t = App.Lang;
    QStringList lines;
    for (const TCompile_Finding& finding : Par_Gen_Compile_Findings(par)) {
        const std::string_view key = finding.Key;
        const auto [panel, caption] = key == "Eth_Conn_Device_Name"
                                          ? std::pair(Txt::ParGen_Connection_Panel, Txt::ParGen_Device_Name)
                                      : key == "IEC61850_Server_Password"
                                          ? std::pair(Txt::ParGen_Server_Panel, Txt::ParGen_Server_Password)
                                          : std::pair(Txt::ParGen_NTP_Panel, Txt::ParGen_NTP_Server_URL);
        QString line =
            Compile_Finding_Text(finding, t, t[Txt::ParGen_Byte_Text_Field].arg(t[panel], t[caption]));
        line[0] = line[0].toUpper();
        lines << line;
    }
    if (lines.isEmpty())
        return {};
    return t[Txt::ParGen_Byte_Text_Saved] + QStringLiteral("\n\n") + lines.join(QStringLiteral("\n\n"));
}

void TFParGen::Btn_CancelClick()
{
    // Leads to the override below, which asks before it discards changes.
    reject();
}

void TFParGen::reject()
{
    // Cancel and the close box alike: changes are thrown away only when the user says so.
    if (Is_Change && !(App.Messages && App.Messages->Question(App.Lang[Txt::ParGen_Exit_Question])))
        return;
    // Reached when nothing changed or the user agreed. Without App.Messages there is nobody to
    // ask, so a changed form stays open.
    QDialog::reject();
}

void TFParGen::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The form has one width; maximised it would be a narrow strip at the screen's left
    // edge. A window manager that maximises it anyway is undone.
    if (event->type() == QEvent::WindowStateChange
        && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // Put off until the present state change has been handled. The change it causes carries
        // neither flag, so it does not start another round; with the form as context, the timer is
        // dropped if the form ends first.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        });
    }
}

void TFParGen::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the form (QDialog would reject it).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only Escape without a modifier is taken here; other keys keep the handling of QDialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFParGen::Key_Press(QLineEdit* edit, QKeyEvent* event)
{
    // Compares the text the key produces and not its code, so it does not matter which key of a
    // keyboard layout gives the dot.
    if (event->text() != QLatin1String("."))
        return false;
    QLineEdit* next = Dot_Successor.value(edit);
    // A next byte that is disabled under DHCP or lies in a collapsed panel is not entered; the
    // focus stays where it is.
    if (next && next->isEnabled() && next->isVisible()) {
        // With the Tab reason a line edit selects its content, so the digits typed next replace
        // the old byte.
        next->setFocus(Qt::TabFocusReason);
        CPG->ensureWidgetVisible(next);
    }
    // The dot is used up even without a jump, so typing "192.168." fills two bytes and puts no dot
    // into either.
    return true;
}

bool TFParGen::Form_Mouse_Wheel(QWheelEvent* event)
{
    // The event's own position refers to whichever widget received it, so the global position is
    // mapped into the viewport.
    const QPoint inside = CPG->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    if (!CPG->viewport()->rect().contains(inside))
        return false;
    // Whole notches only, so a touchpad's small steps add up instead of each one
    // scrolling as far as a notch.
    Wheel_Remainder += event->angleDelta().y();
    // A notch is 120: three steps of 50 add up to 150, which gives one notch and leaves 30.
    // Division rounds towards zero, so -150 gives -1 and leaves -30, and both directions behave
    // alike.
    const int notches = Wheel_Remainder / QWheelEvent::DefaultDeltasPerStep;
    Wheel_Remainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    const int lines = QApplication::wheelScrollLines();
    // With a system setting of three lines, one notch moves the panels by 3 * 28 = 84 pixels. A
    // setting below 1 scrolls nothing, yet the event is still used up below.
    if (lines >= 1) {
        QScrollBar* bar = CPG->verticalScrollBar();
        // A positive count means the wheel was turned away from the user, which scrolls up, hence
        // the subtracting step.
        for (int n = 0; n < qAbs(notches); ++n)
            for (int i = 0; i < lines; ++i)
                bar->triggerAction(notches > 0 ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
    }
    event->accept();
    // Stops the event here, so a field under the pointer does not scroll its own text as well.
    return true;
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        for (QAction* a : {Act_Undo, Act_Redo}) {
            if (a && a->shortcuts().contains(QKeySequence(key->keyCombination())))
                return true; // left unaccepted: the form's shortcut takes the key
        }
    }
    if (event->type() == QEvent::KeyPress) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && Dot_Successor.contains(edit))
            return Key_Press(edit, static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::Wheel)
        return Form_Mouse_Wheel(static_cast<QWheelEvent*>(event));
    return QDialog::eventFilter(watched, event);
}
