// Configuration folders made by someone else: links pointing out of the folder, a FIFO
// or a device in place of a file, a folder that cannot be searched. check, compile and
// resave each say what is wrong (or do their work where nothing is), never hang, and
// change no byte anywhere: not in the folder, not where its links point. The forms say
// the same when they open on such a file.
#include "cli/cli_process.h"

#include "common/value_helpers.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_files.h"
#include "params/par_gen.h"
#include "params/par_gen_form.h"
#include "session/app_state.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_known_cert_file.h"
#include "tables/tls_server_known_cert_form.h"

#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These names also serve as the start of expected messages: "ParGen.xml: is a device" is found at
// the end of whatever path a command prints before it.
const QString Par_Gen = QStringLiteral("ParGen.xml");
const QString Variables = QStringLiteral("IEC61850_Variables.xml");
const QString Certificates = QStringLiteral("TLS_Known_Cert.xml");

// Root of the test's tree: the configuration, and "outside" with what its links reach.
struct TTree {
    // The configuration and the outside files are siblings below Root, so one summary of Root
    // covers the folder and the targets of its links.
    QString Root;
    QString Config() const { return Root + QStringLiteral("/config"); }
    QString In_Config(const QString& name) const { return Config() + u'/' + name; }
    QString Outside(const QString& name) const { return Root + QStringLiteral("/outside/") + name; }
};

// Puts a link where a file may already be. The target need not exist, which the dangling and the
// looping cases rely on.
void Symlink(const QString& target, const QString& link)
{
    // symlink() fails if the name is taken, so the old entry goes first; that nothing was there to
    // remove is no error. QFile::remove deletes a link itself, not its target, and does not delete
    // a folder.
    QFile::remove(link);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << std::strerror(errno);
}

// Opening a FIFO for reading blocks until someone writes to it, and here nobody does: a command
// that simply opened the file would hang.
void Fifo_In_Place_Of(const QString& path)
{
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0) << std::strerror(errno);
}

