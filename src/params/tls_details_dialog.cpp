#include "params/tls_details_dialog.h"

#include "lang/text_ids.h"
#include "session/app_state.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFTLS_Details::TFTLS_Details(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FTLS_Details"));
    Window_Style::Setup_Dialog(this);

    auto* title = new QWidget(this);
    title->setObjectName(QStringLiteral("P_Title"));
    title->setFixedHeight(70);
    L_SW_Code = Window_Style::Make_SW_Code(title);
    L_SW_Code->setGeometry(16, 8, 200, 36);
    L_SW_Desc = Window_Style::Make_SW_Desc(title);
    L_SW_Desc->setGeometry(16, 44, 560, 20);

    M_Report = new QPlainTextEdit(this);
    M_Report->setObjectName(QStringLiteral("M_Report"));
    M_Report->setReadOnly(true);
    // Without wrapping, a long subject or fingerprint stays on one line and scrolls sideways.
    M_Report->setLineWrapMode(QPlainTextEdit::NoWrap);
    M_Report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    Btn_Close = new QPushButton(this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setMinimumWidth(80);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch(1);
    buttons->addWidget(Btn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    // The stretch of 1 gives the report the spare height when the dialog grows.
    layout->addWidget(M_Report, 1);
    layout->addLayout(buttons);
    resize(720, 520);

    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Others);
}

void TFTLS_Details::Set_Lang()
{
    setWindowTitle(App.Lang[Txt::ParGen_TLS_Details_Title]);
    L_SW_Desc->setText(App.Lang[Txt::ParGen_TLS_Details_Title]);
    Btn_Close->setText(App.Lang[Txt::ParGen_TLS_Details_Close]);
    Assign_Mnemonics(this);
}

void TFTLS_Details::Set_Report(const QString& report)
{
    // Replaces the whole earlier report; nothing is appended.
    M_Report->setPlainText(report);
}

QString TFTLS_Details::Report() const
{
    return M_Report->toPlainText();
}

void TFTLS_Details::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}
