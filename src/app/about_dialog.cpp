#include "app/about_dialog.h"

#include "common/build_identity.h"
#include "common/url_opener.h"
#include "session/app_state.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
constexpr int Client_Width = 425;
constexpr int Client_Height = 148;
} // namespace

TFAbout::TFAbout(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FAbout"));
    Init_Tessara_Resources();
    setWindowTitle(QStringLiteral("About..."));
    Window_Style::Setup_Dialog(this);

    const auto label = [this](const char* name, int x, int y, int w) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, 18);
        l->setFont(QFont(Window_Style::Font_Family(), 9));
        return l;
    };
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(12, 12, 72, 72);
    Image2->setPixmap(Window_Icon("tessara", 64).pixmap(64, 64));
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->installEventFilter(this);

    Label1 = label("Label1", 100, 10, 315);
    QFont title(Window_Style::Font_Family(), 11);
    title.setBold(true);
    Label1->setFont(title);
    Label1->setText(QStringLiteral("Software Tessara "));
    Label2 = label("Label2", 100, 32, 315);
    Label3 = label("Label3", 100, 52, 110);
    Label3->setText(QStringLiteral("Version :"));
    Label10 = label("Label10", 215, 52, 200);
    Label6 = label("Label6", 100, 70, 110);
    Label6->setText(QStringLiteral("Software Code : "));
    Label9 = label("Label9", 215, 70, 200);
    Label8 = label("Label8", 100, 88, 110);
    Label8->setText(QStringLiteral("Document Code :"));
    Label12 = label("Label12", 215, 88, 200);

    Label4 = label("Label4", 100, 116, 200);
    QString host = QString::fromLatin1(Build_Identity::Web_Site);
    if (const qsizetype scheme = host.indexOf(QStringLiteral("://")); scheme >= 0)
        host.remove(0, scheme + 3);
    Label4->setText(host);
    Window_Style::Style_Link_Label(Label4);
    Label4->installEventFilter(this);

    LbButton1 = new QPushButton(QStringLiteral("OK"), this);
    LbButton1->setObjectName(QStringLiteral("LbButton1"));
    LbButton1->setGeometry(Client_Width - 92, Client_Height - 36, 80, 26);
    connect(LbButton1, &QPushButton::clicked, this, &QDialog::accept);
    Assign_Mnemonics(this);

    setFixedSize(Client_Width, Client_Height);
}

void TFAbout::showEvent(QShowEvent* event)
{
    Label2->setText(QString::fromLatin1(Build_Identity::Device_Description));
    Label9->setText(QString::fromLatin1(Build_Identity::Software_Code));
    Label10->setText(QString::fromLatin1(Build_Identity::Software_Version));
    Label12->setText(QString::fromLatin1(Build_Identity::Document_Code));
    setFixedSize(Client_Width, Client_Height);
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}

bool TFAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the handling here, so the label does not receive the release itself.
    if ((watched == Image2 || watched == Label4) && event->type() == QEvent::MouseButtonRelease) {
        Open_Home_Page();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFAbout::Open_Home_Page()
{
    App.Open_Link(QString::fromLatin1(Build_Identity::Web_Site)
                  + QString::fromLatin1(Build_Identity::Home_Page_Path));
}
