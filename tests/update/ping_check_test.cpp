/*
 * Checks how Send_Ping turns a series of echoes into a verdict, a ping_res value and a running
 * time. In the table-driven test a scripted echo client and the check share one fake clock, so the
 * time spent can be bounded whatever the speed of the machine. Two more tests cover addresses that
 * are refused before any echo goes out, and the pauses between echoes, which need the real clock
 * because they have to run the Qt event loop.
 */
#include "update/ping_check.h"
#include "update_fakes.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TPing_Case {
    const char* Name;
    TFake_Echo_Client::TScript Device;
    bool Expected;
    int Expected_Ping_Res;
    int Expected_Echoes;   // -1: not checked
    qint64 Min_Elapsed_Ms; // bounds of the time the check took
    qint64 Max_Elapsed_Ms;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TPing_Case; without it a failing case is printed as raw bytes.
void PrintTo(const TPing_Case& c, std::ostream* os)
{
    *os << c.Name;
}

class Send_Ping_Rules : public ::testing::TestWithParam<TPing_Case> {};

TEST_P(Send_Ping_Rules, Follow_The_Device)
{
    const TPing_Case& c = GetParam();
    TFake_Clock clock;
    TFake_Echo_Client client(clock, c.Device);
    TPing_Check check(client, clock);
    const qint64 start = clock.Now;

    EXPECT_EQ(check.Send_Ping(QStringLiteral("10.231.0.2")), c.Expected);
    EXPECT_EQ(check.ping_res, c.Expected_Ping_Res);
    if (c.Expected_Echoes >= 0) {
        EXPECT_EQ(client.Echoes, c.Expected_Echoes);
    }
    EXPECT_GE(clock.Now - start, c.Min_Elapsed_Ms);
    EXPECT_LE(clock.Now - start, c.Max_Elapsed_Ms);
    // One entry means the address was handed over once for the whole series, not again before each
    // echo.
    EXPECT_EQ(client.Hosts, QStringList{QStringLiteral("10.231.0.2")});
}

// Silent echoes take their 400 ms plus a 10 ms pause: the thirteenth begins at 4920 ms,
// the last start within the 5000 ms limit.
INSTANTIATE_TEST_SUITE_P(
    Devices, Send_Ping_Rules,
    ::testing::Values(
        TPing_Case{"every_echo_answered", [](int, qint64) { return Answered(); }, true, 1, 2, 0, 100},
        TPing_Case{"never_answers", [](int, qint64) { return Silent(); }, false, 2, 13, 5000, 5500},
        TPing_Case{"answers_first_then_silent",
                   [](int echo, qint64) { return echo == 0 ? Answered() : Silent(); }, false, 2, 14, 5000,
                   5500},
        TPing_Case{"answers_only_the_last_echo_before_the_limit",
                   [](int, qint64 since) {
                       // The thirteenth echo begins at 12 * 410 = 4920 ms and is answered 100 ms
                       // later, at 5020 ms. No time is left for a second answer, so an answered
                       // last echo is enough for ping_res 1.
                       return since >= 4900 ? TFake_Echo{true, 40, 100} : Silent();
                   },
                   true, 1, 13, 5000, 5500},
        TPing_Case{"two_answers_need_not_follow_each_other",
                   [](int echo, qint64) { return echo == 1 ? Silent() : Answered(); }, true, 1, 3, 400, 500},
        TPing_Case{"answered_then_silent_at_the_limit",
                   [](int, qint64 since) {
                       // The echo at 4920 ms is answered and one more still starts before 5000 ms.
                       // That one stays silent and decides the result: a single answer counts only
                       // if it is the last outcome.
                       return since < 4900 ? Silent() : (since < 4925 ? Answered() : Silent());
                   },
                   false, 2, -1, 5000, 5500},
        TPing_Case{"empty_replies_count_as_silence",
                   [](int, qint64) {
                       return TFake_Echo{true, 0, 1};
                   },
                   false, 2, -1, 5000, 5100},
        TPing_Case{"send_failure_ends_at_once",
                   [](int, qint64) {
                       // The 5 ms bound also rules out a 10 ms pause after the failed send.
                       return TFake_Echo{false, 0, 1};
                   },
                   false, 0, 1, 0, 5},
        TPing_Case{"send_failure_keeps_the_last_outcome",
                   [](int echo, qint64) {
                       return echo < 2 ? Silent() : TFake_Echo{false, 0, 1};
                   },
                   false, 2, 3, 800, 900}),
    [](const ::testing::TestParamInfo<TPing_Case>& info) { return std::string(info.param.Name); });

TEST(Send_Ping, Refused_Address_Sends_Nothing_And_Leaves_Ping_Res_0)
{
    for (const char* address :
         {"192.168.2.x", "256.1.1.1", "1.2.3", "...", "10.0.0.1.5", " 10.0.0.1", "localhost"}) {
        SCOPED_TRACE(address);
        TFake_Clock clock;
        TFake_Echo_Client client(clock, [](int, qint64) { return Answered(); });
        TPing_Check check(client, clock);
        check.ping_res = 1; // left over from an earlier check
        EXPECT_FALSE(check.Send_Ping(QString::fromLatin1(address)));
        EXPECT_EQ(check.ping_res, 0);
        EXPECT_EQ(client.Echoes, 0);
        EXPECT_FALSE(check.Error.isEmpty());
    }
}

TEST(Send_Ping, Pauses_Let_The_Interface_Handle_Its_Messages)
{
    // The real clock: a message posted before the check is handled during it, not after.
    TSystem_Clock clock;
    TFake_Clock fake_time;
    bool handled_during_check = false;
    bool check_over = false;
    TFake_Echo_Client client(fake_time, [](int, qint64) { return Answered(); });
    TPing_Check check(client, clock);
    // Due at once, but it can only fire while an event loop runs, and inside this test that is
    // during the pauses of the check.
    QTimer::singleShot(0, [&] { handled_during_check = !check_over; });
    EXPECT_TRUE(check.Send_Ping(QStringLiteral("127.0.0.1")));
    check_over = true;
    EXPECT_TRUE(handled_during_check);
}

} // namespace
