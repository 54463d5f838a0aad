// The last-sent pair: kept by the update run once the updater has started with the
// banks, never through a link, and compared with the banks of the next update.
#include "common/file_access.h"
#include "lang/lang_strings.h"
#include "support/test_support.h"
#include "update/sent_banks.h"
#include "update/update_run.h"
#include "update_fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

TBank_Pair Fixture_Pair(const char* name)
{
    const QString base = Test_Data(QStringLiteral("banks/")) + QLatin1String(name);
    return {Read_File_Bytes(base + QStringLiteral("_bank1.bin")),
            Read_File_Bytes(base + QStringLiteral("_bank2.bin")),
            {}};
}

// Keeps only the permission bits, without the file type. If stat fails, the zeroed struct gives
// mode 0 besides the failed expectation.
mode_t Mode(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

// Builds a throwaway application folder with one project, so that both the plain functions and a
// whole Run_Update find the layout they expect. The project starts without banks in bin/ and
// without a kept pair.
class Sent_Banks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Project = Dir.path() + QStringLiteral("/PROJECTS/Demo");
        ASSERT_TRUE(QDir().mkpath(Project + QStringLiteral("/bin")));
        // What the run looks for before it starts: the firmware image and a native updater.
        Write_File_Bytes(Dir.path() + QStringLiteral("/MASTER/Sim52018.sim"), "image");
        Write_File_Bytes(Dir.path() + QStringLiteral("/Ethernet_Update.exe"), "#!/bin/sh\n");
    }
    QString Sent(const char* file) const { return Last_Sent_Dir(Project) + u'/' + QLatin1String(file); }
    void Write_Bin(const TBank_Pair& pair) const
    {
        Write_File_Bytes(Project + QStringLiteral("/bin/bank1.bin"), pair.Bank1);
        Write_File_Bytes(Project + QStringLiteral("/bin/bank2.bin"), pair.Bank2);
    }

    QTemporaryDir Dir;
    QString Project;
};

TEST_F(Sent_Banks, Kept_Pair_Is_Compared_With_The_Next_Banks)
{
    const TBank_Pair full = Fixture_Pair("full");
    // Before the first save there is nothing to compare with, which is a result of its own and not
    // an error.
    EXPECT_EQ(Compare_With_Last_Sent(Project, full).Kind, TLast_Sent_Comparison::TKind::Never_Sent);

    // Keep_Last_Sent_Pair returns the error text; an empty string means the pair was kept.
    ASSERT_EQ(Keep_Last_Sent_Pair(Project, full), QString());
    EXPECT_EQ(Read_File_Bytes(Sent("bank1.bin")), full.Bank1);
    EXPECT_EQ(Read_File_Bytes(Sent("bank2.bin")), full.Bank2);
    // The second bank carries the key and the passwords.
    EXPECT_EQ(Mode(Sent("bank2.bin")), 0600u);

    const TLast_Sent_Comparison same = Compare_With_Last_Sent(Project, full);
    EXPECT_EQ(same.Kind, TLast_Sent_Comparison::TKind::Compared) << same.Error.toStdString();
    EXPECT_TRUE(same.Changes.empty());
    // A different pair shows that Compared with no changes above came from equal contents and not
    // from a comparison that finds nothing.
    const TLast_Sent_Comparison other = Compare_With_Last_Sent(Project, Fixture_Pair("fallbacks"));
    EXPECT_EQ(other.Kind, TLast_Sent_Comparison::TKind::Compared) << other.Error.toStdString();
    EXPECT_FALSE(other.Changes.empty());

    // The update step's banks in bin/ against the kept pair.
    Write_Bin(full);
    const TLast_Sent_Comparison from_bin = Compare_Banks_With_Last_Sent(Project);
    EXPECT_EQ(from_bin.Kind, TLast_Sent_Comparison::TKind::Compared) << from_bin.Error.toStdString();
    EXPECT_TRUE(from_bin.Changes.empty());
}

