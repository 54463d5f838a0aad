#include "fleet/fleet_window.h"

#include "common/build_identity.h"
#include "common/input_block.h"
#include "common/messages.h"
#include "common/start_program.h"
#include "lang/text_ids.h"
#include "review/config_review.h"
#include "session/app_state.h"
#include "session/config_store.h"
#include "update/ping_check.h"
#include "widgets/button_row_ui.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column : int {
    Col_Line,
    Col_Configuration,
    Col_Address,
    Col_Unit,
    Col_Result,
    Col_Seconds,
    Col_Message
};
constexpr int Columns = 7;
constexpr int Left = 16;

const QColor Error_Color(0xb0, 0x00, 0x00);
const QColor Warning_Color(0x9a, 0x4a, 0x00);
const QColor Ok_Color(0x1d, 0x6b, 0x1d);

// The item of a combo box entry that stands for a folder outside PROJECTS.
constexpr int Folder_Role = Qt::UserRole;

int Result_Text(TFleet_Result result)
{
    switch (result) {
    case TFleet_Result::Ok:
        return Txt::Fleet_Result_Ok;
    case TFleet_Result::Warning:
        return Txt::Fleet_Result_Warning;
    case TFleet_Result::Failed:
        return Txt::Fleet_Result_Failed;
    case TFleet_Result::Not_Run:
        break;
    }
    return Txt::Fleet_Result_Not_Run;
}

// During a run's waits only Stop takes input: what is aimed at it (a click, Space or
// Enter while it has the focus) goes through; its Alt letter, wherever the focus is,
// presses it at once, since no shortcut is looked for while input is thrown away.
bool Reaches_Stop(QPushButton* stop, QObject* watched, QEvent* event)
{
    if (!stop->isVisible() || !stop->isEnabled())
        return false;
    // The letter as the shortcut map hands it on, pressed now: the button's own press
    // would come too late for a unit that is quickly done.
    if (event->type() == QEvent::Shortcut && watched == stop) {
        stop->click();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const QKeySequence letter = QKeySequence::mnemonic(stop->text());
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!letter.isEmpty() && QKeySequence(key->keyCombination()) == letter) {
            stop->click();
            return false;
        }
    }
    for (QObject* o = watched; o; o = o->parent()) {
        if (o == stop)
            return true;
    }
    return false;
}

} // namespace

