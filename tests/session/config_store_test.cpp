#include "session/config_store.h"

#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Every entry under root, relative, sorted: what a create left behind.
QStringList Tree(const QString& root)
{
    QStringList out;
    const QDir base(root);
    // The walk calls itself, which a lambda held by auto could not do by its own name, hence
    // std::function. A folder is written out before its contents, so expected lists read parent
    // first.
    std::function<void(const QString&)> walk = [&](const QString& dir) {
        for (const QFileInfo& info :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            out << base.relativeFilePath(info.filePath());
            // A link to a folder is listed but not entered. Entering To_Folder would list the
            // contents of Existing twice, and a link to a parent would never end.
            if (info.isDir() && !info.isSymLink())
                walk(info.filePath());
        }
    };
    walk(root);
    return out;
}

class Config_Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on paths
        // built from an unusable directory.
        ASSERT_TRUE(Tmp.isValid());
        Projects = Tmp.path() + QStringLiteral("/PROJECTS");
        // mkpath creates the whole chain, so this one call also makes PROJECTS.
        ASSERT_TRUE(QDir().mkpath(Projects + QStringLiteral("/Existing/bin")));
    }
    QTemporaryDir Tmp;
    QString Projects;
};

} // namespace

TEST_F(Config_Store, Creates_The_Folder_And_Its_Bin_Subfolder_Only)
{
    EXPECT_EQ(Create_Configuration(Projects, QStringLiteral("Plant 7")).Result,
              TCreate_Config_Result::Created);
    EXPECT_EQ(Tree(Tmp.path()), (QStringList{"PROJECTS", "PROJECTS/Existing", "PROJECTS/Existing/bin",
                                             "PROJECTS/Plant 7", "PROJECTS/Plant 7/bin"}));
}