// A configuration that passes every check, in the very bytes the program writes (so a
// resave rewrites it unchanged), with the banks its compile gives already in bin/.
void Make_Configuration(const TTree& tree)
{
    // Starts from a shared fixture that is only read; everything written goes below the tree's own
    // root.
    const QString fixture = Test_Data(QStringLiteral("compiler/full/"));
    // mkpath creates the missing parents too, so this line makes config as well as bin, and the
    // next one makes outside.
    ASSERT_TRUE(QDir().mkpath(tree.In_Config(QStringLiteral("bin"))));
    ASSERT_TRUE(QDir().mkpath(tree.Outside(QStringLiteral("folder"))));
    // Read and written again instead of copied: the fixture's bytes need not be those the
    // program's writer gives, and then a correct resave would look like a change.
    const TPar_Gen_Read par = Read_ParGen(fixture + Par_Gen);
    ASSERT_EQ(Write_ParGen(tree.In_Config(Par_Gen), par.Values), QString());
    ASSERT_EQ(Save_IEC61850_Variables(
                  tree.In_Config(Variables),
                  IEC61850_Form_Rows(Read_IEC61850_Variables(fixture + Variables, IEC61850_Table_Rows))),
              QString());
    ASSERT_EQ(Save_TLS_Known_Cert(tree.In_Config(Certificates),
                                  TLS_Known_Cert_Form_Rows(Read_TLS_Known_Cert(fixture + Certificates,
                                                                               TLS_Known_Cert_Table_Rows))),
              QString());
    // Compiled from the files just written, not from the fixture, so that compiling the same
    // folder again gives the same banks. This has to follow the three saves.
    const TCompiled_Banks banks = Compile_Configuration(
        {tree.In_Config(Par_Gen), tree.In_Config(Variables), tree.In_Config(Certificates)},
        Get_Decimal_Separator());
    ASSERT_TRUE(banks.Ok()) << banks.Error.toStdString();
    ASSERT_EQ(Save_Bank_Files(tree.In_Config(QStringLiteral("bin")), banks), QString());
    Write_File_Bytes(tree.Outside(QStringLiteral("notes.txt")), "the user's notes\n");
    // Mode 644 whatever the umask of the machine, so the file the bank links point at starts from
    // a known state.
    ASSERT_TRUE(QFile::setPermissions(tree.Outside(QStringLiteral("notes.txt")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

// A file moved out of the folder, with a link to it in its place: the same content,
// reached through the link.
void Link_Out(const TTree& tree, const QString& name)
{
    // The move comes before the link: Symlink() removes what is at its path and would otherwise
    // delete the only copy.
    ASSERT_TRUE(QFile::rename(tree.In_Config(name), tree.Outside(name)));
    Symlink(tree.Outside(name), tree.In_Config(name));
}

// What one command should do. The text is searched for in standard output and standard error
// together, so it does not say which of the two carries it.
struct TOutcome {
    int Code;
    QString Says; // what the output holds; empty: nothing in particular
};

// One way of spoiling a valid configuration, with the outcome for each of the three commands. They
// differ where it matters who writes what: a linked table file stops resave but not compile, a
// linked bank stops compile but not resave.
struct THostile_Case {
    const char* Name;
    // Called once the complete configuration exists, so it only has to make its one change.
    std::function<void(const TTree&)> Make;
    TOutcome Check;
    TOutcome Compile;
    TOutcome Resave;
    // Left empty where the form has no error to show; the form part of the test is then passed
    // over.
    QString Form_File; // the form that opens on this file says Check.Says
    // Such a case is skipped where permission bits do not bind the user running the test.
    bool Needs_Permission_Bits = false;
    bool Through_Folder_Link = false; // the commands are given a link to the configuration
};

void PrintTo(const THostile_Case& c, std::ostream* os)
{
    *os << c.Name;
}

// The system's own text for an error number, taken at run time, so the expectation follows the
// wording of the C library in use.
QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The table of cases. Where a file cannot be read, all three commands refuse with the same reason;
// where only writing is barred, just the command that writes there does.
std::vector<THostile_Case> Hostile_Cases()
{
    const TOutcome ok{0, {}};
    // Exit status 1 and "file: reason", for instance "bin/bank2.bin: is a symbolic link; not
    // written".
    const auto refused = [](const QString& file, const QString& reason) {
        return TOutcome{1, file + QStringLiteral(": ") + reason};
    };
    const QString fifo = QStringLiteral("is a FIFO (named pipe), not a regular file; not read");
    const QString link = QStringLiteral("is a symbolic link; not written");
    std::vector<THostile_Case> cases = {
        {"plain_configuration", [](const TTree&) {}, ok, ok, ok, {}},
        {"configuration_folder_is_a_link", [](const TTree&) {}, ok, ok, ok, {}, false, true},
        {"bank2_links_out_of_the_folder",
         [](const TTree& t) {
             // The target is an existing file with content, so a compile that wrote through the
             // link would overwrite the notes and show in the summary.
             Symlink(t.Outside(QStringLiteral("notes.txt")), t.In_Config(QStringLiteral("bin/bank2.bin")));
         },
         ok,
         refused(QStringLiteral("bin/bank2.bin"), link),
         ok,
         {}},
        {"bank1_links_out_of_the_folder",
         [](const TTree& t) {
             Symlink(t.Outside(QStringLiteral("notes.txt")), t.In_Config(QStringLiteral("bin/bank1.bin")));
         },
         ok,
         refused(QStringLiteral("bin/bank1.bin"), link),
         ok,
         {}},
        {"bin_links_out_of_the_folder",
         [](const TTree& t) {
             // The whole folder has to go first: Symlink() removes only files, and symlink() would
             // then fail on the existing bin.
             ASSERT_TRUE(QDir(t.In_Config(QStringLiteral("bin"))).removeRecursively());
             // The target folder is empty, so even one bank or temporary file created through the
             // link is a visible change.
             Symlink(t.Outside(QStringLiteral("folder")), t.In_Config(QStringLiteral("bin")));
         },
         ok,
         refused(QStringLiteral("config/bin"), link),
         ok,
         {}},
        // Reading through a link is fine; writing through it is not.
        {"table_file_links_out_of_the_folder",
         [](const TTree& t) { Link_Out(t, Variables); },
         ok,
         ok,
         refused(Variables, link),
         {}},
        {"parameter_file_links_out_of_the_folder",
         [](const TTree& t) { Link_Out(t, Par_Gen); },
         ok,
         ok,
         refused(Par_Gen, link),
         {}},
        {"fifo_for_parameters", [](const TTree& t) { Fifo_In_Place_Of(t.In_Config(Par_Gen)); },
         refused(Par_Gen, fifo), refused(Par_Gen, fifo), refused(Par_Gen, fifo), Par_Gen},
        {"fifo_for_variables", [](const TTree& t) { Fifo_In_Place_Of(t.In_Config(Variables)); },
         refused(Variables, fifo), refused(Variables, fifo), refused(Variables, fifo), Variables},
        {"fifo_for_certificates", [](const TTree& t) { Fifo_In_Place_Of(t.In_Config(Certificates)); },
         refused(Certificates, fifo), refused(Certificates, fifo), refused(Certificates, fifo), Certificates},
        {"parameters_link_to_dev_zero",
         [](const TTree& t) { Symlink(QStringLiteral("/dev/zero"), t.In_Config(Par_Gen)); },
         refused(Par_Gen, QStringLiteral("is a device")), refused(Par_Gen, QStringLiteral("is a device")),
         refused(Par_Gen, QStringLiteral("is a device")), Par_Gen},
        {"dangling_link_for_variables",
         [](const TTree& t) { Symlink(t.Outside(QStringLiteral("gone.xml")), t.In_Config(Variables)); },
         refused(Variables, QStringLiteral("a symbolic link to nothing")),
         refused(Variables, QStringLiteral("a symbolic link to nothing")),
         refused(Variables, QStringLiteral("a symbolic link to nothing")), Variables},
        {"looping_link_for_certificates",
         [](const TTree& t) {
             // Each link names the other, the first while its target does not exist yet. Following
             // them goes from the certificates file to loop and back without end, until the system
             // gives up with ELOOP.
             Symlink(t.Outside(QStringLiteral("loop")), t.In_Config(Certificates));
             Symlink(t.In_Config(Certificates), t.Outside(QStringLiteral("loop")));
         },
         refused(Certificates, Reason(ELOOP)), refused(Certificates, Reason(ELOOP)),
         refused(Certificates, Reason(ELOOP)), Certificates},
        {"parameters_far_too_large",
         [](const TTree& t) {
             QFile file(t.In_Config(Par_Gen));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // 32 * 1024 * 1024 is 33554432, the limit quoted in the message; one byte more is the
             // smallest size that is refused.
             ASSERT_TRUE(file.resize(32 * 1024 * 1024 + 1)); // sparse: no disk space taken
         },
         refused(Par_Gen, QStringLiteral("is 33554433 bytes, more than the 33554432 bytes")),
         refused(Par_Gen, QStringLiteral("is 33554433 bytes, more than the 33554432 bytes")),
         refused(Par_Gen, QStringLiteral("is 33554433 bytes, more than the 33554432 bytes")), Par_Gen},
        {"folder_without_search_permission",
         [](const TTree& t) { ASSERT_EQ(::chmod(QFile::encodeName(t.Config()).constData(), 0600), 0); },
         refused(Par_Gen, Reason(EACCES)), refused(Par_Gen, Reason(EACCES)), refused(Par_Gen, Reason(EACCES)),
         Par_Gen, true},
        {"unreadable_certificates",
         [](const TTree& t) {
             // Mode 0 takes the read right even from the owner, while the folder stays searchable:
             // the file is found but cannot be opened.
             ASSERT_EQ(::chmod(QFile::encodeName(t.In_Config(Certificates)).constData(), 0), 0);
         },
         refused(Certificates, Reason(EACCES)), refused(Certificates, Reason(EACCES)),
         refused(Certificates, Reason(EACCES)), Certificates, true},
    };
    return cases;
}

// Makes a tree of its own for each case, spoils it, and gives it back in a state that can be
// deleted.
class Hostile_Folder : public ::testing::TestWithParam<THostile_Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Tree.Root = Dir.path();
        // An ASSERT inside a helper returns from that helper only. This wrapper makes SetUp stop
        // as well, so the case is not applied to an incomplete configuration.
        ASSERT_NO_FATAL_FAILURE(Make_Configuration(Tree));
        ASSERT_NO_FATAL_FAILURE(GetParam().Make(Tree));
    }

    // GoogleTest calls this after a failed or skipped test too. Without the search bit on config,
    // its entries could not be removed and the temporary folder would stay behind.
    void TearDown() override
    {
        // Let QTemporaryDir remove what the case locked away.
        ::chmod(QFile::encodeName(Tree.Config()).constData(), 0700);
    }

    // Opens the form of the file on the configuration and closes it without OK.
    QStringList Form_Errors(const QString& file)
    {
        // Declared before the application state and the window, and so destroyed after them: both
        // can still reach the recorder while they close.
        TFake_Messages messages;
        TApp_State app;
        app.Messages = &messages;
        app.Project_Dir = Tree.Config();
        // Comes after Project_Dir, as in the other form tests, and before the form is made.
        app.Set_Files();
        std::unique_ptr<QDialog> window;
        if (file == Par_Gen)
            window = std::make_unique<TFParGen>(app);
        else if (file == Variables)
            window = std::make_unique<TFIEC61850_Variables>(app);
        else
            window = std::make_unique<TFTLS_Server_Known_Cert>(app);
        window->show();
        QTest::qWait(20); // the table forms tell about the file once they are on screen
        // Closing by reject() leaves OK out of it, so the summary taken afterwards has to be
        // unchanged.
        window->reject();
        return messages.Errors;
    }

    // Declared before Tree, which holds only a path into this folder.
    QTemporaryDir Dir;
    TTree Tree;
};

TEST_P(Hostile_Folder, Each_Command_Says_What_Is_Wrong_And_Changes_Nothing)
{
    const THostile_Case& c = GetParam();
    // Asked once, so the skip below and the three runs work from the same answer.
    const bool permission_bits = Permission_Checks_Possible();
    if (c.Needs_Permission_Bits && !permission_bits)
        GTEST_SKIP() << "root that cannot drop CAP_DAC_OVERRIDE passes over permission bits";
    QString config = Tree.Config();
    if (c.Through_Folder_Link) {
        // The link lies beside config, inside Root, and the blanks in its name check that a path
        // is passed on whole.
        config = Tree.Root + QStringLiteral("/link to config");
        ASSERT_NO_FATAL_FAILURE(Symlink(Tree.Config(), config));
    }
    // Taken after the link is made, or the link itself would count as a change. It spans Root, so
    // writing to a link's target is caught too.
    const QStringList before = Tree_Summary(Tree.Root);

    // Run in this order on the same tree. That is sound because each has to leave it as it was,
    // even a successful compile or resave, which writes the same bytes again.
    const std::pair<const char*, const TOutcome*> commands[] = {
        {"check", &c.Check}, {"compile", &c.Compile}, {"resave", &c.Resave}};
    for (const auto& [command, expected] : commands) {
        // Adds the command's name to each failure in the loop, where the line number alone would
        // not tell them apart.
        SCOPED_TRACE(command);
        const TCli_Result run = Run_Tessara_Cli({QString::fromLatin1(command), config},
                                                QStringLiteral(TESSARA_CLI), qgetenv("PATH"), permission_bits);
        const QString output = run.Out + run.Err;
        EXPECT_EQ(run.Code, expected->Code) << output.toStdString();
        EXPECT_TRUE(output.contains(expected->Says)) << "expected: " << expected->Says.toStdString() << "\n"
                                                     << output.toStdString();
        // Inside the loop, so a change is laid to the command that made it and not to a later one.
        EXPECT_EQ(Tree_Summary(Tree.Root), before);
    }

    if (!c.Form_File.isEmpty()) {
        QStringList errors;
        {
            // Covers just the opening of the form. It ends with this block, before the tree is
            // summarized again, so both summaries are taken under the same conditions.
            const TPermission_Checks as_owner;
            errors = Form_Errors(c.Form_File);
        }
        // One matching error is enough: the form may report more than the one this case is about.
        // The text is that of check, which ties the window to the command line.
        EXPECT_TRUE(std::any_of(errors.cbegin(), errors.cend(),
                                [&](const QString& e) { return e.contains(c.Check.Says); }))
            << "the form shows: " << errors.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(Tree_Summary(Tree.Root), before);
    }
}

// The names come from the table and have to be unique and made of letters, digits and underscores,
// as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Cases, Hostile_Folder, ::testing::ValuesIn(Hostile_Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
