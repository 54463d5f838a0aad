// The system's echo client. Traffic goes only to 127.0.0.1 or to addresses inside
// network namespaces that the tests create (and remove) themselves.

#include "session/app_state.h"
#include "support/test_support.h"
#include "update/boot_dialog.h"
#include "update/echo_client.h"
#include "update/ping_check.h"
#include "update_fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

TEST(Device_Address, Only_Four_Decimal_Numbers_Are_Accepted)
{
    struct TCase {
        const char* Text;
        std::optional<uint32_t> Expected;
    };
    const TCase cases[] = {
        {"192.168.2.205", 0xC0A802CD},
        {"127.0.0.1", 0x7F000001},
        {"10.231.0.02", 0x0AE70002}, // leading zeros stay decimal
        {"255.255.255.255", 0xFFFFFFFF},
        {"0.0.0.0", std::nullopt}, // the system would answer for itself
        {"0.1.2.3", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.", std::nullopt},
        {"1..3.4", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"0x7f.0.0.1", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {"1.2.3.0004", std::nullopt},
        {"localhost", std::nullopt},
        {"-c.1.2.3", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Parse_Device_Address(QString::fromLatin1(c.Text)), c.Expected);
    }
    // Kept out of the table because Latin-1 cannot hold this character. Unicode counts it as a
    // decimal digit, so a parser that asks only for "a digit" would let it through.
    EXPECT_EQ(Parse_Device_Address(QStringLiteral("1.2.3.٤")), std::nullopt) << "Arabic-Indic digit";
}

// The parser, the canonical text and the client's stored host have to agree, or the same typed
// text could reach different devices depending on the way of sending.
TEST(Device_Address, Every_Way_Of_Sending_Gets_The_Form_Without_Leading_Zeros)
{
    struct TCase {
        const char* Typed;
        const char* Canonical; // nullptr: no address
    };
    const TCase cases[] = {
        {"10.9.0.010", "10.9.0.10"}, // the ping program would take 010 as octal 8
        {"10.9.0.09", "10.9.0.9"},   // ... and 09 as a host name
        {"010.000.00.1", "10.0.0.1"}, {"192.168.2.205", "192.168.2.205"},
        {"10.9.0.256", nullptr},      {"10.9.0.1 ", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        const QString typed = QString::fromLatin1(c.Typed);
        TSystem_Echo_Client client;
        EXPECT_EQ(client.Set_Host(typed), c.Canonical != nullptr);
        if (c.Canonical) {
            EXPECT_EQ(Canonical_Device_Address(typed), QString::fromLatin1(c.Canonical));
            EXPECT_EQ(client.Host(), QString::fromLatin1(c.Canonical));
        } else {
            EXPECT_EQ(Canonical_Device_Address(typed), std::nullopt);
        }
    }
}

bool Is_Root()
{
    return ::geteuid() == 0;
}

// The kernel separates the two numbers with a tab and ends the line with a newline; simplified()
// makes that "0 100" for the skip message. An unreadable file gives an empty string.
QString Ping_Group_Range()
{
    QFile f(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).simplified() : QString();
}

TEST(Real_Echo, Loopback_Is_Answered)
{
    TSystem_Echo_Client client;
    ASSERT_TRUE(client.Set_Host(QStringLiteral("127.0.0.1")));
    const TEcho_Result result = client.Echo();
    // Last_Method is empty when no way of sending was open to this user, which is a property of
    // the machine and only skips the test. Once a way was found, a failed echo is a real failure.
    if (!result.Ok && !client.Last_Method())
        GTEST_SKIP() << "this user may send no echo at all: " << result.Error.toStdString();
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_GT(result.Bytes, 0);
    ASSERT_TRUE(client.Last_Method());
    std::cout << "uid " << ::geteuid() << ": echo sent through "
              << Echo_Method_Name(*client.Last_Method()).toStdString() << "\n";

    TSystem_Clock clock;
    TPing_Check check(client, clock);
    EXPECT_TRUE(check.Send_Ping(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(check.ping_res, 1);
}

class Echo_Methods : public ::testing::TestWithParam<TEcho_Method> {};

TEST_P(Echo_Methods, Answer_From_Loopback)
{
    TSystem_Echo_Client client;
    // Pins the client to one method, so that an answer obtained through another one cannot hide a
    // failure of the method under test.
    client.Force_Method(GetParam());
    ASSERT_TRUE(client.Set_Host(QStringLiteral("127.0.0.1")));
    const TEcho_Result result = client.Echo();
    if (!client.Last_Method())
        GTEST_SKIP() << Echo_Method_Name(GetParam()).toStdString() << " not open to uid " << ::geteuid()
                     << " (ping_group_range " << Ping_Group_Range().toStdString() << ")";
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_GT(result.Bytes, 0);
}

INSTANTIATE_TEST_SUITE_P(All, Echo_Methods,
                         ::testing::Values(TEcho_Method::Datagram_Socket, TEcho_Method::Raw_Socket,
                                           TEcho_Method::Ping_Program),
                         [](const ::testing::TestParamInfo<TEcho_Method>& info) {
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so the spaces of the method name are replaced.
                             return Echo_Method_Name(info.param).replace(u' ', u'_').toStdString();
                         });

// Starts this same test program again as user and group 65534 and runs only the loopback tests in
// it. Root may open raw sockets, so a run as root alone says nothing about the ways left to an
// ordinary user. The filter leaves this test out, so the child does not start another child.
TEST(Real_Echo, Ordinary_User_Reaches_Loopback)
{
    if (!Is_Root())
        GTEST_SKIP() << "needs root to run the probe as the user nobody";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv is not installed";
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // Supplementary groups are cleared because the kernel checks them too against
    // ping_group_range; a group left over from root could open the datagram socket for the probe.
    probe.start(setpriv,
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral("--inh-caps=-all"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=Real_Echo.Loopback_Is_Answered:All/Echo_Methods.*")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    std::cout << output.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << "an ordinary user's echo failed";
    // Skipped tests also end with exit code 0, so the exit code alone would accept a run in which
    // no echo was sent. The OK line is printed only for a test that ran and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[       OK ] Real_Echo.Loopback_Is_Answered")))
        << "no way of sending an echo is open to an ordinary user";
}

// A pair of network namespaces joined by a veth link: "near" 10.231.0.1 and "far"
// 10.231.0.2 (a /30 only between them). Removed again in every case.
class TNamespace_Pair {
public:
    TNamespace_Pair()
    {
        const QString tag = QString::number(::getpid());
        Near = QStringLiteral("tessara-near-") + tag;
        Far = QStringLiteral("tessara-far-") + tag;
        // Linux limits interface names to 15 characters; three letters and at most eight digits of
        // the process id give 11. The id keeps test programs running side by side from using the
        // same names.
        const QString near_link = QStringLiteral("tsn") + tag.right(8);
        const QString far_link = QStringLiteral("tsf") + tag.right(8);
        // The chain stops at the first command that fails, which leaves its message in Last_Error.
        // Each flag is set only after its own namespace was added: if adding Far fails, Near_Made
        // is true and Far_Made false, and the destructor deletes just the near one.
        Ok = Ip({"netns", "add", Near}) && (Near_Made = true) && Ip({"netns", "add", Far})
             && (Far_Made = true)
             && Ip({"link", "add", near_link, "netns", Near, "type", "veth", "peer", "name", far_link,
                    "netns", Far})
             && Ip({"-n", Near, "addr", "add", "10.231.0.1/30", "dev", near_link})
             && Ip({"-n", Far, "addr", "add", "10.231.0.2/30", "dev", far_link})
             && Ip({"-n", Near, "link", "set", near_link, "up"})
             && Ip({"-n", Far, "link", "set", far_link, "up"}) && Ip({"-n", Near, "link", "set", "lo", "up"})
             && Ip({"-n", Far, "link", "set", "lo", "up"});
    }
    ~TNamespace_Pair()
    {
        // Has to come first: a namespace lives on as long as a thread is inside it, even after its
        // name is deleted.
        Leave();
        if (Near_Made)
            Ip({"netns", "del", Near});
        if (Far_Made)
            Ip({"netns", "del", Far});
    }

    // The net settings used here belong to a single network namespace, so the host's own values
    // stay as they are.
    bool Sysctl(const QString& ns, const QString& setting)
    {
        return Ip({"netns", "exec", ns, "sysctl", "-q", "-w", setting});
    }

    // Moves this thread (and the programs it starts) into the near namespace.
    bool Enter_Near()
    {
        // Opened before the switch, because afterwards the same path would name the near namespace
        // and there would be no way back. For the same reason Enter_Near may be called only once
        // before Leave.
        Saved = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int fd = ::open(("/run/netns/" + Near.toStdString()).c_str(), O_RDONLY | O_CLOEXEC);
        const bool entered = Saved >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            ::close(fd);
        return entered;
    }
    void Leave()
    {
        // Makes a second call, or one without Enter_Near, do nothing; the destructor relies on
        // this.
        if (Saved < 0)
            return;
        if (::setns(Saved, CLONE_NEWNET) != 0)
            std::abort(); // never go on in the wrong namespace
        ::close(Saved);
        Saved = -1;
    }

    bool Ok = false;
    QString Near;
    QString Far;
    QString Last_Error;

private:
    bool Ip(const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("ip"), args);
        // A program that cannot be started, takes longer than 10 seconds, crashes or returns an
        // error code counts as failed. Through "netns exec" the exit code is that of the inner
        // program, so Sysctl sees its failures as well.
        const bool done =
            p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!done)
            Last_Error =
                QStringLiteral("ip %1: %2").arg(args.join(u' '), QString::fromLocal8Bit(p.readAll()));
        return done;
    }

    bool Near_Made = false;
    bool Far_Made = false;
    int Saved = -1;
};

// A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies may use Pair
// without checking it. TearDown still runs and then finds Pair empty or only partly set up.
class Namespaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Is_Root())
            GTEST_SKIP() << "needs root to create network namespaces";
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
            GTEST_SKIP() << "the ip program (iproute2) is not installed";
        Pair = std::make_unique<TNamespace_Pair>();
        ASSERT_TRUE(Pair->Ok) << Pair->Last_Error.toStdString();
    }
    void TearDown() override { Pair.reset(); }

    std::unique_ptr<TNamespace_Pair> Pair;
};

TEST_F(Namespaces, Datagram_Socket_Works_Where_The_Group_Range_Allows_It)
{
    // The range covers group 0 too, so root's own group may open the datagram socket. A new
    // namespace starts with "1 0", an empty range that allows nobody.
    ASSERT_TRUE(Pair->Sysctl(Pair->Near, QStringLiteral("net.ipv4.ping_group_range=0 2147483647")));
    ASSERT_TRUE(Pair->Enter_Near());
    TSystem_Echo_Client client;
    client.Force_Method(TEcho_Method::Datagram_Socket);
    for (const char* address : {"127.0.0.1", "10.231.0.2"}) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(client.Set_Host(QString::fromLatin1(address)));
        const TEcho_Result result = client.Echo();
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        EXPECT_GT(result.Bytes, 0);
        EXPECT_EQ(client.Last_Method(), TEcho_Method::Datagram_Socket);
    }
}

TEST_F(Namespaces, Silent_Device_Is_Not_Found)
{
    ASSERT_TRUE(Pair->Enter_Near());
    TSystem_Echo_Client client;
    TSystem_Clock clock;
    {
        // The link works: the far side answers until it is told to ignore echoes.
        TPing_Check check(client, clock);
        ASSERT_TRUE(check.Send_Ping(QStringLiteral("10.231.0.2"))) << check.Error.toStdString();
    }
    ASSERT_TRUE(Pair->Sysctl(Pair->Far, QStringLiteral("net.ipv4.icmp_echo_ignore_all=1")));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TApp_State app;
    app.Set_App_Dir(dir.path());
    app.Project_Dir = app.Projects_Dir + QStringLiteral("/Demo");
    ASSERT_TRUE(QDir().mkpath(app.Project_Dir));
    // The updater's files are there: only the device is missing.
    Write_File_Bytes(dir.path() + QStringLiteral("/Ethernet_Update.exe"), "#!/bin/sh\n");
    Write_File_Bytes(dir.path() + QStringLiteral("/MASTER/Sim52018.sim"), "image");
    TFake_Messages messages;
    TFake_Program_Starter starter;
    app.Messages = &messages;
    app.Program_Starter = &starter;
    app.Settings.Device_Address = QStringLiteral("10.231.0.2");
    TFBoot dialog(app, nullptr, &client, &clock);
    dialog.show();
    app.Settings.Device_Address = QStringLiteral("127.0.0.1");
    dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->click();

    EXPECT_EQ(messages.Warnings, QStringList{"Device Not Found!"});
    EXPECT_TRUE(messages.Errors.isEmpty());
    EXPECT_EQ(dialog.ping_res(), 2);
    EXPECT_EQ(app.Settings.Device_Address, QStringLiteral("127.0.0.1")) << "nothing remembered";
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/Ethernet_Update.xml")));
    EXPECT_TRUE(starter.Calls.empty());
}

} // namespace