TFFleet::TFFleet(TApp_State& app, QWidget* parent, TEcho_Client* echo_client, TCheck_Clock* clock)
    : QDialog(parent)
    , App(app)
{
    Check = TPing_Check::Make(echo_client, clock);

    setObjectName(QStringLiteral("FFleet"));
    Window_Style::Setup_Dialog(this);
    // Resizable: the list grows with the window, and the window fits small screens.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setFont(QFont(Window_Style::Font_Family(), 9));
    setSizeGripEnabled(true);

    QWidget* title = Window_Style::Make_Title_Strip(this, L_SW_Code, L_SW_Desc);
    L_SW_Code->setText(QString::fromLatin1(Build_Identity::Software_Code));

    const auto button = [this](const char* name, QWidget* parent, auto click) {
        auto* b = new QPushButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumSize(100, 28);
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };

    // The template and the list.
    auto* sources = new QWidget(this);
    sources->setObjectName(QStringLiteral("P_Sources"));
    auto* grid = new QGridLayout(sources);
    grid->setContentsMargins(Left, 0, Left, 0);
    grid->setHorizontalSpacing(8);
    L_Template = new QLabel(sources);
    L_Template->setObjectName(QStringLiteral("L_Template"));
    CB_Template = new QComboBox(sources);
    CB_Template->setObjectName(QStringLiteral("CB_Template"));
    CB_Template->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CB_Template->setMinimumContentsLength(20);
    L_Template->setBuddy(CB_Template);
    Btn_Template_Folder = button("Btn_Template_Folder", sources, &TFFleet::Btn_Template_FolderClick);
    L_List = new QLabel(sources);
    L_List->setObjectName(QStringLiteral("L_List"));
    E_List = new QLineEdit(sources);
    E_List->setObjectName(QStringLiteral("E_List"));
    E_List->setReadOnly(true);
    Btn_List_Open = button("Btn_List_Open", sources, &TFFleet::Btn_List_OpenClick);
    grid->addWidget(L_Template, 0, 0);
    grid->addWidget(CB_Template, 0, 1);
    grid->addWidget(Btn_Template_Folder, 0, 2);
    grid->addWidget(L_List, 1, 0);
    grid->addWidget(E_List, 1, 1);
    grid->addWidget(Btn_List_Open, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(CB_Template, &QComboBox::activated, this, [this](int index) {
        const QString folder = CB_Template->itemData(index, Folder_Role).toString();
        if (!folder.isEmpty())
            Set_Template_Folder(folder);
        else
            Set_Template_Config(CB_Template->itemText(index));
    });

    // The making.
    auto* making = new QWidget(this);
    making->setObjectName(QStringLiteral("P_Create"));
    auto* making_row = new QHBoxLayout(making);
    making_row->setContentsMargins(Left, 0, Left, 0);
    CB_Replace_Values = new QCheckBox(making);
    CB_Replace_Values->setObjectName(QStringLiteral("CB_Replace_Values"));
    connect(CB_Replace_Values, &QCheckBox::toggled, this, [this] {
        if (!Busy)
            Refresh_Preview();
    });
    Btn_Create = button("Btn_Create", making, &TFFleet::Btn_CreateClick);
    making_row->addWidget(CB_Replace_Values);
    making_row->addStretch(1);
    making_row->addWidget(Btn_Create);

    // One row per row of the list.
    TV_Units = Window_Style::Make_Row_List(this, QStringLiteral("TV_Units"), Columns);
    TV_Units->setFocusPolicy(Qt::StrongFocus); // read with the keyboard too
    TV_Units->setTextElideMode(Qt::ElideRight);
    TV_Units->setMinimumHeight(120);
    auto* list_box = new QWidget(this);
    auto* list_layout = new QVBoxLayout(list_box);
    list_layout->setContentsMargins(Left, 0, Left, 0);
    list_layout->setSpacing(4);
    list_layout->addWidget(TV_Units, 1);
    L_Status = new QLabel(list_box);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setWordWrap(true);
    L_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list_layout->addWidget(L_Status);

    // The options of the runs, side by side while the window is wide enough for them.
    auto* runs = new QWidget(this);
    runs->setObjectName(QStringLiteral("P_Run"));
    auto* runs_flow = new TButton_Row_Layout(runs);
    runs_flow->setContentsMargins(Left, 0, Left, 0);
    runs_flow->setSpacing(12);
    auto* option = new QWidget(runs); // the label stays with its drop-down
    auto* option_row = new QHBoxLayout(option);
    option_row->setContentsMargins(0, 0, 0, 0);
    option_row->setSpacing(4);
    L_Update_Option = new QLabel(option);
    L_Update_Option->setObjectName(QStringLiteral("L_Update_Option"));
    CB_Update_Options = new QComboBox(option);
    CB_Update_Options->setObjectName(QStringLiteral("CB_Update_Options"));
    L_Update_Option->setBuddy(CB_Update_Options);
    option_row->addWidget(L_Update_Option);
    option_row->addWidget(CB_Update_Options);
    CB_Read_Back = new QCheckBox(runs);
    CB_Read_Back->setObjectName(QStringLiteral("CB_Read_Back"));
    CB_Keep_Going = new QCheckBox(runs);
    CB_Keep_Going->setObjectName(QStringLiteral("CB_Keep_Going"));
    // One height for the line, so that the boxes stand level with the drop-down.
    for (QCheckBox* box : {CB_Read_Back, CB_Keep_Going})
        box->setMinimumHeight(CB_Update_Options->sizeHint().height());
    runs_flow->Add_Left(option);
    runs_flow->Add_Left(CB_Read_Back);
    runs_flow->Add_Left(CB_Keep_Going);

    // The runs themselves, their progress, Stop and Close: always in sight, also where
    // the rest of the window scrolls on a small screen.
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("P_Button"));
    auto* bottom_layout = new QVBoxLayout(bottom);
    bottom_layout->setContentsMargins(10, 0, 10, 8);
    bottom_layout->setSpacing(6);
    auto* line = new QFrame(bottom);
    line->setFixedHeight(1);
    Window_Style::Fill_With(line, QColor(0xb8, 0xb2, 0xa0));
    bottom_layout->addWidget(line);
    PB_Run = new QProgressBar(bottom);
    PB_Run->setObjectName(QStringLiteral("PB_Run"));
    PB_Run->setRange(0, 1);
    PB_Run->setValue(0);
    PB_Run->setFormat(QStringLiteral("%v/%m"));
    PB_Run->setTextVisible(false); // until a run has a count to tell
    auto* progress_row = new QHBoxLayout;
    progress_row->setContentsMargins(Left - 10, 0, Left - 10, 0);
    progress_row->addWidget(PB_Run);
    bottom_layout->addLayout(progress_row);
    auto* buttons = new QWidget(bottom);
    buttons->setObjectName(QStringLiteral("P_Run_Buttons"));
    auto* buttons_row = new TButton_Row_Layout(buttons);
    buttons_row->setContentsMargins(Left - 10, 0, Left - 10, 0);
    buttons_row->setSpacing(8);
    Btn_Check = button("Btn_Check", buttons, &TFFleet::Btn_CheckClick);
    Btn_Compile = button("Btn_Compile", buttons, &TFFleet::Btn_CompileClick);
    Btn_Update = button("Btn_Update", buttons, &TFFleet::Btn_UpdateClick);
    Btn_Stop = button("Btn_Stop", buttons, &TFFleet::Btn_StopClick);
    Btn_Close = button("Btn_Close", buttons, &TFFleet::reject);
    for (QPushButton* b : {Btn_Check, Btn_Compile, Btn_Update, Btn_Stop})
        buttons_row->Add_Left(b);
    buttons_row->Add_Right(Btn_Close);
    bottom_layout->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(sources);
    layout->addWidget(making);
    layout->addWidget(list_box, 1);
    layout->addWidget(runs);
    layout->addWidget(bottom);

    Choose_Template_Folder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, App.Lang[Txt::Fleet_Template_Choose_Title], start);
    };
    Choose_List_File = [this](const QString& start) {
        return QFileDialog::getOpenFileName(this, App.Lang[Txt::Fleet_List_Choose_Title], start,
                                            App.Lang[Txt::Msg_Csv_Filter_Import]);
    };

    resize(1000, 620);
    Set_Lang();
    Fill_Templates();
    Set_Enabled();
    Follow_Language(App.Lang_Windows, TLang_Order::Others);
}