// Once something has been kept, a pair that cannot be used must give Failed with the name of the
// file. Treating it as Never_Sent or as equal would hide the damage from the user.
TEST_F(Sent_Banks, A_Damaged_Or_Half_Kept_Pair_Fails_The_Comparison)
{
    const TBank_Pair full = Fixture_Pair("full");
    Write_Bin(full);
    ASSERT_EQ(Keep_Last_Sent_Pair(Project, full), QString());
    // Cut to its first 1100 bytes: the file can still be read, but it is no longer a complete
    // bank.
    Write_File_Bytes(Sent("bank2.bin"), full.Bank2.left(1100));
    TLast_Sent_Comparison c = Compare_Banks_With_Last_Sent(Project);
    EXPECT_EQ(c.Kind, TLast_Sent_Comparison::TKind::Failed);
    EXPECT_TRUE(c.Error.contains(QDir::toNativeSeparators(Sent("bank2.bin")) + QStringLiteral(": damaged")))
        << c.Error.toStdString();

    QFile::remove(Sent("bank2.bin"));
    c = Compare_Banks_With_Last_Sent(Project);
    EXPECT_EQ(c.Kind, TLast_Sent_Comparison::TKind::Failed);
    EXPECT_TRUE(c.Error.contains(QStringLiteral("bank2.bin"))) << c.Error.toStdString();
}

TEST_F(Sent_Banks, Never_Written_Through_A_Link)
{
    const TBank_Pair full = Fixture_Pair("full");
    const QString elsewhere = Dir.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));

    // The folder itself a link.
    ASSERT_TRUE(QFile::link(elsewhere, Last_Sent_Dir(Project)));
    EXPECT_TRUE(Keep_Last_Sent_Pair(Project, full).contains(QStringLiteral("symbolic link")));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // Removes only the link; the folder it points to stays for the second half of the test.
    ASSERT_TRUE(QFile::remove(Last_Sent_Dir(Project)));

    // One of the banks a link, also one that points nowhere yet.
    ASSERT_TRUE(QDir().mkpath(Last_Sent_Dir(Project)));
    const QString target = elsewhere + QStringLiteral("/stolen.bin");
    // The target does not exist yet, so an existence check that follows links would report nothing
    // there, while a plain write would create the file in the other folder.
    ASSERT_TRUE(QFile::link(target, Sent("bank2.bin")));
    EXPECT_TRUE(Keep_Last_Sent_Pair(Project, full).contains(QStringLiteral("symbolic link")));
    EXPECT_FALSE(QFileInfo::exists(target));
    // The first bank is no link, yet it must not be written either: a refusal covers the pair as a
    // whole.
    EXPECT_FALSE(QFileInfo::exists(Sent("bank1.bin")));
}

TEST_F(Sent_Banks, A_Failed_Save_Leaves_No_Half_Pair)
{
    const TBank_Pair full = Fixture_Pair("full");
    // An older pair is kept first, so a complete set is in place when the new save fails halfway.
    // What remains must not be the new second bank, nor the old one, since either would be
    // compared as if it had been sent with a matching first bank.
    ASSERT_EQ(Keep_Last_Sent_Pair(Project, Fixture_Pair("fallbacks")), QString());
    // The second bank is written first; the first then cannot replace a folder.
    ASSERT_TRUE(QFile::remove(Sent("bank1.bin")));
    ASSERT_TRUE(QDir().mkpath(Sent("bank1.bin")));
    EXPECT_NE(Keep_Last_Sent_Pair(Project, full), QString());
    EXPECT_FALSE(QFileInfo::exists(Sent("bank2.bin")));
}

// A starter that lets the test act while the updater "runs".
class TActing_Starter : public TProgram_Starter {
public:
    // Runs the callback before it returns, so from the caller's view the callback happens during
    // the updater's run. It is called even when Starts is false, and it is checked first because
    // calling an empty std::function throws.
    TProgram_Run Start_Program(const QString&, const QString&, int) override
    {
        ++Calls;
        if (While_Running)
            While_Running();
        TProgram_Run run;
        run.Started = Starts;
        if (!Starts)
            run.Error = QStringLiteral("not started");
        return run;
    }
    std::function<void()> While_Running;
    bool Starts = true;
    int Calls = 0;
};

