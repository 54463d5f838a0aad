#include "params/par_gen_form.h"

#include "session/app_state.h"
#include "common/build_identity.h"
#include "common/messages.h"
#include "widgets/window_style_ui.h"
#include "widgets/collapsible_panel_ui.h"
#include "widgets/xml_entry_ui.h"
#include "params/par_gen_check.h"
#include "lang/text_ids.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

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
constexpr int Scroll_Line = Row_Pitch;

int Row_Y(int row)
{
    return Row_Top + row * Row_Pitch;
}

QFont Form_Font()
{
    return QFont(Window_Style::Font_Family(), 8);
}

// A plain-text field one row high that shows exactly one line: the viewport is trimmed
// to the line's height, so no half of the next line peeks in.
class TOne_Row_Text_Edit : public QPlainTextEdit {
public:
    explicit TOne_Row_Text_Edit(QWidget* parent)
        : QPlainTextEdit(parent)
    {
        document()->setDocumentMargin(1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        const int inner = height() - 2 * frameWidth();
        const int line = fontMetrics().lineSpacing() + 2;
        const int spare = qMax(0, inner - line);
        setViewportMargins(0, spare / 2, 0, spare - spare / 2);
        QPlainTextEdit::resizeEvent(event);
    }
};

} // namespace

TFParGen::TFParGen(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FParGen"));
    Form_Create();
}

// Row builders ------------------------------------------------------------------------

QLabel* TFParGen::Caption(TCollapsible_Panel* panel, const char* name, int row)
{
    auto* label = new QLabel(panel->Body());
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(Caption_X, Row_Y(row), Caption_Width, Edit_Height);
    label->setFont(Form_Font());
    return label;
}

QLineEdit* TFParGen::Edit(TCollapsible_Panel* panel, const char* name, int row, int width,
                          QString TPar_Gen::*value)
{
    auto* edit = new QLineEdit(panel->Body());
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(Field_X, Row_Y(row), width, Edit_Height);
    edit->setFont(Form_Font());
    connect(edit, &QLineEdit::textChanged, this, &TFParGen::On_Change);
    Drop_Non_Xml_On_Entry(edit);
    Bindings.push_back({edit, value, nullptr});
    Tab_Chain.push_back(edit);
    return edit;
}

