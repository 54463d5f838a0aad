#include "app/new_project_dialog.h"

#include "common/build_identity.h"
#include "common/messages.h"
#include "lang/text_ids.h"
#include "session/app_state.h"
#include "session/config_store.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {
constexpr int Client_Width = 331;
// The name's rows, then the "Copy of" rows below them.
constexpr int Client_Height = 214;
} // namespace

TFNew_Project::TFNew_Project(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FNew_Project"));
    Window_Style::Setup_Dialog(this);

    L_SW_Code = Window_Style::Make_SW_Code(this);
    L_SW_Desc = Window_Style::Make_SW_Desc(this);
    Window_Style::Place_Title(L_SW_Code, L_SW_Desc, Client_Width);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 70, Client_Width - 24, 18);
    Label1->setFont(QFont(Window_Style::Font_Family(), 9));
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    E_New_Proj->setGeometry(12, 90, Client_Width - 24, 24);
    // Enter in the field creates, like OK.
    connect(E_New_Proj, &QLineEdit::returnPressed, this, &TFNew_Project::Btn_OKClick);

    L_Copy_Of = new QLabel(this);
    L_Copy_Of->setObjectName(QStringLiteral("L_Copy_Of"));
    L_Copy_Of->setGeometry(12, 122, Client_Width - 24, 18);
    L_Copy_Of->setFont(QFont(Window_Style::Font_Family(), 9));
    CB_Copy_Of = new QComboBox(this);
    CB_Copy_Of->setObjectName(QStringLiteral("CB_Copy_Of"));
    CB_Copy_Of->setGeometry(12, 142, Client_Width - 24, 24);
    CB_Copy_Of->setMaxVisibleItems(16);
    L_Copy_Of->setBuddy(CB_Copy_Of);

    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(Client_Width - 184, Client_Height - 38, 82, 28);
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(Client_Width - 94, Client_Height - 38, 82, 28);
    // No default button: Enter reaches the field's own handler exactly once.
    for (QPushButton* b : {Btn_OK, Btn_Cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(Client_Width, Client_Height);
    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::New_Project);
}

void TFNew_Project::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[Txt::New_Title]);
    L_SW_Desc->setText(t[Txt::New_Description]);
    Label1->setText(t[Txt::New_Name_Label]);
    Btn_OK->setText(t[Txt::New_OK]);
    Btn_Cancel->setText(t[Txt::New_Cancel]);
    E_New_Proj->setToolTip(t[Txt::New_Name_Hint]);
    Btn_OK->setToolTip(t[Txt::New_OK_Hint]);
    Btn_Cancel->setToolTip(t[Txt::New_Cancel_Hint]);
    L_Copy_Of->setText(t[Txt::New_Copy_Of_Label]);
    CB_Copy_Of->setToolTip(t[Txt::New_Copy_Of_Hint]);
    if (CB_Copy_Of->count() > 0)
        CB_Copy_Of->setItemText(0, t[Txt::New_Copy_Of_None]);
    Assign_Mnemonics(this);
}

void TFNew_Project::Load_Copy_Choices()
{
    // The first entry stands for the empty configuration; the others carry their names.
    CB_Copy_Of->clear();
    CB_Copy_Of->addItem(App.Lang[Txt::New_Copy_Of_None], QString());
    for (const QString& name : Load_Existing_Configuration(App.Projects_Dir))
        CB_Copy_Of->addItem(name, name);
    CB_Copy_Of->setCurrentIndex(0);
}

QString TFNew_Project::Copy_Of() const
{
    return CB_Copy_Of->currentData().toString();
}

void TFNew_Project::showEvent(QShowEvent* event)
{
    Load_Copy_Choices();
    E_New_Proj->clear();
    E_New_Proj->setFocus();
    QDialog::showEvent(event);
    // Once the toolkit has centred it over the main window: a remembered place that fits
    // wins, else it stays there.
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}

QString New_Project_Refusal_Text(const TCreate_Config_Outcome& outcome, const TLang_Strings& t,
                                 const QString& copy_of)
{
    QString text;
    switch (outcome.Result) {
    case TCreate_Config_Result::Created:
        return {};
    case TCreate_Config_Result::Empty_Name:
        text = t[Txt::New_Name_Empty];
        break;
    case TCreate_Config_Result::Already_Exists:
        text = t[Txt::New_Name_Exists];
        break;
    case TCreate_Config_Result::Not_Valid:
        text = t[Txt::New_Name_Not_Valid];
        break;
    case TCreate_Config_Result::Not_Copied:
        text = t[Txt::New_Copy_Refused].arg(copy_of);
        break;
    }
    QString why;
    switch (outcome.Reason) {
    case TConfig_Name_Reason::None:
        break;
    case TConfig_Name_Reason::Blank:
        why = t[Txt::New_Reason_Blank];
        break;
    case TConfig_Name_Reason::Separator:
        why = t[Txt::New_Reason_Separator].arg(outcome.Detail);
        break;
    case TConfig_Name_Reason::Control_Char:
        why = t[Txt::New_Reason_Control];
        break;
    case TConfig_Name_Reason::Leading_Dot:
        why = t[Txt::New_Reason_Leading_Dot];
        break;
    case TConfig_Name_Reason::Too_Long:
        why = t[Txt::New_Reason_Too_Long].arg(outcome.Detail);
        break;
    case TConfig_Name_Reason::Same_But_Case:
        why = t[Txt::New_Reason_Same_But_Case].arg(outcome.Detail);
        break;
    case TConfig_Name_Reason::File_Exists:
        why = t[Txt::New_Reason_File_Exists];
        break;
    case TConfig_Name_Reason::Not_Created:
        why = t[Txt::New_Reason_Not_Created].arg(outcome.Detail);
        break;
    case TConfig_Name_Reason::Unreadable:
        why = outcome.Detail;
        break;
    }
    return why.isEmpty() ? text : text + QStringLiteral("\n\n") + why;
}

void TFNew_Project::Btn_OKClick()
{
    const QString name = E_New_Proj->text();
    const TCreate_Config_Outcome outcome = Create_Configuration(App.Projects_Dir, name, Copy_Of());
    if (outcome.Result != TCreate_Config_Result::Created) {
        if (App.Messages)
            App.Messages->Error(New_Project_Refusal_Text(outcome, App.Lang, Copy_Of()));
        return;
    }
    App.Active_Config_Name = name;
    App.Project_Dir = App.Projects_Dir + u'/' + name;
    App.Set_Files();
    accept();
}