TEST_F(Config_Store, Refusals_Leave_Nothing_Behind)
{
    struct TCase {
        const char* Name;
        TCreate_Config_Result Expected;
    };
    const TCase cases[] = {
        {"", TCreate_Config_Result::Empty_Name},
        {"Existing", TCreate_Config_Result::Already_Exists},
        // Leaving PROJECTS, or reaching into a subfolder, is an invalid name, not a taken one.
        {"..", TCreate_Config_Result::Not_Valid},
        {".", TCreate_Config_Result::Not_Valid},
        {"../Outside", TCreate_Config_Result::Not_Valid},
        {"..\\Outside", TCreate_Config_Result::Not_Valid},
        {"Existing/Inner", TCreate_Config_Result::Not_Valid},
        {"Existing/..", TCreate_Config_Result::Not_Valid},
        {"/tmp/abs", TCreate_Config_Result::Not_Valid},
        {"a\\b", TCreate_Config_Result::Not_Valid},
        // A folder the open dialog would never list.
        {".hidden", TCreate_Config_Result::Not_Valid},
        {"...", TCreate_Config_Result::Not_Valid},
    };
    const QStringList before = Tree(Tmp.path());
    for (const TCase& c : cases) {
        EXPECT_EQ(Create_Configuration(Projects, QString::fromUtf8(c.Name)).Result, c.Expected) << c.Name;
        EXPECT_EQ(Tree(Tmp.path()), before) << c.Name;
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/abs")));
}

TEST_F(Config_Store, A_Name_The_File_System_Refuses_Or_A_Missing_Projects_Folder_Is_Not_Valid)
{
    EXPECT_EQ(Create_Configuration(Projects, QString(300, u'x')).Result, TCreate_Config_Result::Not_Valid);
    EXPECT_EQ(Create_Configuration(Projects, QStringLiteral("a") + QChar(0) + QStringLiteral("b")).Result,
              TCreate_Config_Result::Not_Valid);
    const QString missing = Tmp.path() + QStringLiteral("/NOPE");
    EXPECT_EQ(Create_Configuration(missing, QStringLiteral("X")).Result, TCreate_Config_Result::Not_Valid);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(Config_Store, Names_Are_Taken_As_Typed)
{
    // Blanks are not trimmed away: "  Bay 1 " is its own folder beside "Bay 1".
    EXPECT_EQ(Create_Configuration(Projects, QStringLiteral("Bay 1")).Result, TCreate_Config_Result::Created);
    EXPECT_EQ(Create_Configuration(Projects, QStringLiteral("  Bay 1 ")).Result,
              TCreate_Config_Result::Created);
    EXPECT_TRUE(QFileInfo(Projects + QStringLiteral("/  Bay 1 /bin")).isDir());
}

// Each refusal carries why, so the message can say it; nothing is created by any.
TEST_F(Config_Store, Refusals_Say_Why)
{
    using R = TConfig_Name_Reason;
    using C = TCreate_Config_Result;
    Write_File_Bytes(Projects + QStringLiteral("/notes.txt"), "x");
    const QString longest(Config_Name_Max_Chars, u'x');
    // Characters, not UTF-16 units: a name of emoji at the limit is taken.
    QString emoji;
    for (int k = 0; k < Config_Name_Max_Chars; ++k)
        emoji += QString::fromUcs4(U"\U0001F600", 1);
    const struct {
        QString Name;
        C Result;
        R Reason;
        QString Detail;
    } cases[] = {
        {QString(), C::Empty_Name, R::Blank, {}},
        {QStringLiteral("   "), C::Empty_Name, R::Blank, {}},
        {QStringLiteral(" \t "), C::Empty_Name, R::Blank, {}},
        {QStringLiteral("a/b"), C::Not_Valid, R::Separator, QStringLiteral("/")},
        {QStringLiteral("a\\b"), C::Not_Valid, R::Separator, QStringLiteral("\\")},
        {QStringLiteral("line\nbreak"), C::Not_Valid, R::Control_Char, {}},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), C::Not_Valid, R::Control_Char, {}},
        {QStringLiteral(".."), C::Not_Valid, R::Leading_Dot, {}},
        {QStringLiteral(".hidden"), C::Not_Valid, R::Leading_Dot, {}},
        {longest + u'x', C::Not_Valid, R::Too_Long, QString::number(Config_Name_Max_Chars)},
        {QStringLiteral("Existing"), C::Already_Exists, R::None, {}},
        {QStringLiteral("EXISTING"), C::Already_Exists, R::Same_But_Case, QStringLiteral("Existing")},
        {QStringLiteral("exisTing"), C::Already_Exists, R::Same_But_Case, QStringLiteral("Existing")},
        {QStringLiteral("notes.txt"), C::Not_Valid, R::File_Exists, {}},
    };
    const QStringList before = Tree(Tmp.path());
    for (const auto& c : cases) {
        const TCreate_Config_Outcome outcome = Create_Configuration(Projects, c.Name);
        EXPECT_EQ(outcome.Result, c.Result) << c.Name.toStdString();
        EXPECT_EQ(outcome.Reason, c.Reason) << c.Name.toStdString();
        EXPECT_EQ(outcome.Detail, c.Detail) << c.Name.toStdString();
        EXPECT_EQ(Tree(Tmp.path()), before) << c.Name.toStdString();
    }
    // A name of exactly the longest length is taken, in plain letters and in emoji.
    EXPECT_EQ(Create_Configuration(Projects, longest).Result, C::Created);
    EXPECT_EQ(Create_Configuration(Projects, emoji).Result, C::Created);
    EXPECT_TRUE(QFileInfo(Projects + u'/' + emoji + QStringLiteral("/bin")).isDir());
}