QPlainTextEdit* TFParGen::Memo(TCollapsible_Panel* panel, const char* name, int row, QString TPar_Gen::*value)
{
    auto* memo = new TOne_Row_Text_Edit(panel->Body());
    memo->setObjectName(QString::fromLatin1(name));
    memo->setGeometry(Field_X, Row_Y(row) - 1, Text_Field_Width, Memo_Height);
    memo->setFont(Form_Font());
    // One row high: keys and certificates are pasted, not read here; no wrapping, so
    // the first line shows what the text is.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    if (caption)
        r.Caption = Caption(panel, caption, row);
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = QByteArray(edit_prefix) + QByteArray::number(i + 1);
        QLineEdit* edit = Edit(panel, name.constData(), row, Byte_Width, values[size_t(i)]);
        edit->move(Field_X + i * (Byte_Width + Dot_Width), Row_Y(row));
        edit->setAlignment(Qt::AlignCenter);
        edit->installEventFilter(this);
        r.Bytes[i] = edit;
        if (i < 3) {
            auto* dot = new QLabel(QStringLiteral("."), panel->Body());
            dot->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Dot"));
            dot->setGeometry(edit->geometry().right() + 1, Row_Y(row), Dot_Width, Edit_Height);
            dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            QFont f = Form_Font();
            f.setBold(true);
            dot->setFont(f);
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
    P_Title->setFixedHeight(Title_Height);
    L_SW_Code = Window_Style::Make_SW_Code(P_Title);
    L_SW_Code->setGeometry(16, 8, 200, 36);
    L_SW_Desc = Window_Style::Make_SW_Desc(P_Title);
    L_SW_Desc->setGeometry(16, 44, Client_Width - 32, 20);

    CPG = new TCollapsible_Panel_Group(this);
    CPG->setObjectName(QStringLiteral("CPG"));
    CPG->verticalScrollBar()->setSingleStep(Scroll_Line);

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
    server_gateway->resize(Caption_Width, Box_Height);
    IEC61850_Server_GAT = Address(CP_IEC61850_Server, nullptr, "E_IEC61850_Server_GAT", 2,
                                  {&P::IEC61850_Server_GAT1, &P::IEC61850_Server_GAT2,
                                   &P::IEC61850_Server_GAT3, &P::IEC61850_Server_GAT4});
    IEC61850_Server_GAT.Box = server_gateway;
    L_IEC61850_Server_Port = Caption(CP_IEC61850_Server, "L_IEC61850_Server_Port", 3);
    E_IEC61850_Server_Port =
        Edit(CP_IEC61850_Server, "E_IEC61850_Server_Port", 3, Number_Width, &P::IEC61850_Server_Port);
    L_IEC61850_Server_Password = Caption(CP_IEC61850_Server, "L_IEC61850_Server_Password", 4);
    E_IEC61850_Server_Password = Edit(CP_IEC61850_Server, "E_IEC61850_Server_Password", 4, Text_Field_Width,
                                      &P::IEC61850_Server_Password);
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
                if (previous)
                    Dot_Successor[previous] = edit;
                previous = edit;
            }
        }
        Dot_Successor[previous] = nullptr;
    };
    chain({&IEC61850_Server_IP, &IEC61850_Server_SM, &IEC61850_Server_GAT});
    chain({&Ethernet_IP, &Ethernet_SM, &Ethernet_GAT});
    chain({&EthConn_Primary_DNS, &EthConn_Secondary_DNS});

    // The wheel scrolls the group wherever the pointer rests inside it, also over a field.
    CPG->viewport()->installEventFilter(this);
    for (QWidget* w : CPG->widget()->findChildren<QWidget*>())
        w->installEventFilter(this);

    for (TCollapsible_Panel* panel : CPG->Panels())
        panel->hide();

    resize(Client_Width, Client_Height);
    setMinimumSize(Client_Width, Title_Height + Button_Strip_Height + 2 * TCollapsible_Panel::Header_Height);
    setMaximumWidth(Client_Width);

    Order_TAB_Panels();
    Move_GroupBoxs();
    Set_Lang();

    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFParGen::Order_TAB_Panels()
{
    const int titles[] = {1932, 406, 411, 442, 1916};
    int n = 0;
    for (TCollapsible_Panel* panel : CPG->Panels()) {
        panel->show();
        // Titles take the language of this moment and are never renewed.
        panel->Set_Title(QStringLiteral("%1. ").arg(n + 1) + App.Lang[titles[n]]);
        ++n;
    }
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

void TFParGen::Move_GroupBoxs()
{
    const auto fit = [](TCollapsible_Panel* panel) {
        int bottom = 0;
        for (QWidget* w : panel->Body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isHidden())
                bottom = qMax(bottom, w->geometry().bottom() + 1);
        }
        panel->Set_Expanded_Height(bottom + TCollapsible_Panel::Header_Height + Panel_Bottom_Margin);
    };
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
    fit(CP_TLS_Server);

    // 4.
    for (const TAddress_Row* row : {&Ethernet_IP, &Ethernet_SM, &Ethernet_GAT})
        for (QLineEdit* edit : row->Bytes)
            edit->setEnabled(!dhcp);
    Ethernet_GAT.Box->setEnabled(!dhcp);
    fit(CP_Ethernet);

    // 5.
    fit(CP_NTP);
    CPG->Restack();
}

