#include "common/curl_http_client.h"
#include "session/version_check.h"

#include "session/test_http_server.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

// Short limits keep the silent-server cases quick; the program uses 10 s and 64 KiB.
constexpr int Test_Timeout_Ms = 400;

// No slash at the end: the request path that is added to the site begins with one.
QString Site_Of(const TTest_Http_Server& server)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.Port());
}

// Lets the system pick a free port and gives it back, so that a connection to it is refused. That
// holds as long as no other program takes the port in between.
quint16 Closed_Port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before closing, since a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Whether libcurl is mapped into this process.
bool Curl_Mapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcurl.so");
}

// Before main: what the loader brought in with the program.
const bool Curl_Mapped_At_Start = Curl_Mapped();

// Runs events until done holds or a generous bound passes.
void Wait_For(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The GET without waiting, its answer taken from the event loop.
std::optional<QByteArray> Get_Later(THttp_Client& client, const QString& url)
{
    QObject context;
    int calls = 0;
    std::optional<QByteArray> body;
    client.Get_Async(url, &context, [&](const std::optional<QByteArray>& b) {
        ++calls;
        body = b;
    });
    EXPECT_EQ(calls, 0);
    Wait_For([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    return body;
}

const QByteArray Request_Head_Rest =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
    "\r\n";

QByteArray Service_Request(quint16 port,
                           const QByteArray& target = "/home/download/GetversionSW.asp?nomesw=CF52018")
{
    return "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n"
           + Request_Head_Rest;
}

} // namespace

TEST(Curl_On_Demand, libcurl_comes_with_the_first_request)
{
    EXPECT_FALSE(Curl_Mapped_At_Start) << "libcurl was loaded at start";
    TTest_Http_Server server(Http_Ok("VER. 1.001"));
    TCurl_Http_Client client(Test_Timeout_Ms);
    EXPECT_TRUE(Check_Version(&client, Site_Of(server)));
    EXPECT_TRUE(Curl_Mapped());
}

TEST(Conv_Version, Reads_The_Four_Digits_Or_Gives_Minus_One)
{
    // The outcomes fit a text cut at its first blank: "VER. 1.001" leaves "1.001", hence 1001,
    // while " ver. 0.000 " leaves "ver. 0.000 " and "X Y 1.000" leaves "Y 1.000", both -1. The
    // character between the first digit and the other three is not compared, so "1,234" gives
    // 1234, and digits after the fourth are ignored, so "1.0001" gives 1000.
    const struct {
        const char* Text;
        int Expected;
    } cases[] = {
        {"1.000", 1000},      {"VER. 1.001", 1001},
        {"VER. 0.999", 999},  {" ver. 0.000 ", -1},
        {"ver. 0.000", 0},    {"VER.  2.345 ", 2345},
        {"VER. 11.000", -1},  {"VER. 1.00", -1},
        {"1.00", -1},         {"", -1},
        {"VER.", -1},         {"VER. a.bcd", -1},
        {"VER. 1.0a0", -1},   {"VER. -1.23", -1},
        {"VER. 1,234", 1234}, {"VER. 1.0001", 1000},
        {"X Y 1.000", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Conv_Version(QString::fromLatin1(c.Text)), c.Expected) << '"' << c.Text << '"';
}

TEST(Version_Check, Answers_Of_The_Service)
{
    const struct {
        const char* Answer;
        bool Newer;
    } cases[] = {
        {"VER. 1.001", true},
        {"VER. 1.000", false},
        {"VER. 0.999", false},
        {" ver. 0.000 ", false},
        {"1.002", true},
        {"VER. 11.000", false},
        {"VER. 1.00", false},
        {"", false},
        {"\r\nVER. 2.000\r\n", true},
        {"<html>Not found</html>", false},
    };
    TCurl_Http_Client client(Test_Timeout_Ms);
    for (const auto& c : cases) {
        TTest_Http_Server server(Http_Ok(c.Answer));
        EXPECT_EQ(Check_Version(&client, Site_Of(server)), c.Newer) << '"' << c.Answer << '"';
        EXPECT_EQ(server.Connections(), 1);
    }
}

TEST(Version_Check, Sends_One_Plain_Http_1_0_Get_Without_Cookies)
{
    // The service sets a cookie; the next request, either way, does not send it back.
    TTest_Http_Server server("HTTP/1.1 200 OK\r\nSet-Cookie: session=1; Path=/\r\nContent-Length: 10\r\n\r\n"
                             "VER. 1.001");
    TCurl_Http_Client client(Test_Timeout_Ms);
    ASSERT_TRUE(Check_Version(&client, Site_Of(server)));
    EXPECT_EQ(server.Request(), Service_Request(server.Port()));
    ASSERT_TRUE(Check_Version(&client, Site_Of(server)));
    EXPECT_EQ(server.Request(), Service_Request(server.Port()));
    ASSERT_EQ(Get_Later(client, Version_Request_Url(Site_Of(server))), QByteArray("VER. 1.001"));
    EXPECT_EQ(server.Request(), Service_Request(server.Port()));
    EXPECT_EQ(server.Connections(), 3);
}

TEST(Version_Check, Failures_Count_As_No_Newer_Version)
{
    TCurl_Http_Client client(Test_Timeout_Ms);
    const QByteArray newer = "VER. 9.999";
    const struct {
        const char* What;
        QByteArray Response;
        TTest_Http_Server::TMode Mode;
    } cases[] = {
        {"error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\n" + newer,
         TTest_Http_Server::TMode::Answer},
        {"server error", "HTTP/1.0 500 Oops\r\n\r\n" + newer, TTest_Http_Server::TMode::Answer},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n" + newer, TTest_Http_Server::TMode::Answer},
        {"no status line", newer, TTest_Http_Server::TMode::Answer},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n" + newer,
         TTest_Http_Server::TMode::Answer},
        {"over-long body", Http_Ok(newer + QByteArray(70 * 1024, ' '), false),
         TTest_Http_Server::TMode::Answer},
        {"over-long length", Http_Ok(newer + QByteArray(70 * 1024, ' ')), TTest_Http_Server::TMode::Answer},
        {"closed at once", {}, TTest_Http_Server::TMode::Close},
        {"redirect to a file", "HTTP/1.1 301 Moved\r\nLocation: file:///etc/hostname\r\n\r\n" + newer,
         TTest_Http_Server::TMode::Answer},
    };
    for (const auto& c : cases) {
        TTest_Http_Server server(c.Response, c.Mode);
        EXPECT_FALSE(Check_Version(&client, Site_Of(server))) << c.What;
        TTest_Http_Server again(c.Response, c.Mode);
        EXPECT_EQ(Ask_Version(&client, Site_Of(again)), TVersion_Answer::Unreachable) << c.What;
    }
    EXPECT_FALSE(Check_Version(&client, QStringLiteral("http://127.0.0.1:%1").arg(Closed_Port())));
    EXPECT_FALSE(Check_Version(nullptr, QStringLiteral("http://127.0.0.1:1")));
    EXPECT_EQ(Ask_Version(&client, QStringLiteral("http://127.0.0.1:%1").arg(Closed_Port())),
              TVersion_Answer::Unreachable);
    EXPECT_EQ(Ask_Version(nullptr, QStringLiteral("http://127.0.0.1:1")), TVersion_Answer::Unreachable);
    // An answer that names no newer version is one, not a failure.
    for (const char* body : {"VER. 0.000", "VER. 1.000", "", "garbage"}) {
        TTest_Http_Server server(Http_Ok(body), TTest_Http_Server::TMode::Answer);
        EXPECT_EQ(Ask_Version(&client, Site_Of(server)), TVersion_Answer::Not_Newer) << body;
    }
}

TEST(Version_Check, A_Server_That_Never_Answers_Ends_At_The_Limit)
{
    TTest_Http_Server server({}, TTest_Http_Server::TMode::Silent);
    TCurl_Http_Client client(Test_Timeout_Ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Check_Version(&client, Site_Of(server)));
    // It waited for the answer until the limit, not less, and not for ever.
    EXPECT_GE(clock.elapsed(), Test_Timeout_Ms - 20);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(server.Request(), Service_Request(server.Port()));

    // Without waiting: the window's events go on meanwhile, and the end comes at the limit.
    TTest_Http_Server later({}, TTest_Http_Server::TMode::Silent);
    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    clock.restart();
    EXPECT_EQ(Get_Later(client, Version_Request_Url(Site_Of(later))), std::nullopt);
    EXPECT_GE(clock.elapsed(), Test_Timeout_Ms - 20);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(later.Request(), Service_Request(later.Port()));
}

TEST(Version_Check, Get_Async_Returns_Before_The_Answer)
{
    TTest_Http_Server server({}, TTest_Http_Server::TMode::Silent);
    TCurl_Http_Client client(3000);
    QObject context;
    int calls = 0;
    QElapsedTimer clock;
    clock.start();
    client.Get_Async(Version_Request_Url(Site_Of(server)), &context,
                     [&](const std::optional<QByteArray>&) { ++calls; });
    // A request that waited inside the call would take the whole 3 s.
    EXPECT_LT(clock.elapsed(), 1000);
    Wait_For([&] { return server.Connections() == 1 && !server.Request().isEmpty(); });
    EXPECT_EQ(server.Request(), Service_Request(server.Port()));
    EXPECT_EQ(calls, 0);
}

// What the answer may be: 64 KiB of body (here 10 bytes) and 16 KiB of status line and
// headers; one byte more, by a Content-Length, in chunks or to the end of the
// connection, is a failure. The body is what arrived, chunks joined, up to its length.
TEST(Http_Client, Answers_Within_The_Bounds_And_Beyond)
{
    const QByteArray ten = "VER. 1.001";
    const QByteArray pad_name = "X-Pad: ";
    const QByteArray status = "HTTP/1.1 200 OK\r\n";
    // Status line, one padding header and the blank line, to n bytes in all.
    const auto head_of = [&](qsizetype n) {
        return status + pad_name + QByteArray(n - status.size() - pad_name.size() - 4, 'p') + "\r\n\r\n";
    };
    const struct {
        const char* What;
        QByteArray Response;
        std::optional<QByteArray> Body;
    } cases[] = {
        {"length, at the bound", Http_Ok(ten), ten},
        {"length, one more", Http_Ok(ten + "2"), std::nullopt},
        {"to the end, at the bound", Http_Ok(ten, false), ten},
        {"to the end, one more", Http_Ok(ten + "2", false), std::nullopt},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nVER. \r\n5;x=1\r\n1.001\r\n0\r\n\r\n",
         ten},
        {"chunked, one more",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nVER. \r\n6\r\n1.0012\r\n0\r\n\r\n",
         std::nullopt},
        {"chunked, cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nVER. \r\n", std::nullopt},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", std::nullopt},
        {"longer than its length", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n" + ten, QByteArray("VER. ")},
        {"empty", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", QByteArray()},
        {"bare LF", "HTTP/1.0 200 OK\nServer: x\n\n" + ten, ten},
        {"head at the bound", head_of(16 * 1024) + ten, ten},
        {"head one more", head_of(16 * 1024 + 1) + ten, std::nullopt},
        {"status 199", "HTTP/1.0 199 Odd\r\n\r\n" + ten, std::nullopt},
    };
    TCurl_Http_Client client(Test_Timeout_Ms, 10);
    for (const auto& c : cases) {
        TTest_Http_Server server(c.Response);
        EXPECT_EQ(client.Get(server.Url()), c.Body) << c.What;
        EXPECT_EQ(Get_Later(client, server.Url()), c.Body) << c.What << ", without waiting";
    }
}

// The program's own bound: an answer over 64 KiB is refused, with or without its length.
TEST(Http_Client, An_Oversized_Answer_Fails)
{
    TCurl_Http_Client client(Test_Timeout_Ms);
    const QByteArray body = "VER. 9.999" + QByteArray(70 * 1024, ' ');
    for (const bool with_length : {true, false}) {
        TTest_Http_Server server(Http_Ok(body, with_length));
        EXPECT_FALSE(Check_Version(&client, Site_Of(server))) << with_length;
        EXPECT_EQ(Get_Later(client, Version_Request_Url(Site_Of(server))), std::nullopt) << with_length;
        EXPECT_EQ(server.Connections(), 2);
    }
    // Up to the bound it is an answer.
    TTest_Http_Server server(Http_Ok(body.left(TCurl_Http_Client::Default_Max_Body), false));
    EXPECT_TRUE(Check_Version(&client, Site_Of(server)));
}

TEST(Http_Client, Only_Http_And_Https_Addresses_Are_Asked)
{
    TTest_Http_Server server(Http_Ok("VER. 1.001"));
    const QByteArray port = QByteArray::number(server.Port());
    TCurl_Http_Client client(Test_Timeout_Ms);
    for (const QByteArray& url :
         {"ftp://127.0.0.1:" + port + "/", "gopher://127.0.0.1:" + port + "/", "telnet://127.0.0.1:" + port,
          "dict://127.0.0.1:" + port + "/d:x", QByteArray("file:///etc/hostname"), "127.0.0.1:" + port + "/",
          QByteArray("http:///x"), QByteArray()}) {
        EXPECT_EQ(client.Get(QString::fromLatin1(url)), std::nullopt) << url.constData();
        EXPECT_EQ(Get_Later(client, QString::fromLatin1(url)), std::nullopt) << url.constData();
    }
    EXPECT_EQ(server.Connections(), 0);
    // The same server by its http address; a fragment stays out of the request.
    EXPECT_EQ(client.Get(QStringLiteral("HTTP://127.0.0.1:%1/a%20b?x=1&y=é#f").arg(server.Port())),
              QByteArray("VER. 1.001"));
    EXPECT_EQ(server.Request(), Service_Request(server.Port(), "/a%20b?x=1&y=%C3%A9"));
}

// The proxy of the system: http_proxy (else HTTP_PROXY) for an http address, no_proxy (else
// NO_PROXY) for the hosts reached directly; nothing else of the environment.
class Http_Proxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : Proxy_Variables)
            qunsetenv(name);
    }
    void TearDown() override { Clear_Proxy_Environment(); }
};