TFFleet::~TFFleet() = default;

void TFFleet::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[Txt::Fleet_Title]);
    L_SW_Desc->setText(t[Txt::Fleet_Description]);
    L_Template->setText(t[Txt::Fleet_Template]);
    CB_Template->setToolTip(t[Txt::Fleet_Template_Hint]);
    Btn_Template_Folder->setText(t[Txt::Fleet_Template_Folder]);
    Btn_Template_Folder->setToolTip(t[Txt::Fleet_Template_Folder_Hint]);
    L_List->setText(t[Txt::Fleet_List]);
    Btn_List_Open->setText(t[Txt::Fleet_List_Open]);
    Btn_List_Open->setToolTip(t[Txt::Fleet_List_Hint]);
    E_List->setToolTip(t[Txt::Fleet_List_Hint]);
    CB_Replace_Values->setText(t[Txt::Fleet_Replace_Values]);
    CB_Replace_Values->setToolTip(t[Txt::Fleet_Replace_Values_Hint]);
    Btn_Create->setText(t[Txt::Fleet_Create]);
    Btn_Create->setToolTip(t[Txt::Fleet_Create_Hint]);
    L_Update_Option->setText(t[Txt::Boot_Update_Option]);
    const int option = std::max(0, CB_Update_Options->currentIndex());
    CB_Update_Options->clear();
    CB_Update_Options->addItems(
        {t[Txt::Boot_Firmware_And_Configuration], t[Txt::Boot_Firmware], t[Txt::Boot_Configuration]});
    CB_Update_Options->setCurrentIndex(option);
    CB_Update_Options->setToolTip(t[Txt::Boot_Update_Option_Hint]);
    CB_Read_Back->setText(t[Txt::Fleet_Read_Back]);
    CB_Read_Back->setToolTip(t[Txt::Boot_Read_Back_Hint]);
    CB_Keep_Going->setText(t[Txt::Fleet_Keep_Going]);
    CB_Keep_Going->setToolTip(t[Txt::Fleet_Keep_Going_Hint]);
    Btn_Check->setText(t[Txt::Fleet_Check]);
    Btn_Check->setToolTip(t[Txt::Fleet_Check_Hint]);
    Btn_Compile->setText(t[Txt::Fleet_Compile]);
    Btn_Compile->setToolTip(t[Txt::Fleet_Compile_Hint]);
    Btn_Update->setText(t[Txt::Fleet_Update]);
    Btn_Update->setToolTip(t[Txt::Fleet_Update_Hint]);
    Btn_Stop->setText(t[Txt::Fleet_Stop]);
    Btn_Stop->setToolTip(t[Txt::Fleet_Stop_Hint]);
    Btn_Close->setText(t[Txt::Fleet_Close]);

    // The title is not a head here; heads a language file leaves out stay empty.
    QStringList heads = t[Txt::Fleet_Heads].split(u';');
    for (QString& h : heads)
        h = h.trimmed();
    while (heads.size() < Columns)
        heads << QString();
    TV_Units->setHeaderLabels(heads.mid(0, Columns));
    // The short columns as wide as their widest value or head; the unit's verdict gets
    // room for the longest of its texts.
    const QFontMetrics values(TV_Units->font());
    const QStringList widest[] = {
        {QStringLiteral("00000")},
        {QStringLiteral("Configuration 00")},
        {QStringLiteral("000.000.000.000")},
        {t[Txt::Fleet_Will_Be_Made], t[Txt::Fleet_Will_Be_Rewritten], t[Txt::Fleet_Made],
         t[Txt::Fleet_Rewritten], t[Txt::Fleet_Refused]},
        {t[Txt::Fleet_Result_Ok], t[Txt::Fleet_Result_Warning], t[Txt::Fleet_Result_Failed],
         t[Txt::Fleet_Result_Not_Run]},
        {QStringLiteral("000.00")},
    };
    for (int c = 0; c < Columns - 1; ++c) {
        int width = 0;
        for (const QString& v : widest[c])
            width = qMax(width, values.horizontalAdvance(v) + 14);
        // The head with the style's own margins.
        TV_Units->setColumnWidth(c, qMax(width, TV_Units->header()->sectionSizeHint(c)));
    }
    Fill_Rows();
    Assign_Mnemonics(this);
}

