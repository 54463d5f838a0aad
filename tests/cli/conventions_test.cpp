// The command-line conventions every command keeps: its arguments are judged before any
// work, a usage error is exit 2 with two lines on standard error and changes nothing, and
// a command that fails prints nothing on standard output.
#include "cli/cli_process.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

// Every entry under root, by relative path: a file's bytes, a folder, a link's target.
std::map<QString, QByteArray> Snapshot(const QString& root)
{
    std::map<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString key = QDir(root).relativeFilePath(path);
        if (info.isSymLink())
            entries[key] = "link to " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            entries[key] = "folder";
        else
            entries[key] = Read_File_Bytes(path);
    }
    return entries;
}

// One folder for all cases, never changed by any of them: configurations, two bank
// pairs, a CSV file that import would take, a file that is no bank.
class Cli_Conventions_Folder {
public:
    static Cli_Conventions_Folder& Get()
    {
        static Cli_Conventions_Folder folder;
        return folder;
    }

    // @ in an argument stands for the folder.
    QStringList Arguments(const QStringList& arguments) const
    {
        QStringList out;
        for (QString a : arguments)
            out << a.replace(QStringLiteral("@"), Root.path());
        return out;
    }

    QString Path() const { return Root.path(); }

private:
    Cli_Conventions_Folder()
    {
        const QString root = Root.path();
        Copy_Fixture_Files(QStringLiteral("compiler/full"), root + QStringLiteral("/full"));
        Copy_Fixture_Files(QStringLiteral("map/overlap"), root + QStringLiteral("/overlap"));
        QDir().mkpath(root + QStringLiteral("/broken"));
        Write_File_Bytes(root + QStringLiteral("/broken/ParGen.xml"), "<Par_Gen><NTP_Poll_Time>");
        Write_File_Bytes(root + QStringLiteral("/broken/IEC61850_Variables.xml"), "<IEC61850_Variables><row");
        Write_File_Bytes(root + QStringLiteral("/rows.csv"),
                         "Enable,Name,Type,Length,Position\r\nY,A,Int,2,0\r\n");
        Write_File_Bytes(root + QStringLiteral("/not_a_bank.bin"), QByteArray(100, 'x'));
        for (const char* name : {"full", "overlap"}) {
            const QString config = root + u'/' + QLatin1String(name);
            const TCli_Result run =
                Run_Tessara_Cli({QStringLiteral("compile"), config, QStringLiteral("--out"),
                                 root + QStringLiteral("/pair_") + name});
            EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
        }
        // A pair with its second bank cut short.
        QDir().mkpath(root + QStringLiteral("/pair_damaged"));
        QFile::copy(root + QStringLiteral("/pair_full/bank1.bin"),
                    root + QStringLiteral("/pair_damaged/bank1.bin"));
        Write_File_Bytes(root + QStringLiteral("/pair_damaged/bank2.bin"),
                         Read_File_Bytes(root + QStringLiteral("/pair_full/bank2.bin")).left(40));
    }

    QTemporaryDir Root;
};

enum class TOut { Empty, Printed };

struct TConvention_Case {
    const char* Title;
    QStringList Arguments; // @: the shared folder
    int Code;
    TOut Out;
    const char* Err; // the first line of standard error, exactly; nullptr: not judged here
};

void PrintTo(const TConvention_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Cli_Conventions : public ::testing::TestWithParam<TConvention_Case> {};

TEST_P(Cli_Conventions, Exit_Code_Output_And_Nothing_Changed)
{
    const TConvention_Case& c = GetParam();
    Cli_Conventions_Folder& folder = Cli_Conventions_Folder::Get();
    const std::map<QString, QByteArray> before = Snapshot(folder.Path());
    ASSERT_FALSE(before.empty());

    const TCli_Result run = Run_Tessara_Cli(folder.Arguments(c.Arguments));
    EXPECT_EQ(run.Code, c.Code) << run.Out.toStdString() << run.Err.toStdString();
    EXPECT_EQ(run.Out.isEmpty(), c.Out == TOut::Empty) << run.Out.toStdString();
    const QStringList lines = run.Err.split(u'\n', Qt::SkipEmptyParts);
    if (c.Err) {
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), QString::fromUtf8(c.Err).replace(QStringLiteral("@"), folder.Path()));
    }
    if (c.Code == 2 && c.Err) {
        // The usual two lines: what is wrong, and where the help is.
        ASSERT_EQ(lines.size(), 2) << run.Err.toStdString();
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Try 'tessara-cli "))) << lines[1].toStdString();
    }
    EXPECT_EQ(Snapshot(folder.Path()), before) << "the folder changed";
}