void TFParGen::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[400]);
    L_SW_Desc->setText(t[401]);
    Btn_OK->setText(t[402]);
    Btn_OK->setToolTip(t[404]);
    Btn_Cancel->setText(t[403]);
    Btn_Cancel->setToolTip(t[405]);

    const auto address = [&t](const TAddress_Row& row, int caption, int first_hint) {
        if (row.Caption)
            row.Caption->setText(t[caption]);
        for (int i = 0; i < 4; ++i)
            row.Bytes[i]->setToolTip(t[first_hint + i]);
    };

    L_EthConn_Device_Name->setText(t[1933]);
    E_EthConn_Device_Name->setToolTip(t[1934]);
    CB_EthConn_En_DHCP_Cable->setText(t[1935]);
    CB_EthConn_En_DHCP_Cable->setToolTip(t[1936]);
    CB_EthConn_En_DHCP_WiFi->setText(t[1937]);
    CB_EthConn_En_DHCP_WiFi->setToolTip(t[1938]);
    CB_EthConn_Enable_DNS->setText(t[1939]);
    CB_EthConn_Enable_DNS->setToolTip(t[1940]);
    address(EthConn_Primary_DNS, 1941, 1942);
    address(EthConn_Secondary_DNS, 1946, 1947);

    address(IEC61850_Server_IP, 591, 592);
    address(IEC61850_Server_SM, 596, 597);
    IEC61850_Server_GAT.Box->setText(t[601]);
    IEC61850_Server_GAT.Box->setToolTip(t[602]);
    address(IEC61850_Server_GAT, 0, 603);
    L_IEC61850_Server_Port->setText(t[407]);
    E_IEC61850_Server_Port->setToolTip(t[408]);
    L_IEC61850_Server_Password->setText(t[409]);
    E_IEC61850_Server_Password->setToolTip(t[410]);

    CB_TLS_Server_Enable->setText(t[412]);
    CB_TLS_Server_Enable->setToolTip(t[413]);
    L_TLS_Server_Key->setText(t[414]);
    E_TLS_Server_Key->setToolTip(t[415]);
    L_TLS_Server_Key_Pass->setText(t[416]);
    E_TLS_Server_Key_Pass->setToolTip(t[417]);
    L_TLS_Server_Server_Cert->setText(t[418]);
    E_TLS_Server_Server_Cert->setToolTip(t[419]);
    L_TLS_Server_Root_Cert->setText(t[420]);
    E_TLS_Server_Root_Cert->setToolTip(t[421]);
    CB_TLS_Server_En_Known_Cert->setText(t[422]);
    CB_TLS_Server_En_Known_Cert->setToolTip(t[423]);

    address(Ethernet_IP, 443, 444);
    address(Ethernet_SM, 448, 449);
    Ethernet_GAT.Box->setText(t[453]);
    Ethernet_GAT.Box->setToolTip(t[454]);
    address(Ethernet_GAT, 0, 455);
    L_Ethernet_TCP_Port->setText(t[465]);
    E_Ethernet_TCP_Port->setToolTip(t[466]);
    L_Ethernet_UDP_Port->setText(t[467]);
    E_Ethernet_UDP_Port->setToolTip(t[468]);

    L_NTP_Server_URL->setText(t[1917]);
    E_NTP_Server_URL->setToolTip(t[1918]);
    L_NTP_Poll_Time->setText(t[1919]);
    E_NTP_Poll_Time->setToolTip(t[1920]);
}

// Values ------------------------------------------------------------------------------

void TFParGen::Fill_Controls(const TPar_Gen& par)
{
    E_EthConn_Device_Name->setMaxLength(qMax(int(Device_Name_Length), int(par.Eth_Conn_Device_Name.size())));
    for (const TBinding& b : Bindings) {
        if (auto* edit = qobject_cast<QLineEdit*>(b.Control))
            edit->setText(par.*b.Text);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(b.Control))
            memo->setPlainText(par.*b.Text);
        else if (auto* box = qobject_cast<QCheckBox*>(b.Control))
            box->setChecked(par.*b.Flag);
    }
    // No Wi-Fi on this converter.
    CB_EthConn_En_DHCP_WiFi->setChecked(false);
}