void TFFleet::Fill_Templates()
{
    // The configurations of PROJECTS, then the folders chosen from elsewhere.
    const QString current = CB_Template->currentText();
    QStringList folders;
    for (int k = 0; k < CB_Template->count(); ++k) {
        const QString folder = CB_Template->itemData(k, Folder_Role).toString();
        if (!folder.isEmpty())
            folders << folder;
    }
    CB_Template->clear();
    CB_Template->addItems(Load_Existing_Configuration(App.Projects_Dir));
    for (const QString& folder : folders)
        CB_Template->addItem(QDir::toNativeSeparators(folder), folder);
    CB_Template->setCurrentIndex(Template_Dir.isEmpty() ? -1 : CB_Template->findText(current));
}

void TFFleet::Set_Template_Config(const QString& name)
{
    Set_Template_Folder(name.isEmpty() ? QString() : App.Projects_Dir + u'/' + name);
}

void TFFleet::Set_Template_Folder(const QString& folder)
{
    Template_Dir = folder;
    // A folder of PROJECTS shows by its name, any other by its path.
    const QFileInfo info(folder);
    int index = -1;
    if (!folder.isEmpty()) {
        if (QDir::cleanPath(info.absolutePath())
            == QDir::cleanPath(QFileInfo(App.Projects_Dir).absoluteFilePath()))
            index = CB_Template->findText(info.fileName());
        if (index < 0)
            index = CB_Template->findData(folder, Folder_Role);
        if (index < 0) {
            CB_Template->addItem(QDir::toNativeSeparators(folder), folder);
            index = CB_Template->count() - 1;
        }
    }
    CB_Template->setCurrentIndex(index);
    Refresh_Preview();
}