const char* const Compile_Twice = "tessara-cli compile: option '--out' given twice";

INSTANTIATE_TEST_SUITE_P(
    Usage, Cli_Conventions,
    ::testing::Values(
        // The program's own options stand alone.
        TConvention_Case{"version_with_argument",
                         {"--version", "x"},
                         2,
                         TOut::Empty,
                         "tessara-cli: --version takes no arguments"},
        TConvention_Case{"help_with_command",
                         {"--help", "compile"},
                         2,
                         TOut::Empty,
                         "tessara-cli: --help takes no arguments"},
        TConvention_Case{"help_command_with_two",
                         {"help", "compile", "dump"},
                         2,
                         TOut::Empty,
                         "tessara-cli: help takes one COMMAND"},
        TConvention_Case{"version", {"--version"}, 0, TOut::Printed, nullptr},
        // --help: a command's help beside its positional arguments, never beside options.
        TConvention_Case{
            "command_help_after_folder", {"compile", "@/full", "--help"}, 0, TOut::Printed, nullptr},
        TConvention_Case{"command_help_with_option",
                         {"compile", "@/full", "--help", "--out", "@/out"},
                         2,
                         TOut::Empty,
                         "tessara-cli compile: --help takes no other options"},
        TConvention_Case{"command_help_twice",
                         {"dump", "--help", "-h"},
                         2,
                         TOut::Empty,
                         "tessara-cli dump: --help takes no other options"},
        TConvention_Case{"help_after_double_dash_is_a_folder",
                         {"compile", "--", "--help"},
                         1,
                         TOut::Empty,
                         "tessara-cli compile: --help: no such folder"},
        TConvention_Case{
            "value_that_looks_like_help",
            {"compile", "@/full", "--out", "--help"},
            2,
            TOut::Empty,
            "tessara-cli compile: option '--out' needs a value (write --out=VALUE for one beginning "
            "with '-')"},
        // Repeated options, in both spellings, and flags.
        TConvention_Case{"compile_out_twice",
                         {"compile", "@/full", "--out", "@/a", "--out", "@/b"},
                         2,
                         TOut::Empty,
                         Compile_Twice},
        TConvention_Case{"compile_out_twice_with_equals",
                         {"compile", "@/full", "--out=@/a", "--out", "@/b"},
                         2,
                         TOut::Empty,
                         Compile_Twice},
        TConvention_Case{"compile_extra_folder",
                         {"compile", "@/full", "@/overlap"},
                         2,
                         TOut::Empty,
                         "tessara-cli compile: only one CONFIG_DIR is compiled at a time"},
        TConvention_Case{"dump_json_twice",
                         {"dump", "@/pair_full/bank1.bin", "--json", "--json"},
                         2,
                         TOut::Empty,
                         "tessara-cli dump: option '--json' given twice"},
        TConvention_Case{"dump_flag_with_value",
                         {"dump", "@/pair_full/bank1.bin", "--json=yes"},
                         2,
                         TOut::Empty,
                         "tessara-cli dump: option '--json' takes no value"},
        TConvention_Case{"check_strict_twice",
                         {"check", "@/full", "--strict", "--strict"},
                         2,
                         TOut::Empty,
                         "tessara-cli check: option '--strict' given twice"},
        TConvention_Case{"map_svg_twice",
                         {"map", "@/full", "--svg", "@/a.svg", "--svg=@/b.svg"},
                         2,
                         TOut::Empty,
                         "tessara-cli map: option '--svg' given twice"},
        TConvention_Case{"tls_day_not_a_day",
                         {"tls", "@/full", "--at", "2025-02-30"},
                         2,
                         TOut::Empty,
                         "tessara-cli tls: --at takes a day as YYYY-MM-DD, not '2025-02-30'"},
        TConvention_Case{"tls_day_twice",
                         {"tls", "@/full", "--at", "2025-01-01", "--at", "2026-01-01"},
                         2,
                         TOut::Empty,
                         "tessara-cli tls: option '--at' given twice"},
        TConvention_Case{"resave_flag_twice",
                         {"resave", "@/full", "--drop-lost-rows", "--drop-lost-rows"},
                         2,
                         TOut::Empty,
                         "tessara-cli resave: option '--drop-lost-rows' given twice"},
        // update judges the address and the option before it compiles: no bin/ appears.
        TConvention_Case{
            "update_address_out_of_range",
            {"update", "@/full", "--ip", "999.1.1.1"},
            2,
            TOut::Empty,
            "tessara-cli update: --ip takes a device address A.B.C.D (four numbers 0 to 255, the "
            "first not 0), not '999.1.1.1'"},
        TConvention_Case{
            "update_host_name",
            {"update", "@/full", "--ip=localhost"},
            2,
            TOut::Empty,
            "tessara-cli update: --ip takes a device address A.B.C.D (four numbers 0 to 255, the "
            "first not 0), not 'localhost'"},
        TConvention_Case{
            "update_this_network",
            {"update", "@/full", "--ip", "0.1.2.3"},
            2,
            TOut::Empty,
            "tessara-cli update: --ip takes a device address A.B.C.D (four numbers 0 to 255, the "
            "first not 0), not '0.1.2.3'"},
        TConvention_Case{"update_address_twice",
                         {"update", "@/full", "--ip", "127.0.0.1", "--ip", "127.0.0.2"},
                         2,
                         TOut::Empty,
                         "tessara-cli update: option '--ip' given twice"},
        TConvention_Case{
            "update_unknown_option_value",
            {"update", "@/full", "--ip", "127.0.0.1", "--option", "bootloader"},
            2,
            TOut::Empty,
            "tessara-cli update: unknown --option 'bootloader' (firmware+configuration, firmware or "
            "configuration)"},
        TConvention_Case{"update_flag_twice",
                         {"update", "@/full", "--ip", "127.0.0.1", "--no-read-back", "--no-read-back"},
                         2,
                         TOut::Empty,
                         "tessara-cli update: option '--no-read-back' given twice"},
        TConvention_Case{"export_unknown_table",
                         {"export", "@/full", "points"},
                         2,
                         TOut::Empty,
                         "tessara-cli export: unknown table 'points': variables or certificates"},
        TConvention_Case{"export_tab",
                         {"export", "@/full", "variables", "--separator", "tab"},
                         2,
                         TOut::Empty,
                         "tessara-cli export: --separator takes , or ;"},
        TConvention_Case{"export_out_twice",
                         {"export", "@/full", "variables", "--out", "@/a.csv", "--out", "@/b.csv"},
                         2,
                         TOut::Empty,
                         "tessara-cli export: option '--out' given twice"},
        // import would replace the table with the CSV's row: any slip shows in the folder.
        TConvention_Case{"import_separator_twice",
                         {"import", "@/full", "variables", "@/rows.csv", "--separator", ",", "--separator=;"},
                         2,
                         TOut::Empty,
                         "tessara-cli import: option '--separator' given twice"},
        TConvention_Case{"import_unknown_separator",
                         {"import", "@/full", "variables", "@/rows.csv", "--separator", "|"},
                         2,
                         TOut::Empty,
                         "tessara-cli import: --separator takes , or ; or tab"},
        TConvention_Case{"import_extra_file",
                         {"import", "@/full", "variables", "@/rows.csv", "@/rows.csv"},
                         2,
                         TOut::Empty,
                         "tessara-cli import: expected CONFIG_DIR, variables|certificates and FILE"},
        TConvention_Case{"import_unknown_table",
                         {"import", "@/full", "points", "@/rows.csv"},
                         2,
                         TOut::Empty,
                         "tessara-cli import: unknown table 'points': variables or certificates"},
        TConvention_Case{"diff_three_folders",
                         {"diff", "@/pair_full", "@/pair_overlap", "@/full"},
                         2,
                         TOut::Empty,
                         "tessara-cli diff: too many folders (OLD NEW or CONFIG_DIR)"},
        TConvention_Case{"diff_json_twice",
                         {"diff", "@/pair_full", "@/pair_overlap", "--json", "--json"},
                         2,
                         TOut::Empty,
                         "tessara-cli diff: option '--json' given twice"}),
    [](const auto& info) { return std::string(info.param.Title); });