TEST_F(Http_Proxy, The_Environment_Chooses_The_Way)
{
    enum class TWay { Proxy, Direct, Fails };
    const struct {
        const char* What;
        std::vector<std::pair<const char*, const char*>> Variables; // %P the proxy's port, %C a closed one
        TWay Way;
    } cases[] = {
        {"http_proxy", {{"http_proxy", "http://127.0.0.1:%P"}}, TWay::Proxy},
        {"HTTP_PROXY without a scheme", {{"HTTP_PROXY", "127.0.0.1:%P"}}, TWay::Proxy},
        {"http_proxy before HTTP_PROXY",
         {{"http_proxy", "127.0.0.1:%P"}, {"HTTP_PROXY", "127.0.0.1:%C"}},
         TWay::Proxy},
        {"an empty http_proxy is none", {{"http_proxy", ""}, {"HTTP_PROXY", "127.0.0.1:%P"}}, TWay::Proxy},
        {"no_proxy names another host",
         {{"http_proxy", "127.0.0.1:%P"}, {"no_proxy", "example.test"}},
         TWay::Proxy},
        {"no_proxy names the host",
         {{"http_proxy", "127.0.0.1:%P"}, {"no_proxy", "example.test,127.0.0.1"}},
         TWay::Direct},
        {"NO_PROXY", {{"HTTP_PROXY", "127.0.0.1:%P"}, {"NO_PROXY", "127.0.0.1"}}, TWay::Direct},
        {"no_proxy before NO_PROXY",
         {{"http_proxy", "127.0.0.1:%P"}, {"no_proxy", "example.test"}, {"NO_PROXY", "*"}},
         TWay::Proxy},
        {"no_proxy *", {{"http_proxy", "127.0.0.1:%P"}, {"no_proxy", "*"}}, TWay::Direct},
        {"https_proxy is for https",
         {{"https_proxy", "127.0.0.1:%P"}, {"HTTPS_PROXY", "127.0.0.1:%P"}},
         TWay::Direct},
        {"all_proxy is not read",
         {{"all_proxy", "127.0.0.1:%P"}, {"ALL_PROXY", "127.0.0.1:%P"}},
         TWay::Direct},
        {"nothing set", {}, TWay::Direct},
        {"a proxy that is not there", {{"http_proxy", "http://127.0.0.1:%C"}}, TWay::Fails},
    };
    // The way through the proxy has more hops to wait for; no case here waits for a limit.
    TCurl_Http_Client client(3000);
    for (const auto& c : cases) {
        SetUp();
        TTest_Http_Server server(Http_Ok("VER. 1.001"));
        TTest_Http_Proxy proxy;
        const QByteArray closed = QByteArray::number(Closed_Port());
        for (const auto& [name, value] : c.Variables)
            qputenv(name,
                    QByteArray(value).replace("%P", QByteArray::number(proxy.Port())).replace("%C", closed));

        EXPECT_EQ(Check_Version(&client, Site_Of(server)), c.Way != TWay::Fails) << c.What;
        EXPECT_EQ(Get_Later(client, Version_Request_Url(Site_Of(server))).has_value(), c.Way != TWay::Fails)
            << c.What;
        // The server sees the same request whichever way it came; never one past a proxy
        // that failed.
        EXPECT_EQ(server.Connections(), c.Way == TWay::Fails ? 0 : 2) << c.What;
        if (c.Way != TWay::Fails) {
            EXPECT_EQ(server.Request(), Service_Request(server.Port())) << c.What;
        }
        const QList<QByteArray> through = proxy.Requests();
        if (c.Way == TWay::Proxy) {
            const QByteArray absolute = "http://127.0.0.1:" + QByteArray::number(server.Port())
                                        + "/home/download/GetversionSW.asp?nomesw=CF52018";
            ASSERT_EQ(through.size(), 2) << c.What;
            for (const QByteArray& head : through)
                EXPECT_EQ(head, Service_Request(server.Port(), absolute)) << c.What;
        } else {
            EXPECT_TRUE(through.isEmpty()) << c.What;
        }
    }
}