struct TKeep_Case {
    const char* Title;
    int Option;
    bool Starts;
    bool Kept;
};

// Takes the parameter from WithParamInterface because Sent_Banks already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class Sent_Banks_Run : public Sent_Banks, public ::testing::WithParamInterface<TKeep_Case> {};

TEST_P(Sent_Banks_Run, The_Pair_The_Updater_Started_With_Is_Kept)
{
    const TKeep_Case& c = GetParam();
    const TBank_Pair given = Fixture_Pair("full");
    Write_Bin(given);
    TUpdate_Request request;
    request.Device_Address = QStringLiteral("127.0.0.1");
    request.Update_Option = c.Option;
    request.App_Dir = Dir.path();
    request.Project_Dir = Project;
    TActing_Starter starter;
    starter.Starts = c.Starts;
    starter.While_Running = [&] {
        // Kept only once the updater has started; what it was given, not what lies in
        // bin/ afterwards.
        EXPECT_FALSE(QFileInfo::exists(Sent("bank1.bin")));
        // Stands for a project that is rebuilt while the updater works. The pair kept later must
        // still equal the given one, so the run has to hold the banks it read beforehand and may
        // not copy them from bin/ after the start.
        Write_File_Bytes(Project + QStringLiteral("/bin/bank1.bin"), Fixture_Pair("fallbacks").Bank1);
    };
    TFake_Clock clock;
    TFake_Echo_Client client(clock, [](int, qint64) { return Answered(); });
    TPing_Check check(client, clock);

    const TUpdate_Outcome outcome = Run_Update(request, check, &starter);
    EXPECT_EQ(starter.Calls, 1);
    // Stays empty in the cases without a kept pair as well: having nothing to keep is not an
    // error.
    EXPECT_EQ(outcome.Sent_Error, QString());
    EXPECT_EQ(QFileInfo::exists(Sent("bank1.bin")), c.Kept);
    EXPECT_EQ(QFileInfo::exists(Sent("bank2.bin")), c.Kept);
    if (c.Kept) {
        EXPECT_EQ(Read_File_Bytes(Sent("bank1.bin")), given.Bank1);
        EXPECT_EQ(Read_File_Bytes(Sent("bank2.bin")), given.Bank2);
    }
}