// A failure prints nothing on standard output, whatever it had found by then; check's
// findings and diff's changes are results and stay.
INSTANTIATE_TEST_SUITE_P(
    Failure, Cli_Conventions,
    ::testing::Values(
        TConvention_Case{"map_picture_not_writable",
                         {"map", "@/overlap", "--png", "@/none/map.png"},
                         1,
                         TOut::Empty,
                         "tessara-cli map: @/none/map.png: No such file or directory"},
        TConvention_Case{"map_json_picture_not_writable",
                         {"map", "@/overlap", "--json", "--svg", "@/none/map.svg"},
                         1,
                         TOut::Empty,
                         "tessara-cli map: @/none/map.svg: No such file or directory"},
        TConvention_Case{"map_problems", {"map", "@/overlap"}, 0, TOut::Printed, nullptr},
        TConvention_Case{"dump_not_a_bank",
                         {"dump", "@/not_a_bank.bin"},
                         1,
                         TOut::Empty,
                         "tessara-cli dump: @/not_a_bank.bin: neither bank1.bin nor bank2.bin (100 bytes)"},
        TConvention_Case{"tls_parameters_not_xml", {"tls", "@/broken"}, 1, TOut::Empty, nullptr},
        TConvention_Case{
            "export_table_not_xml", {"export", "@/broken", "variables"}, 1, TOut::Empty, nullptr},
        TConvention_Case{"check_findings", {"check", "@/broken"}, 1, TOut::Printed, nullptr},
        TConvention_Case{"check_no_folder",
                         {"check", "@/none"},
                         1,
                         TOut::Empty,
                         "tessara-cli check: @/none: no such folder"},
        TConvention_Case{
            "diff_changes", {"diff", "@/pair_full", "@/pair_overlap"}, 1, TOut::Printed, nullptr},
        TConvention_Case{"diff_damaged_bank",
                         {"diff", "@/pair_full", "@/pair_damaged", "--json"},
                         2,
                         TOut::Empty,
                         nullptr}),
    [](const auto& info) { return std::string(info.param.Title); });

