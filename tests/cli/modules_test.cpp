// tessara-cli loads its picture module only for the commands that need it (map --svg,
// --png), from beside the program or from the package's
// private library folder, found from the program's own path.
#include "cli/cli_process.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The modules the build puts beside tessara-cli.
QStringList Module_Files()
{
    const QDir build = QFileInfo(QStringLiteral(TESSARA_CLI)).dir();
    QStringList files;
    for (const QString& name : build.entryList({QStringLiteral("tessara-cli-*.so")}, QDir::Files))
        files << build.filePath(name);
    return files;
}

// A copy of tessara-cli in a folder of its own, with a configuration beside it.
class Cli_Modules : public ::testing::Test {
protected:
    void SetUp() override
    {
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
        ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("bin"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_CLI), Program));
        ASSERT_EQ(Module_Files().size(), 1) << Module_Files().join(u' ').toStdString();
    }

    TCli_Result Run(QStringList arguments)
    {
        for (QString& a : arguments)
            a.replace(QStringLiteral("CONFIG"), Config).replace(QStringLiteral("OUT"), Dir.filePath("out"));
        return Run_Tessara_Cli(arguments, Program);
    }

    QTemporaryDir Dir;
    const QString Config = Dir.filePath(QStringLiteral("config"));
    const QString Program = Dir.filePath(QStringLiteral("bin/tessara-cli"));
};

struct TModule_Need {
    const char* Title;
    QStringList Arguments; // CONFIG: the configuration, OUT: a file or folder to write
    const char* Err;       // the start of standard error; "" for a command that needs no module
};

void PrintTo(const TModule_Need& c, std::ostream* os)
{
    *os << c.Title;
}

const TModule_Need Module_Needs[] = {
    {"map_svg",
     {"map", "CONFIG", "--svg", "OUT"},
     "tessara-cli map: cannot draw pictures: the picture module"},
    {"map_png", {"map", "CONFIG", "--png=OUT"}, "tessara-cli map: cannot draw pictures: the picture module"},
    {"tls", {"tls", "CONFIG"}, ""},
    {"check", {"check", "CONFIG"}, ""},
    {"map", {"map", "CONFIG"}, ""},
    {"compile", {"compile", "CONFIG", "--out", "OUT"}, ""},
    {"dump", {"dump", "CONFIG/ParGen.xml"}, "tessara-cli dump: "}, // its own refusal, no module's
};

class Cli_Modules_Needed : public Cli_Modules, public ::testing::WithParamInterface<TModule_Need> {};

TEST_P(Cli_Modules_Needed, Missing_Or_Broken_Module_Fails_Only_The_Commands_That_Need_It)
{
    const TModule_Need& c = GetParam();
    const QString module = QStringLiteral("tessara-cli-picture.so");
    TCli_Result run = Run(c.Arguments);
    if (QByteArray(c.Err).contains("module")) {
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Out, QString()); // refused before anything is printed
        // Both places are named: beside the program and the private library folder.
        const QString expected =
            QString::fromLatin1(c.Err)
            + QStringLiteral(" is missing (looked for %1 and %2)\n")
                  .arg(Dir.filePath(QStringLiteral("bin/")) + module,
                       QDir::cleanPath(Dir.filePath(QStringLiteral("bin/" TESSARA_MODULE_DIR_FROM_BIN "/"))
                                       + u'/' + module));
        EXPECT_EQ(run.Err, expected);
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("out"))));

        // A file of that name that is no library.
        Write_File_Bytes(Dir.filePath(QStringLiteral("bin/")) + module, "not a library");
        run = Run(c.Arguments);
        EXPECT_EQ(run.Code, 1);
        EXPECT_TRUE(run.Err.startsWith(QString::fromLatin1(c.Err) + QStringLiteral(" cannot be loaded: ")))
            << run.Err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("out"))));
    } else {
        EXPECT_FALSE(run.Err.contains(QLatin1String("module"))) << run.Err.toStdString();
        EXPECT_EQ(run.Code, QByteArray(c.Err).isEmpty() ? 0 : 1) << run.Err.toStdString();
        if (!QByteArray(c.Err).isEmpty()) {
            EXPECT_TRUE(run.Err.startsWith(QString::fromLatin1(c.Err))) << run.Err.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, Cli_Modules_Needed, ::testing::ValuesIn(Module_Needs),
                         [](const ::testing::TestParamInfo<TModule_Need>& info) { return info.param.Title; });

// A usage error keeps its exit status without the module.
TEST_F(Cli_Modules, Usage_Errors_Come_Before_The_Missing_Module)
{
    const TCli_Result run = Run({QStringLiteral("map"), QStringLiteral("CONFIG"), QStringLiteral("--svg")});
    EXPECT_EQ(run.Code, 2);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("option '--svg' needs a value"))) << run.Err.toStdString();
}

// The installed layout: the program in bin/, the module in the private library folder.
TEST_F(Cli_Modules, Found_In_The_Private_Library_Folder)
{
    const QString folder = QDir::cleanPath(Dir.filePath(QStringLiteral("bin/" TESSARA_MODULE_DIR_FROM_BIN)));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& file : Module_Files())
        ASSERT_TRUE(QFile::copy(file, folder + u'/' + QFileInfo(file).fileName()));

    TCli_Result run = Run(
        {QStringLiteral("map"), QStringLiteral("CONFIG"), QStringLiteral("--svg"), QStringLiteral("OUT")});
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(Read_File_Bytes(Dir.filePath(QStringLiteral("out"))).contains("<svg"));
}

} // namespace