void TFFleet::Set_List_File(const QString& path)
{
    List_Path = path;
    E_List->setText(QDir::toNativeSeparators(path));
    E_List->setToolTip(QDir::toNativeSeparators(path));
    Refresh_Preview();
}

void TFFleet::Btn_Template_FolderClick()
{
    if (Busy || !Choose_Template_Folder)
        return;
    const QString folder = Choose_Template_Folder(Template_Dir.isEmpty() ? App.Projects_Dir : Template_Dir);
    if (!folder.isEmpty())
        Set_Template_Folder(folder);
}

void TFFleet::Btn_List_OpenClick()
{
    if (Busy || !Choose_List_File)
        return;
    // The folder the CSV dialogs used last, which the choice here moves on.
    const QString path = Choose_List_File(App.Csv_Folder);
    if (path.isEmpty())
        return;
    App.Csv_Folder = QFileInfo(path).absolutePath();
    Set_List_File(path);
}

void TFFleet::Refresh_Preview()
{
    Stage = TStage::Nothing;
    Problem.clear();
    List = {};
    Units.clear();
    Outcomes.clear();
    Run_State.reset();
    PB_Run->setRange(0, 1);
    PB_Run->setValue(0);
    PB_Run->setTextVisible(false);
    if (!Template_Dir.isEmpty() && !List_Path.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const TFleet_Template fleet_template = Read_Fleet_Template(Template_Dir);
        List = Read_Device_List(List_Path, App.Lang);
        if (!fleet_template.Error.isEmpty())
            Problem = fleet_template.Error;
        else if (!List.Error.isEmpty())
            Problem = List.Error;
        else {
            TFleet_Create_Request request;
            request.Projects_Dir = App.Projects_Dir;
            request.Replace_Values = CB_Replace_Values->isChecked();
            Units = Judge_Fleet_Create(fleet_template, List, request, App.Lang);
            Stage = TStage::Judged;
        }
        QApplication::restoreOverrideCursor();
        // The rows of a list that is refused are none of the window's business.
        if (!Problem.isEmpty())
            List = {};
    }
    Fill_Rows();
    Set_Enabled();
}

void TFFleet::Show_Problem(const QString& text)
{
    auto* item = new QTreeWidgetItem(TV_Units, {text});
    item->setFirstColumnSpanned(true);
    item->setForeground(0, Error_Color);
    item->setToolTip(0, text);
}

