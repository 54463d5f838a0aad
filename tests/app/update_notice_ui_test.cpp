#include "session/app_state.h"
#include "common/build_identity.h"
#include "app/main_window.h"
#include "common/curl_http_client.h"
#include "app/soft_options_dialog.h"

#include "session/test_http_server.h"
#include "support/test_support.h"
#include "lang/text_ids.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The real client, with the maker's site replaced by a server of the test.
class TLocal_Site_Client : public THttp_Client {
public:
    explicit TLocal_Site_Client(int timeout_ms)
        : Real(timeout_ms)
    {
    }
    std::optional<QByteArray> Get(const QString& url) override
    {
        Asked << url;
        return Real.Get(Local(url));
    }
    void Get_Async(const QString& url, QObject* context, TDone done) override
    {
        Asked << url;
        Real.Get_Async(Local(url), context, std::move(done));
    }
    QString Local(QString url) const
    {
        return url.replace(QString::fromLatin1(Build_Identity::Web_Site), Site);
    }

    TCurl_Http_Client Real;
    QString Site;
    QStringList Asked;
};

class Update_Notice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        App.Set_App_Dir(Tmp.path());
        App.Messages = &Messages;
        App.Url_Opener = &Urls;
        App.Http_Client = &Client;
    }
    void Serve(TTest_Http_Server& server)
    {
        Client.Site = QStringLiteral("http://127.0.0.1:%1").arg(server.Port());
    }
    // Handles events until done holds or a generous bound passes.
    static void Wait_For(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QTemporaryDir Tmp;
    TApp_State App;
    TFake_Messages Messages;
    TFake_Url_Opener Urls;
    TLocal_Site_Client Client{400};
};

const QString Download_Page =
    QString::fromLatin1(Build_Identity::Web_Site) + "/Home/download/download.asp#GW52018";

} // namespace

TEST_F(Update_Notice, Timer_Check_Shows_The_Notice_Without_Waiting_And_A_Later_Failure_Hides_It)
{
    Write_File_Bytes(App.Settings_Path(), "<Conf_Settings><lastinternet><enable_internet>1</enable_internet>"
                                          "<enable_update>1</enable_update></lastinternet></Conf_Settings>");
    App.Start_Up();
    TFTessaraFirmWare window(App);
    auto* notice = window.findChild<QLabel*>(QStringLiteral("LL_Update"));
    ASSERT_TRUE(window.Timer_Update->isActive());
    EXPECT_EQ(window.Timer_Update->interval(), 60000);
    EXPECT_TRUE(notice->isHidden());
    {
        TTest_Http_Server server(Http_Ok("VER. 1.001"));
        Serve(server);
        window.Timer_UpdateTimer();
        // The handler has returned; the answer is applied when it arrives.
        EXPECT_TRUE(notice->isHidden());
        EXPECT_FALSE(window.Timer_Update->isActive());
        Wait_For([&] { return !notice->isHidden(); });
        EXPECT_FALSE(notice->isHidden());
        EXPECT_EQ(
            notice->text(),
            QStringLiteral("<a href=\"%1\">%2</a>").arg(Download_Page, App.Lang[Txt::Main_New_Version]));
        EXPECT_TRUE(window.Timer_Update->isActive());
        EXPECT_EQ(window.Timer_Update->interval(), 7200000);
    }
    EXPECT_EQ(Client.Asked, QStringList{QString::fromLatin1(Build_Identity::Web_Site)
                                        + "/home/download/GetversionSW.asp?nomesw=CF52018"});
    emit notice->linkActivated(Download_Page);
    EXPECT_EQ(Urls.Opened, QStringList{Download_Page});

    // A service that never answers: the window goes on, and the notice goes at the limit.
    TTest_Http_Server silent({}, TTest_Http_Server::TMode::Silent);
    Serve(silent);
    window.Timer_UpdateTimer();
    EXPECT_FALSE(notice->isHidden());
    Wait_For([&] { return notice->isHidden(); });
    EXPECT_TRUE(notice->isHidden());
    EXPECT_TRUE(window.Timer_Update->isActive());
}

TEST_F(Update_Notice, Options_Turned_Off_During_A_Check_Keep_The_Timer_Off)
{
    Write_File_Bytes(App.Settings_Path(), "<Conf_Settings><lastinternet><enable_internet>1</enable_internet>"
                                          "<enable_update>1</enable_update></lastinternet></Conf_Settings>");
    App.Start_Up();
    TFTessaraFirmWare window(App);
    TTest_Http_Server server(Http_Ok("VER. 1.000"));
    Serve(server);
    window.Timer_UpdateTimer();
    App.Settings.Update_Check_Enabled = false;
    window.Evaluate_Update_Timer();
    Wait_For([&] { return server.Connections() == 1 && !window.Timer_Update->isActive(); });
    QTest::qWait(50);
    EXPECT_FALSE(window.Timer_Update->isActive());
    // And back on while a check is out: one timer start, from the answer, not two.
    App.Settings.Update_Check_Enabled = true;
    window.Timer_UpdateTimer();
    window.Evaluate_Update_Timer();
    EXPECT_FALSE(window.Timer_Update->isActive());
    Wait_For([&] { return window.Timer_Update->isActive(); });
    EXPECT_EQ(window.Timer_Update->interval(), 7200000);
}

TEST_F(Update_Notice, Manual_Check_Shows_A_Link_Or_No_Update)
{
    App.Settings.Internet_Enabled = true;
    App.Settings.Update_Check_Enabled = true;
    TFSoftOptions dialog(App);
    dialog.show();
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("Btn_Check_Update"));
    auto* answer = dialog.findChild<QLabel*>(QStringLiteral("LL_Check_Update"));
    const struct {
        QByteArray Response;
        TTest_Http_Server::TMode Mode;
        bool Newer;
    } cases[] = {
        {Http_Ok("VER. 1.001"), TTest_Http_Server::TMode::Answer, true},
        {Http_Ok("VER. 0.000"), TTest_Http_Server::TMode::Answer, false},
        {{}, TTest_Http_Server::TMode::Close, false},
        {{}, TTest_Http_Server::TMode::Silent, false},
    };
    for (const auto& c : cases) {
        TTest_Http_Server server(c.Response, c.Mode);
        Serve(server);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(answer->isHidden());
        if (c.Newer)
            EXPECT_EQ(answer->text(), QStringLiteral("<a href=\"%1\">%2</a>")
                                          .arg(Download_Page, App.Lang[Txt::Options_New_Version]));
        else
            EXPECT_EQ(answer->text(), App.Lang[Txt::Options_No_Update]);
    }
    // The answer shown follows a language change.
    App.Lang.Set(Txt::Options_No_Update, QStringLiteral("Kein Update verfügbar"));
    dialog.Set_Lang();
    EXPECT_EQ(answer->text(), QStringLiteral("Kein Update verfügbar"));
    emit answer->linkActivated(Download_Page);
    EXPECT_EQ(Urls.Opened, QStringList{Download_Page});
}
