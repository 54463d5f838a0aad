#include "common/http_client.h"
#include "session/version_check.h"

#include "session/test_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>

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

} // namespace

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
    // The dividing line is 1.000: 1001 is newer, 1000 and 999 are not. An unreadable answer such
    // as "VER. 11.000" counts as not newer, although a person would read it as a higher number.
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
    TTcp_Http_Client client(Test_Timeout_Ms);
    for (const auto& c : cases) {
        // A server has one fixed response, so each answer gets its own; the client is reused
        // across them.
        TTest_Http_Server server(Http_Ok(c.Answer));
        EXPECT_EQ(Check_Version(&client, Site_Of(server)), c.Newer) << '"' << c.Answer << '"';
        // Exactly one connection also rules out a silent retry.
        EXPECT_EQ(server.Connections(), 1);
    }
}

TEST(Version_Check, Sends_One_Plain_Http_1_0_Get_Without_Cookies)
{
    TTest_Http_Server server(Http_Ok("VER. 1.001"));
    TTcp_Http_Client client(Test_Timeout_Ms);
    ASSERT_TRUE(Check_Version(&client, Site_Of(server)));
    // The whole head is compared byte for byte, so an added header, a cookie or a changed order
    // fails. The port belongs in Host because it is not the default 80.
    const QByteArray expected =
        "GET /home/download/GetversionSW.asp?nomesw=CF52018 HTTP/1.0\r\n"
        "Host: 127.0.0.1:"
        + QByteArray::number(server.Port())
        + "\r\n"
          "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
          "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
          "\r\n";
    EXPECT_EQ(server.Request(), expected);
}

TEST(Version_Check, Failures_Count_As_No_Newer_Version)
{
    TTcp_Http_Client client(Test_Timeout_Ms);
    // Sent along with each failing answer. A client that overlooked the failure would read 9999
    // and report a newer version, so false shows that the failure itself was noticed.
    const QByteArray newer = "VER. 9.999";
    // "cut short" promises 50 bytes and sends 10. The two over-long cases exceed 64 KiB with 70
    // KiB of blanks: one has no length, so the excess shows only while reading, and the other
    // announces it in its header.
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
    };
    for (const auto& c : cases) {
        TTest_Http_Server server(c.Response, c.Mode);
        EXPECT_FALSE(Check_Version(&client, Site_Of(server))) << c.What;
    }
    // Nothing listens on this port, so the attempt fails at connecting, before any HTTP.
    EXPECT_FALSE(Check_Version(&client, QStringLiteral("http://127.0.0.1:%1").arg(Closed_Port())));
    // Having no client at all is allowed and also counts as no newer version.
    EXPECT_FALSE(Check_Version(nullptr, QStringLiteral("http://127.0.0.1:1")));
}

TEST(Version_Check, A_Server_That_Never_Answers_Ends_At_The_Limit)
{
    TTest_Http_Server server({}, TTest_Http_Server::TMode::Silent);
    TTcp_Http_Client client(Test_Timeout_Ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Check_Version(&client, Site_Of(server)));
    // It waited for the answer until the limit, not less.
    EXPECT_GE(clock.elapsed(), Test_Timeout_Ms - 20);
    // The request did arrive, so the time was spent waiting for the answer and not for the
    // connection.
    EXPECT_TRUE(
        server.Request().startsWith("GET /home/download/GetversionSW.asp?nomesw=CF52018 HTTP/1.0\r\n"));
}

