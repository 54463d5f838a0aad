#include "app/main_window.h"
#include "app/soft_options_dialog.h"
#include "common/build_identity.h"
#include "common/curl_http_client.h"
#include "session/app_state.h"

#include "lang/text_ids.h"
#include "session/test_http_server.h"
#include "support/test_support.h"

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
        // Recorded before the swap, so a test can compare the address the program really asks for,
        // even when the request fails.
        Asked << url;
        return Real.Get(Local(url));
    }
    void Get_Async(const QString& url, QObject* context, TDone done) override
    {
        Asked << url;
        Real.Get_Async(Local(url), context, std::move(done));
    }
    // Takes a copy because replace() changes the string in place. Only the site part is swapped;
    // path and query reach the test server unchanged. While Site is unset no host is left, so
    // Serve has to come before the first check.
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
        // Running out of time is not reported here, so callers check the condition again
        // afterwards.
        const QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QTemporaryDir Tmp;
    TApp_State App;
    TFake_Messages Messages;
    TFake_Url_Opener Urls;
    // The limit in milliseconds for a server that does not answer. It must stay well below the
    // 5000 of Wait_For, or the wait would end before the failure is seen.
    TLocal_Site_Client Client{400};
};

const QString Download_Page =
    QString::fromLatin1(Build_Identity::Web_Site) + "/Home/download/download.asp#GW52018";

} // namespace

TEST_F(Update_Notice, Timer_Check_Shows_The_Notice_Without_Waiting_And_A_Later_Failure_Hides_It)
{
    // The switches have to be on disk before Start_Up for the window to start its timer.
    Write_File_Bytes(App.Settings_Path(), "<Conf_Settings><lastinternet><enable_internet>1</enable_internet>"
                                          "<enable_update>1</enable_update></lastinternet></Conf_Settings>");
    App.Start_Up();
    TFTessaraFirmWare window(App);
    auto* notice = window.findChild<QLabel*>(QStringLiteral("LL_Update"));
    ASSERT_TRUE(window.Timer_Update->isActive());
    // The first check is due one minute after the start; after an answer the interval becomes
    // 7200000 ms, which is two hours.
    EXPECT_EQ(window.Timer_Update->interval(), 60000);
    EXPECT_TRUE(notice->isHidden());
    {
        TTest_Http_Server server(Http_Ok("VER. 1.001"));
        Serve(server);
        window.Timer_UpdateTimer();
        // The handler has returned; the answer is applied when it arrives.
        EXPECT_TRUE(notice->isHidden());
        // The timer rests while a check is out and is started again by its result, so checks do
        // not overlap.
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
    // Stands in for a click on the link; the fake opener records the address instead of starting a
    // browser.
    emit notice->linkActivated(Download_Page);
    EXPECT_EQ(Urls.Opened, QStringList{Download_Page});

    // A service that never answers: the window goes on, and the notice goes at the limit.
    TTest_Http_Server silent({}, TTest_Http_Server::TMode::Silent);
    Serve(silent);
    window.Timer_UpdateTimer();
    // The notice of the earlier answer stays while the new check is out. Only the failure hides
    // it, and the timer must run again even then, so that a later check can succeed.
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
    // Changed while the request is still out. The answer must look at the setting again, or it
    // would restart the timer the user has just turned off.
    App.Settings.Update_Check_Enabled = false;
    window.Evaluate_Update_Timer();
    // The timer is already stopped, so this ends once the server has seen the connection. The
    // short wait after it gives the answer time to be handled.
    Wait_For([&] { return server.Connections() == 1 && !window.Timer_Update->isActive(); });
    QTest::qWait(50);
    EXPECT_FALSE(window.Timer_Update->isActive());
    // And back on while a check is out: one timer start, from the answer, not two.
    App.Settings.Update_Check_Enabled = true;
    window.Timer_UpdateTimer();
    // Must not start the timer while the check is out. The interval of two hours at the end shows
    // that the answer started it, not this call with its one minute.
    window.Evaluate_Update_Timer();
    EXPECT_FALSE(window.Timer_Update->isActive());
    Wait_For([&] { return window.Timer_Update->isActive(); });
    EXPECT_EQ(window.Timer_Update->interval(), 7200000);
}

// A request that fails is said to have failed: "No Update Available" only when the
// service answered so.
TEST_F(Update_Notice, Manual_Check_Shows_A_Link_No_Update_Or_That_The_Service_Was_Not_Reached)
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
        TVersion_Answer Answer;
    } cases[] = {
        {Http_Ok("VER. 1.001"), TTest_Http_Server::TMode::Answer, TVersion_Answer::Newer},
        {Http_Ok("VER. 0.000"), TTest_Http_Server::TMode::Answer, TVersion_Answer::Not_Newer},
        {Http_Ok("VER. 1.000"), TTest_Http_Server::TMode::Answer, TVersion_Answer::Not_Newer},
        {{}, TTest_Http_Server::TMode::Close, TVersion_Answer::Unreachable},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\nVER. 9.999", TTest_Http_Server::TMode::Answer,
         TVersion_Answer::Unreachable},
        {{}, TTest_Http_Server::TMode::Silent, TVersion_Answer::Unreachable},
    };
    for (const auto& c : cases) {
        TTest_Http_Server server(c.Response, c.Mode);
        Serve(server);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(answer->isHidden());
        switch (c.Answer) {
        case TVersion_Answer::Newer:
            EXPECT_EQ(answer->text(), QStringLiteral("<a href=\"%1\">%2</a>")
                                          .arg(Download_Page, App.Lang[Txt::Options_New_Version]));
            break;
        case TVersion_Answer::Not_Newer:
            EXPECT_EQ(answer->text(), App.Lang[Txt::Options_No_Update]);
            break;
        case TVersion_Answer::Unreachable:
            EXPECT_EQ(answer->text(),
                      QStringLiteral("The version service could not be reached: no answer about updates"));
            break;
        }
    }
    // The answer shown follows a language change.
    App.Lang.Set(Txt::Options_Service_Unreachable, QStringLiteral("Versionsdienst nicht erreichbar"));
    dialog.Set_Lang();
    EXPECT_EQ(answer->text(), QStringLiteral("Versionsdienst nicht erreichbar"));
    emit answer->linkActivated(Download_Page);
    EXPECT_EQ(Urls.Opened, QStringList{Download_Page});
    EXPECT_TRUE(Messages.Errors.isEmpty());
}

// A link no browser takes is said so, with the address to open by hand: in Options, in
// the main window's notice and its web label, and in the About box.
TEST_F(Update_Notice, A_Link_No_Browser_Opens_Is_Said_So)
{
    Urls.Opens = false;
    TFSoftOptions dialog(App);
    auto* answer = dialog.findChild<QLabel*>(QStringLiteral("LL_Check_Update"));
    emit answer->linkActivated(Download_Page);
    EXPECT_EQ(Urls.Opened, QStringList{Download_Page});
    EXPECT_EQ(Messages.Errors,
              QStringList{QStringLiteral("No web browser opened %1. Open the address in a browser yourself.")
                              .arg(Download_Page)});
    Messages.Errors.clear();
    App.Open_Link(QStringLiteral("http://127.0.0.1:1/x"));
    EXPECT_EQ(Messages.Errors,
              QStringList{App.Lang[Txt::Msg_No_Browser].arg(QStringLiteral("http://127.0.0.1:1/x"))});
    // One that opens says nothing.
    Urls.Opens = true;
    Messages.Errors.clear();
    App.Open_Link(QStringLiteral("http://127.0.0.1:1/y"));
    EXPECT_TRUE(Messages.Errors.isEmpty());
}