// Keeping needs both conditions, an option that hands banks to the updater and a start that
// succeeded. The last two cases each take one of them away.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sent_Banks_Run,
    ::testing::Values(TKeep_Case{"firmware_and_configuration", Firmware_And_Configuration, true, true},
                      TKeep_Case{"configuration", Configuration_Only, true, true},
                      // The updater is given no bank.
                      TKeep_Case{"firmware", Firmware_Only, true, false},
                      TKeep_Case{"updater_not_started", Configuration_Only, false, false}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST_F(Sent_Banks, A_Pair_That_Cannot_Be_Kept_Is_Told_And_The_Run_Goes_On)
{
    Write_Bin(Fixture_Pair("full"));
    // The link leads to an existing, writable folder, so a save that followed it would succeed;
    // the failure can only come from the refusal of links.
    ASSERT_TRUE(QFile::link(Dir.path(), Last_Sent_Dir(Project)));
    TUpdate_Request request;
    request.Device_Address = QStringLiteral("127.0.0.1");
    request.App_Dir = Dir.path();
    request.Project_Dir = Project;
    TActing_Starter starter;
    TFake_Clock clock;
    TFake_Echo_Client client(clock, [](int, qint64) { return Answered(); });
    TPing_Check check(client, clock);
    const TUpdate_Outcome outcome = Run_Update(request, check, &starter);
    // The two results are separate: End still reports that the updater ran, while Sent_Error
    // carries the reason the pair was not kept. A failed save must not make a finished update look
    // as if it had not taken place.
    EXPECT_EQ(outcome.End, TUpdate_End::Updater_Ran);
    EXPECT_TRUE(outcome.Sent_Error.contains(QStringLiteral("symbolic link")))
        << outcome.Sent_Error.toStdString();
}

// While the updater runs, bin/ is held: a compile from another shell waits for the end
// of the run, and the updater is handed only the pair this update compiled.
TEST_F(Sent_Banks, The_Updater_Runs_With_The_Compiled_Pair_Held)
{
    const TBank_Pair full = Fixture_Pair("full");
    const TBank_Pair fallbacks = Fixture_Pair("fallbacks");
    const QString bin = Project + QStringLiteral("/bin");
    struct TCase {
        const char* Title;
        std::optional<TBank_Pair> Compiled;
        bool Started;
    };
    for (const TCase& c :
         {TCase{"nothing_compiled_here", std::nullopt, true}, TCase{"the_compiled_pair", full, true},
          TCase{"replaced_since_it_was_compiled", fallbacks, false}}) {
        SCOPED_TRACE(c.Title);
        Write_Bin(full);
        QDir(Last_Sent_Dir(Project)).removeRecursively();
        TUpdate_Request request;
        request.Device_Address = QStringLiteral("127.0.0.1");
        request.Update_Option = Configuration_Only;
        request.App_Dir = Dir.path();
        request.Project_Dir = Project;
        request.Compiled = c.Compiled;
        TActing_Starter starter;
        QString writer_error;
        starter.While_Running = [&] {
            const TFolder_Lock writer(bin, 50);
            writer_error = writer.Error();
        };
        TFake_Clock clock;
        TFake_Echo_Client client(clock, [](int, qint64) { return Answered(); });
        TPing_Check check(client, clock);
        const TUpdate_Outcome outcome = Run_Update(request, check, &starter);
        EXPECT_EQ(starter.Calls, c.Started ? 1 : 0);
        if (c.Started) {
            EXPECT_EQ(outcome.End, TUpdate_End::Updater_Ran);
            EXPECT_TRUE(writer_error.contains(QStringLiteral("configuration in use")))
                << writer_error.toStdString();
            EXPECT_EQ(Read_File_Bytes(Sent("bank2.bin")), full.Bank2);
        } else {
            EXPECT_EQ(outcome.End, TUpdate_End::Banks_Unusable);
            EXPECT_EQ(
                Outcome_Message(outcome, TLang_Strings()),
                QDir::toNativeSeparators(bin)
                    + QStringLiteral(": the banks were replaced by another save after this update compiled "
                                     "them; not sent"));
            EXPECT_FALSE(QFileInfo::exists(Sent("bank1.bin")));
        }
        // Once the run has ended the folder is free again.
        EXPECT_TRUE(TFolder_Lock(bin, 50).Held());
    }
}

// A link to nothing in place of a kept bank (or of bin/sent) is no "never sent": it is
// named, so that the user finds what broke the pair.
TEST_F(Sent_Banks, A_Dangling_Link_In_The_Kept_Pair_Is_Named)
{
    const TBank_Pair full = Fixture_Pair("full");
    for (const char* broken : {"bank1.bin", "bank2.bin", ""}) {
        SCOPED_TRACE(broken);
        QDir(Last_Sent_Dir(Project)).removeRecursively();
        QString link = Last_Sent_Dir(Project);
        if (*broken) {
            ASSERT_EQ(Keep_Last_Sent_Pair(Project, full), QString());
            link = Sent(broken);
            QFile::remove(link);
        }
        ASSERT_TRUE(QFile::link(Dir.path() + QStringLiteral("/gone"), link));
        const TLast_Sent_Comparison comparison = Compare_With_Last_Sent(Project, full);
        EXPECT_EQ(comparison.Kind, TLast_Sent_Comparison::TKind::Failed);
        EXPECT_TRUE(comparison.Error.startsWith(QDir::toNativeSeparators(link)
                                                + QStringLiteral(": a symbolic link to nothing")))
            << comparison.Error.toStdString();
        Write_Bin(full);
        EXPECT_EQ(Compare_Banks_With_Last_Sent(Project).Kind, TLast_Sent_Comparison::TKind::Failed);
        QFile::remove(link);
    }
}

} // namespace