TEST_F(Http_Proxy, The_Choice_For_Each_Scheme)
{
    qputenv("http_proxy", "http://p1:3128");
    qputenv("HTTPS_PROXY", "p2:8080");
    qputenv("NO_PROXY", ".example.test");
    qputenv("all_proxy", "socks5://p3");
    const TProxy_Setting http = Proxy_From_Environment(QStringLiteral("http"));
    EXPECT_EQ(http.Proxy, "http://p1:3128");
    EXPECT_EQ(http.No_Proxy, ".example.test");
    EXPECT_EQ(Proxy_From_Environment(QStringLiteral("https")).Proxy, "p2:8080");
    EXPECT_EQ(Proxy_From_Environment(QStringLiteral("ftp")).Proxy, "");
    qputenv("https_proxy", "p4:1");
    EXPECT_EQ(Proxy_From_Environment(QStringLiteral("https")).Proxy, "p4:1");
}

TEST(Version_Check, Asynchronous_Check_Gives_The_Same_Outcomes_Later)
{
    TCurl_Http_Client client(Test_Timeout_Ms);
    const struct {
        QByteArray Response;
        TTest_Http_Server::TMode Mode;
        bool Newer;
    } cases[] = {
        {Http_Ok("VER. 1.001"), TTest_Http_Server::TMode::Answer, true},
        {Http_Ok("VER. 1.000"), TTest_Http_Server::TMode::Answer, false},
        {"HTTP/1.1 503 Busy\r\n\r\nVER. 2.000", TTest_Http_Server::TMode::Answer, false},
        {{}, TTest_Http_Server::TMode::Silent, false},
    };
    for (const auto& c : cases) {
        TTest_Http_Server server(c.Response, c.Mode);
        QObject context;
        int calls = 0;
        bool newer = !c.Newer;
        Check_Version_Async(&client, Site_Of(server), &context, [&](bool n) {
            ++calls;
            newer = n;
        });
        // Nothing is decided inside the call itself.
        EXPECT_EQ(calls, 0);
        const QDeadlineTimer deadline(5000);
        while (calls == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(newer, c.Newer);
    }
}

TEST(Version_Check, Destroying_The_Context_Abandons_The_Request)
{
    TTest_Http_Server server({}, TTest_Http_Server::TMode::Silent);
    TCurl_Http_Client client(Test_Timeout_Ms);
    int calls = 0;
    {
        QObject context;
        Check_Version_Async(&client, Site_Of(server), &context, [&](bool) { ++calls; });
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const QDeadlineTimer deadline(Test_Timeout_Ms * 2);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 0);
}

// A host given by name is looked up off the calling thread, for the blocking GET and for
// the one that answers later alike. Only where the name stands for 127.0.0.0/8 alone,
// so that no traffic leaves the machine.
TEST(Version_Check, A_Host_Name_Is_Looked_Up)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo("localhost", "80", &hints, &list) != 0)
        GTEST_SKIP() << "localhost does not resolve";
    bool loopback_v4_only = true;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        loopback_v4_only =
            loopback_v4_only && a->ai_family == AF_INET
            && (ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr) >> 24) == 127;
    }
    freeaddrinfo(list);
    if (!loopback_v4_only)
        GTEST_SKIP() << "localhost stands for more than 127.0.0.0/8 here";

    TCurl_Http_Client client(Test_Timeout_Ms);
    TTest_Http_Server server(Http_Ok("VER. 1.001"));
    const QString site = QStringLiteral("http://localhost:%1").arg(server.Port());
    EXPECT_TRUE(Check_Version(&client, site));
    QObject context;
    int calls = 0;
    bool newer = false;
    Check_Version_Async(&client, site, &context, [&](bool n) {
        ++calls;
        newer = n;
    });
    EXPECT_EQ(calls, 0);
    const QDeadlineTimer deadline(5000);
    while (calls == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(newer);
    EXPECT_EQ(server.Connections(), 2);
}

TEST(Version_Check, Addresses_Of_The_Service_And_The_Download_Page)
{
    const QString site = QStringLiteral("http://www.example.test");
    EXPECT_EQ(Version_Request_Url(site),
              QStringLiteral("http://www.example.test/home/download/GetversionSW.asp?nomesw=CF52018"));
    EXPECT_EQ(Download_Page_Url(site),
              QStringLiteral("http://www.example.test/Home/download/download.asp#GW52018"));
    // The text goes into HTML, so its "&" has to come out as "&amp;".
    EXPECT_EQ(Notice_Link(site, QStringLiteral("New & better")),
              QStringLiteral("<a href=\"http://www.example.test/Home/download/download.asp#GW52018\">"
                             "New &amp; better</a>"));
}