TEST_F(Config_Store, A_Folder_The_System_Refuses_Says_The_Systems_Reason)
{
    const TCreate_Config_Outcome outcome =
        Create_Configuration(Tmp.path() + QStringLiteral("/NOPE"), QStringLiteral("X"));
    EXPECT_EQ(outcome.Result, TCreate_Config_Result::Not_Valid);
    EXPECT_EQ(outcome.Reason, TConfig_Name_Reason::Not_Created);
    EXPECT_EQ(outcome.Detail, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// Only a folder of that name is "already there" (106); a file or a link that leads to no
// folder makes the name unusable (105). Nothing is changed either way.
TEST_F(Config_Store, A_Name_Held_By_Something_Else_Than_A_Folder_Is_Not_Valid)
{
    Write_File_Bytes(Projects + QStringLiteral("/notes.txt"), "x");
    ASSERT_TRUE(QFile::link(Tmp.path() + QStringLiteral("/gone"), Projects + QStringLiteral("/Dangling")));
    ASSERT_TRUE(QFile::link(Projects + QStringLiteral("/notes.txt"), Projects + QStringLiteral("/To_File")));
    ASSERT_TRUE(QFile::link(Projects + QStringLiteral("/Existing"), Projects + QStringLiteral("/To_Folder")));
    const std::pair<const char*, TCreate_Config_Result> cases[] = {
        {"notes.txt", TCreate_Config_Result::Not_Valid},
        {"Dangling", TCreate_Config_Result::Not_Valid},
        {"To_File", TCreate_Config_Result::Not_Valid},
        {"To_Folder", TCreate_Config_Result::Already_Exists},
        {"Existing", TCreate_Config_Result::Already_Exists},
    };
    const QStringList before = Tree(Tmp.path());
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(Create_Configuration(Projects, QString::fromLatin1(name)).Result, expected) << name;
        EXPECT_EQ(Tree(Tmp.path()), before) << name;
    }
    EXPECT_EQ(Read_File_Bytes(Projects + QStringLiteral("/notes.txt")), QByteArray("x"));
}

// The name remembered in the settings opens a configuration only when it is a plain name
// of a folder under PROJECTS.
TEST_F(Config_Store, Remembered_Name_Opens_Only_A_Folder_Inside_Projects)
{
    // These entries really exist, so "../x", ".hidden" and "notes.txt" are turned down for where
    // they lead or what they are, and not just because nothing is there.
    ASSERT_TRUE(QDir().mkpath(Tmp.path() + QStringLiteral("/x")));
    ASSERT_TRUE(QDir().mkpath(Projects + QStringLiteral("/.hidden")));
    Write_File_Bytes(Projects + QStringLiteral("/notes.txt"), "x");
    const std::pair<const char*, bool> cases[] = {
        {"Existing", true},      {"", false},     {"..", false},      {"../x", false},
        {"../../x", false},      {".", false},    {".hidden", false}, {"Existing/bin", false},
        {"Existing\\..", false}, {"/tmp", false}, {"Missing", false}, {"notes.txt", false},
    };
    for (const auto& [name, opens] : cases) {
        const QString folder = Remembered_Config_Folder(Projects, QString::fromLatin1(name));
        // A refused name gives an empty string. An accepted one gives PROJECTS, a slash and the
        // name unchanged.
        EXPECT_EQ(folder, opens ? Projects + u'/' + QString::fromLatin1(name) : QString()) << name;
    }
}

TEST_F(Config_Store, Lists_Visible_Folders_Only_Sorted_Without_Regard_To_Case)
{
    // "Alpha" and "alpha" become two folders only on a file system that tells case apart.
    for (const char* dir : {"beta", "Alpha", ".hidden", "alpha", "Gamma"})
        ASSERT_TRUE(QDir().mkpath(Projects + u'/' + QString::fromLatin1(dir)));
    Write_File_Bytes(Projects + QStringLiteral("/notes.txt"), "x");
    // Would come first in the sorted list if files were let through.
    Write_File_Bytes(Projects + QStringLiteral("/Aaa.xml"), "x");
    // Plain character order would put Existing and Gamma before alpha and beta; ignoring case puts
    // beta before Existing.
    EXPECT_EQ(Load_Existing_Configuration(Projects),
              (QStringList{"Alpha", "alpha", "beta", "Existing", "Gamma"}));
    EXPECT_TRUE(Load_Existing_Configuration(Tmp.path() + QStringLiteral("/missing")).isEmpty());
}

TEST(Config_Search, Finds_Without_Regard_To_Case_And_Preselects)
{
    // Entries 1 and 2 differ only in case, so looking for "BAY 1" also fixes that the first match
    // wins: 1, not 2.
    const QStringList names{"Alpha", "Bay 1", "bay 1", "Gamma"};
    struct TCase {
        const char* Name;
        int Found;
        int Preselected;
    };
    // A name that is not found gives -1, and the preselection then falls back to entry 0. "Bay"
    // finds nothing, as the start of a name is not a match.
    const TCase cases[] = {
        {"BAY 1", 1, 1}, {"gamma", 3, 3}, {"Delta", -1, 0}, {"", -1, 0}, {"Bay", -1, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Search_Open_Conf(names, QString::fromLatin1(c.Name)), c.Found) << c.Name;
        EXPECT_EQ(Preselect_Configuration(names, QString::fromLatin1(c.Name)), c.Preselected) << c.Name;
    }
    // With no entries there is no entry 0 to fall back to, so the preselection is -1.
    EXPECT_EQ(Preselect_Configuration({}, QStringLiteral("Alpha")), -1);
}

TEST(Config_Search, Name_Of_The_Open_Configuration)
{
    EXPECT_EQ(Config_Name_Of(QStringLiteral("/p/PROJECTS"), QStringLiteral("/p/PROJECTS/Bay 1")),
              QStringLiteral("Bay 1"));
    // With no configuration open the folder is empty, and so is its name.
    EXPECT_EQ(Config_Name_Of(QStringLiteral("/p/PROJECTS"), QString()), QString());
}