TPar_Gen TFParGen::Build_Par_Gen() const
{
    TPar_Gen par;
    for (const TBinding& b : Bindings) {
        if (auto* edit = qobject_cast<QLineEdit*>(b.Control))
            par.*b.Text = edit->text();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(b.Control))
            par.*b.Text = memo->toPlainText();
        else if (auto* box = qobject_cast<QCheckBox*>(b.Control))
            par.*b.Flag = box->isChecked();
    }
    return par;
}

// Events ------------------------------------------------------------------------------

void TFParGen::showEvent(QShowEvent* event)
{
    // A window system's own show (a restore) must not reload over the user's values.
    if (!event->spontaneous())
        Form_Show();
    QDialog::showEvent(event);
}

void TFParGen::Form_Show()
{
    const TPar_Gen_Read read = Read_ParGen(App.Files.Par_Gen);
    Fill_Controls(read.Values);
    Is_Change = false;
    Wheel_Remainder = 0;
    Move_GroupBoxs();
    CPG->verticalScrollBar()->setValue(0);
    // A file that gives nothing is said to be so before OK replaces it.
    if (!read.Error.isEmpty() && App.Messages)
        App.Messages->Error(read.Error + QStringLiteral("\n\n") + App.Lang[Txt::ParGen_Unusable_File]);
}

void TFParGen::On_Change()
{
    Is_Change = true;
}

void TFParGen::On_Click(QCheckBox* sender)
{
    Is_Change = true;
    if (sender == CB_TLS_Server_Enable || sender == CB_EthConn_En_DHCP_Cable
        || sender == CB_EthConn_En_DHCP_WiFi)
        Move_GroupBoxs();
}

bool TFParGen::Controllo_Dati()
{
    const std::optional<int> failed = ::Controllo_Dati(Build_Par_Gen());
    if (!failed)
        return true;
    if (App.Messages)
        App.Messages->Error(App.Lang[*failed]);
    return false;
}

void TFParGen::Btn_OKClick()
{
    if (!Controllo_Dati())
        return;
    const QString error = Write_ParGen(App.Files.Par_Gen, Build_Par_Gen());
    if (!error.isEmpty()) {
        if (App.Messages)
            App.Messages->Error(error);
        return;
    }
    accept();
}

void TFParGen::Btn_CancelClick()
{
    if (Is_Change && !(App.Messages && App.Messages->Question(App.Lang[441])))
        return;
    reject();
}

void TFParGen::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the form (QDialog would reject it).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFParGen::Key_Press(QLineEdit* edit, QKeyEvent* event)
{
    if (event->text() != QLatin1String("."))
        return false;
    QLineEdit* next = Dot_Successor.value(edit);
    if (next && next->isEnabled() && next->isVisible()) {
        next->setFocus(Qt::TabFocusReason);
        CPG->ensureWidgetVisible(next);
    }
    return true;
}

bool TFParGen::Form_Mouse_Wheel(QWheelEvent* event)
{
    const QPoint inside = CPG->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    if (!CPG->viewport()->rect().contains(inside))
        return false;
    // Whole notches only, so a touchpad's small steps add up instead of each one
    // scrolling as far as a notch.
    Wheel_Remainder += event->angleDelta().y();
    const int notches = Wheel_Remainder / QWheelEvent::DefaultDeltasPerStep;
    Wheel_Remainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    const int lines = QApplication::wheelScrollLines();
    if (lines >= 1) {
        QScrollBar* bar = CPG->verticalScrollBar();
        for (int n = 0; n < qAbs(notches); ++n)
            for (int i = 0; i < lines; ++i)
                bar->triggerAction(notches > 0 ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
    }
    event->accept();
    return true;
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && Dot_Successor.contains(edit))
            return Key_Press(edit, static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::Wheel)
        return Form_Mouse_Wheel(static_cast<QWheelEvent*>(event));
    return QDialog::eventFilter(watched, event);
}