void TFFleet::Show_Unit(QTreeWidgetItem* item, const TFleet_Unit& unit, bool made) const
{
    const TLang_Strings& t = App.Lang;
    item->setText(Col_Line, QString::number(unit.Line));
    item->setText(Col_Configuration, unit.Configuration);
    item->setToolTip(Col_Configuration, unit.Configuration);
    if (unit.Address)
        item->setText(Col_Address, *unit.Address);
    QString verdict;
    QString detail;
    QColor color = Ok_Color;
    switch (unit.Outcome) {
    case TFleet_Outcome::Created:
        verdict = t[made ? Txt::Fleet_Made : Txt::Fleet_Will_Be_Made];
        break;
    case TFleet_Outcome::Rewritten:
        verdict = t[made ? Txt::Fleet_Rewritten : Txt::Fleet_Will_Be_Rewritten];
        break;
    case TFleet_Outcome::Refused:
        verdict = t[Txt::Fleet_Refused];
        detail = unit.Column.isEmpty() ? unit.Reason : unit.Column + QStringLiteral(": ") + unit.Reason;
        // The way out is this window's check box.
        if (unit.Refusal == TFleet_Refusal::Exists)
            detail += u' '
                      + QString(t[Txt::Fleet_Exists_Hint])
                            .replace(QStringLiteral("%1"), t[Txt::Fleet_Replace_Values]);
        color = Error_Color;
        break;
    }
    if (unit.Outcome != TFleet_Outcome::Refused) {
        // The TLS findings as check tells them: warnings, which make nothing fail.
        QStringList warnings = TLS_Warning_Lines(unit.Inspection, t);
        if (!unit.Inspection_Error.isEmpty())
            warnings.prepend(unit.Inspection_Error);
        if (warnings.size() == 1)
            detail = warnings.front();
        else if (warnings.size() > 1)
            detail = QString(t[Txt::Fleet_Warnings])
                         .replace(QStringLiteral("%1"), QString::number(warnings.size()))
                         .replace(QStringLiteral("%2"), warnings.front());
        if (!warnings.isEmpty()) {
            color = Warning_Color;
            item->setToolTip(Col_Message, warnings.join(u'\n'));
        }
    }
    item->setText(Col_Unit, verdict);
    item->setForeground(Col_Unit, color);
    item->setToolTip(Col_Unit, detail.isEmpty() ? verdict : verdict + u'\n' + detail);
    item->setText(Col_Message, detail);
    if (unit.Outcome == TFleet_Outcome::Refused) {
        item->setToolTip(Col_Message, detail);
        item->setForeground(Col_Message, Error_Color);
    }
}

void TFFleet::Show_Outcome(QTreeWidgetItem* item, const TFleet_Run_Outcome& outcome) const
{
    item->setText(Col_Result, App.Lang[Result_Text(outcome.Result)]);
    item->setForeground(Col_Result, outcome.Result == TFleet_Result::Ok        ? Ok_Color
                                    : outcome.Result == TFleet_Result::Warning ? Warning_Color
                                    : outcome.Result == TFleet_Result::Failed  ? Error_Color
                                                                               : QColor(Qt::gray));
    item->setText(Col_Seconds, outcome.Result == TFleet_Result::Not_Run
                                   ? QString()
                                   : QLocale().toString(outcome.Seconds, 'f', 2));
    item->setText(Col_Message, outcome.Message);
    item->setToolTip(Col_Message, outcome.Message);
    item->setForeground(Col_Message, QBrush());
}

void TFFleet::Fill_Rows()
{
    TV_Units->clear();
    if (!Problem.isEmpty())
        Show_Problem(Problem);
    for (int k = 0; k < Units.size(); ++k) {
        auto* item = new QTreeWidgetItem(TV_Units);
        Show_Unit(item, Units[k], Stage == TStage::Made);
        if (k < Outcomes.size() && Outcomes[k])
            Show_Outcome(item, *Outcomes[k]);
    }
    Set_Status();
}

void TFFleet::Set_Status()
{
    const TLang_Strings& t = App.Lang;
    const auto numbers = [](QString text, std::initializer_list<qsizetype> values) {
        int k = 0;
        for (const qsizetype v : values)
            text.replace(QStringLiteral("%") + QString::number(++k), QString::number(v));
        return text;
    };
    QString text;
    if (Run_State && Run_State->Running) {
        text = t[Txt::Fleet_Run_Progress]
                   .arg(Run_State->Index + 1)
                   .arg(Run_State->Count)
                   .arg(Run_State->Configuration);
    } else if (Run_State) {
        const int* n = Run_State->Tally;
        text = numbers(t[Txt::Fleet_Run_Summary],
                       {Run_State->Count, n[int(TFleet_Result::Ok)], n[int(TFleet_Result::Warning)],
                        n[int(TFleet_Result::Failed)], n[int(TFleet_Result::Not_Run)]});
    } else if (Template_Dir.isEmpty() || List_Path.isEmpty()) {
        text = t[Txt::Fleet_Choose_Both];
    } else if (Stage != TStage::Nothing) {
        qsizetype made = 0, rewritten = 0, refused = 0;
        for (const TFleet_Unit& u : Units) {
            made += u.Outcome == TFleet_Outcome::Created;
            rewritten += u.Outcome == TFleet_Outcome::Rewritten;
            refused += u.Outcome == TFleet_Outcome::Refused;
        }
        text = numbers(t[Stage == TStage::Made ? Txt::Fleet_Create_Summary : Txt::Fleet_Preview_Summary],
                       {Units.size(), made, rewritten, refused});
    }
    L_Status->setText(Problem.isEmpty() ? text : Problem);
    Window_Style::Set_Text_Color(L_Status,
                                 Problem.isEmpty() ? palette().color(QPalette::WindowText) : Error_Color);
}