// Where the table leaves standard error to the readers' own messages: there is one, and
// it names the command.
TEST(Cli_Conventions_Failure, Failures_Say_Why_On_Standard_Error)
{
    Cli_Conventions_Folder& folder = Cli_Conventions_Folder::Get();
    for (const QStringList& arguments :
         {QStringList{"tls", "@/broken"}, QStringList{"export", "@/broken", "variables"},
          QStringList{"diff", "@/pair_full", "@/pair_damaged"}}) {
        const TCli_Result run = Run_Tessara_Cli(folder.Arguments(arguments));
        EXPECT_TRUE(
            run.Err.startsWith(QStringLiteral("tessara-cli ") + arguments.first() + QStringLiteral(": ")))
            << arguments.join(u' ').toStdString() << ": " << run.Err.toStdString();
    }
}

// Standard output that cannot be written is a failure, told on standard error; diff's is
// trouble.
TEST(Cli_Conventions_Failure, Standard_Output_That_Cannot_Be_Written_Fails)
{
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full";
    Cli_Conventions_Folder& folder = Cli_Conventions_Folder::Get();
    struct TCase {
        QStringList Arguments;
        int Code;
    };
    for (const TCase& c :
         {TCase{{"--help"}, 1}, TCase{{"map", "@/overlap", "--json"}, 1}, TCase{{"check", "@/broken"}, 1},
          TCase{{"diff", "@/pair_full", "@/pair_overlap"}, 2},
          TCase{{"diff", "@/pair_full", "@/pair_full"}, 0}}) {
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        const TCli_Result run =
            Run_Process(process, QStringLiteral(TESSARA_CLI), folder.Arguments(c.Arguments));
        const std::string shown = c.Arguments.join(u' ').toStdString();
        EXPECT_EQ(run.Code, c.Code) << shown << ": " << run.Err.toStdString();
        // diff of a pair with itself prints nothing: there is nothing to fail.
        if (c.Code != 0) {
            EXPECT_TRUE(run.Err.contains(QStringLiteral("tessara-cli: standard output cannot be written: ")))
                << shown << ": " << run.Err.toStdString();
        }
    }
}

} // namespace