TEST(Version_Check, Asynchronous_Check_Gives_The_Same_Outcomes_Later)
{
    TTcp_Http_Client client(Test_Timeout_Ms);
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
        // Owns the pending check: the callback is tied to the life of this object.
        QObject context;
        int calls = 0;
        // Starts as the wrong answer, so a callback that never ran cannot pass for a right one.
        bool newer = !c.Newer;
        Check_Version_Async(&client, Site_Of(server), &context, [&](bool n) {
            ++calls;
            newer = n;
        });
        // Nothing is decided inside the call itself.
        EXPECT_EQ(calls, 0);
        // Far longer than the client's 400 ms, so the silent server is ended by the client's own
        // limit and this one only stops a hanging test.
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
    TTcp_Http_Client client(Test_Timeout_Ms);
    // Declared outside the block, because the callback refers to it and must still find it if it
    // were called after the context is gone.
    int calls = 0;
    {
        QObject context;
        Check_Version_Async(&client, Site_Of(server), &context, [&](bool) { ++calls; });
        // Gives the request time to get under way, so that the context is destroyed in the middle
        // of it and not before it starts.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Waits for twice the client's limit: a callback set off by the timeout would fall within this
    // time and be counted.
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
    // Zeroed hints leave the address family open, so IPv6 results are listed too. They matter here
    // because the test server listens on IPv4 only.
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
    // Freed before the skip below, which leaves the function.
    freeaddrinfo(list);
    if (!loopback_v4_only)
        GTEST_SKIP() << "localhost stands for more than 127.0.0.0/8 here";

    TTcp_Http_Client client(Test_Timeout_Ms);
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
    // One connection for the blocking check and one for the asynchronous check.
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

TEST(Http_Response_Reader, Bodies_By_Length_Chunks_Or_End_Of_Connection)
{
    using S = THttp_Response_Reader::TState;
    // Without a length the body ends when the peer closes, so the same bytes give Done or More
    // depending on Closed. With a length of 5, "VER. 1.001" is cut to "VER. " and the rest is
    // ignored. Chunks of 5 and 5 bytes join to the full text, and the ";x=1" after a chunk size is
    // skipped. Two lengths that disagree are a failure, not a choice between them.
    const struct {
        const char* What;
        QByteArray Raw;
        bool Closed; // the peer closes after the bytes
        S State;
        QByteArray Body;
    } cases[] = {
        {"length", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nVER. 1.001", false, S::Done, "VER. "},
        {"length zero", "HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n", false, S::Done, ""},
        {"to the end", "HTTP/1.0 200 OK\r\n\r\nVER. 1.001", true, S::Done, "VER. 1.001"},
        {"to the end, still open", "HTTP/1.0 200 OK\r\n\r\nVER. 1.001", false, S::More, "VER. 1.001"},
        {"bare LF", "HTTP/1.0 200 OK\nServer: x\n\nVER. 1.001", true, S::Done, "VER. 1.001"},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nVER. \r\n5;x=1\r\n1.001\r\n0\r\n\r\n",
         false, S::Done, "VER. 1.001"},
        {"chunked, cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nVER. \r\n", true,
         S::Failed, "VER. "},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, S::Failed,
         ""},
        {"two lengths", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false,
         S::Failed, ""},
        {"bad length", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\nab", false, S::Failed, ""},
        {"headers only", "HTTP/1.0 200 OK\r\n", true, S::Failed, ""},
        {"status 199", "HTTP/1.0 199 Odd\r\n\r\n", true, S::Failed, ""},
        {"not http", "SSH-2.0-x\r\n\r\n", true, S::Failed, ""},
    };
    for (const auto& c : cases) {
        // Fed one byte at a time, as the slowest network would deliver it.
        THttp_Response_Reader reader(64 * 1024);
        for (const char b : c.Raw)
            reader.Feed(QByteArray(1, b));
        // Stands for the peer closing. Only this call can complete a body without a length, or
        // turn unfinished chunks into a failure.
        if (c.Closed)
            reader.Finish();
        EXPECT_EQ(reader.State(), c.State) << c.What;
        // The body is compared only where the answer did not fail, so the Body given for a Failed
        // case is not checked.
        if (c.State != S::Failed) {
            EXPECT_EQ(reader.Body(), c.Body) << c.What;
        }
    }
}

TEST(Http_Request, Only_Plain_Http_Addresses_Make_A_Request)
{
    // The blank becomes %20 and "é" its two UTF-8 bytes, %C3%A9, while "?", "=" and "&" keep their
    // meaning and stay. The address names no port, so Host has none.
    EXPECT_EQ(Http_Request_Bytes(QStringLiteral("http://example.test/a b?x=1&y=é")),
              "GET /a%20b?x=1&y=%C3%A9 HTTP/1.0\r\nHost: example.test\r\n"
              "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
              "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");
    // Another scheme, no scheme, no host and no text at all: each gives empty bytes, which is how
    // the builder says that there is nothing to send.
    for (const char* url :
         {"https://example.test/", "ftp://example.test/", "example.test/x", "http:///x", ""})
        EXPECT_TRUE(Http_Request_Bytes(QString::fromLatin1(url)).isEmpty()) << url;
}