void TFFleet::Set_Enabled()
{
    const bool idle = !Busy;
    const bool rows = !List.Rows.isEmpty() && Problem.isEmpty();
    CB_Template->setEnabled(idle);
    Btn_Template_Folder->setEnabled(idle);
    Btn_List_Open->setEnabled(idle);
    CB_Replace_Values->setEnabled(idle);
    bool to_make = false;
    for (const TFleet_Unit& u : Units)
        to_make = to_make || u.Outcome != TFleet_Outcome::Refused;
    Btn_Create->setEnabled(idle && Stage == TStage::Judged && to_make);
    Btn_Check->setEnabled(idle && rows);
    Btn_Compile->setEnabled(idle && rows);
    Btn_Update->setEnabled(idle && rows);
    CB_Update_Options->setEnabled(idle);
    CB_Read_Back->setEnabled(idle);
    CB_Keep_Going->setEnabled(idle);
    // Create cannot be stopped midway; a run can, between its units.
    Btn_Stop->setEnabled(Busy && !Stop && Run_State && Run_State->Running);
    Btn_Close->setEnabled(idle);
}

void TFFleet::Set_Busy(bool busy)
{
    // The keys go on from where the run was started (a disabled Stop would hand the
    // focus to the first field of the window).
    if (busy)
        Focus_Before_Run = focusWidget();
    Busy = busy;
    Stop = false;
    Set_Enabled();
    if (busy)
        Btn_Stop->setFocus();
    else if (Focus_Before_Run && Focus_Before_Run->isEnabled() && Focus_Before_Run->isVisibleTo(this))
        Focus_Before_Run->setFocus();
}

