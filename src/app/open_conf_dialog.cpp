#include "app/open_conf_dialog.h"

#include "session/app_state.h"
#include "common/build_identity.h"
#include "session/config_store.h"
#include "widgets/window_style_ui.h"
#include "lang/text_ids.h"
#include "widgets/mnemonics_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFOpenConf::TFOpenConf(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FOpenConf"));
    setModal(true);
    Window_Style::Apply_Background(this);

    QWidget* title = Window_Style::Make_Title_Strip(this, L_SW_Code, L_SW_Desc);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(Window_Style::Font_Family(), 9));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keyboard moves choose as clicks do; a double click opens the entry at once.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFOpenConf::ListBox1Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        ListBox1Click(ListBox1->row(item));
        accept();
    });

    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setMinimumSize(82, 28);
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setMinimumSize(82, 28);
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The list takes whatever room the window gets.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(4);
    layout->addWidget(title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 0);
    body->setSpacing(4);
    body->addWidget(Label1);
    body->addWidget(ListBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    body->addSpacing(4);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    resize(377, 351);
    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Open_Conf);
}

void TFOpenConf::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[Txt::Open_Title]);
    L_SW_Desc->setText(t[Txt::Open_Description]);
    Label1->setText(t[Txt::Open_List_Label]);
    Btn_OK->setText(t[Txt::Open_OK]);
    Btn_Cancel->setText(t[Txt::Open_Cancel]);
    ListBox1->setToolTip(t[Txt::Open_List_Hint]);
    Btn_OK->setToolTip(t[Txt::Open_OK_Hint]);
    Btn_Cancel->setToolTip(t[Txt::Open_Cancel_Hint]);
    Assign_Mnemonics(this);
}

void TFOpenConf::Load_Existing_Configuration()
{
    SL = ::Load_Existing_Configuration(App.Projects_Dir);
}

int TFOpenConf::Search_Open_Conf(const QString& name) const
{
    return ::Search_Open_Conf(SL, name);
}

void TFOpenConf::showEvent(QShowEvent* event)
{
    Form_Show();
    QDialog::showEvent(event);
}

void TFOpenConf::Form_Show()
{
    Load_Existing_Configuration();
    {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->clear();
        ListBox1->addItems(SL);
    }
    const int row = Preselect_Configuration(SL, Config_Name_Of(App.Projects_Dir, App.Project_Dir));
    Name_Conf = row >= 0 ? SL[row] : QString();
    if (row >= 0) {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->setCurrentRow(row);
        ListBox1->scrollToItem(ListBox1->item(row));
    }
    ListBox1->setFocus();
}

void TFOpenConf::ListBox1Click(int row)
{
    if (row >= 0 && row < SL.size())
        Name_Conf = SL[row];
}