void TFFleet::Btn_CreateClick()
{
    if (Busy || Stage != TStage::Judged)
        return;
    // The template and the list as they are now: the preview may be older than the files.
    const TFleet_Template fleet_template = Read_Fleet_Template(Template_Dir);
    TDevice_List list = Read_Device_List(List_Path, App.Lang);
    if (!fleet_template.Error.isEmpty() || !list.Error.isEmpty()) {
        Problem = !fleet_template.Error.isEmpty() ? fleet_template.Error : list.Error;
        Stage = TStage::Nothing;
        List = {};
        Units.clear();
        Fill_Rows();
        Set_Enabled();
        return;
    }
    TFleet_Create_Request request;
    request.Projects_Dir = App.Projects_Dir;
    request.Replace_Values = CB_Replace_Values->isChecked();
    List = std::move(list);
    Units.clear();
    Outcomes.clear();
    Run_State.reset();
    Stage = TStage::Made;
    Fill_Rows();
    Set_Busy(true);
    PB_Run->setRange(0, int(List.Rows.size()));
    PB_Run->setValue(0);
    PB_Run->setTextVisible(true);
    Units = Fleet_Create(fleet_template, List, request, App.Lang, [this](const TFleet_Unit& unit) {
        Show_Unit(new QTreeWidgetItem(TV_Units), unit, true);
        PB_Run->setValue(PB_Run->value() + 1);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    Set_Busy(false);
    Fill_Rows();
    Fill_Templates();
    Set_Enabled();
}

void TFFleet::Btn_CheckClick()
{
    Run(TFleet_Job::Check);
}

void TFFleet::Btn_CompileClick()
{
    Run(TFleet_Job::Compile);
}

void TFFleet::Btn_UpdateClick()
{
    if (Busy || List.Rows.isEmpty())
        return;
    const int question_text =
        List.Rows.size() == 1 ? Txt::Fleet_Update_Question_One : Txt::Fleet_Update_Question;
    const QString question = QString(App.Lang[question_text])
                                 .replace(QStringLiteral("%1"), QString::number(List.Rows.size()))
                                 .replace(QStringLiteral("%2"), CB_Update_Options->currentText());
    if (!App.Messages || !App.Messages->Question_Default_No(question))
        return;
    Run(TFleet_Job::Update);
}

void TFFleet::Btn_StopClick()
{
    if (!Busy)
        return;
    Stop = true;
    Btn_Stop->setEnabled(false);
}

void TFFleet::Run(TFleet_Job job)
{
    if (Busy || List.Rows.isEmpty() || !Problem.isEmpty())
        return;
    const int count = int(List.Rows.size());
    Outcomes = QVector<std::optional<TFleet_Run_Outcome>>(count);
    Run_State = TRun_State{true, 0, count, {}, {0, 0, 0, 0}};
    Fill_Rows();
    TFleet_Run_Request request;
    request.Job = job;
    request.Projects_Dir = App.Projects_Dir;
    request.Keep_Going = CB_Keep_Going->isChecked();
    request.App_Dir = App.App_Dir;
    request.Update_Option = CB_Update_Options->currentIndex();
    request.Read_Back = CB_Read_Back->isChecked();
    request.Program_Name = QStringLiteral("tessara");
    request.Unit_Started = [this](int index, int, const QString& configuration) {
        Run_State->Index = index;
        Run_State->Configuration = configuration;
        Set_Status();
        if (QTreeWidgetItem* item = TV_Units->topLevelItem(index))
            TV_Units->scrollToItem(item);
        QCoreApplication::processEvents();
    };
    request.Unit_Finished = [this, count](int index, const TFleet_Run_Outcome& outcome) {
        if (index >= 0 && index < count) {
            Outcomes[index] = outcome;
            if (QTreeWidgetItem* item = TV_Units->topLevelItem(index))
                Show_Outcome(item, outcome);
        }
        PB_Run->setValue(PB_Run->value() + 1);
        // Between units the window answers, so that Stop can be clicked.
        QCoreApplication::processEvents();
    };
    request.Stop_Requested = [this] { return Stop; };
    TFleet_Services services;
    services.Check = Check.get();
    services.Starter = App.Program_Starter;

    PB_Run->setRange(0, count);
    PB_Run->setValue(0);
    PB_Run->setTextVisible(true);
    Set_Busy(true);
    TInput_Block::Set_Passing(
        [stop = Btn_Stop](QObject* watched, QEvent* event) { return Reaches_Stop(stop, watched, event); });
    const QVector<TFleet_Run_Outcome> outcomes = Run_Fleet(List, request, services);
    TInput_Block::Set_Passing({});
    Set_Busy(false);

    // The returned outcomes stand, also for the units the run never reached.
    Run_State->Running = false;
    for (int k = 0; k < count; ++k) {
        const TFleet_Run_Outcome outcome = k < outcomes.size() ? outcomes[k] : TFleet_Run_Outcome{};
        Outcomes[k] = outcome;
        ++Run_State->Tally[int(outcome.Result)];
    }
    // The bar ends at the units that ran: a stopped run does not look finished.
    PB_Run->setValue(count - Run_State->Tally[int(TFleet_Result::Not_Run)]);
    Fill_Rows();
}

void TFFleet::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        Fill_Templates();
        // The open configuration is the likely template, until one is chosen.
        if (Template_Dir.isEmpty() && App.Is_Config_Open())
            Set_Template_Folder(App.Project_Dir);
        if (App.Update_Option_Index >= 0 && App.Update_Option_Index < CB_Update_Options->count())
            CB_Update_Options->setCurrentIndex(App.Update_Option_Index);
        CB_Read_Back->setChecked(App.Read_Back);
    }
    QDialog::showEvent(event);
    // Where it was last, when that still fits, and within the screen however small (the
    // runs' row stays in sight); remembered when it closes.
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}

void TFFleet::reject()
{
    // The run hands window messages on between its units; the window stays until it ends.
    if (Busy)
        return;
    QDialog::reject();
}

void TFFleet::closeEvent(QCloseEvent* event)
{
    if (Busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
