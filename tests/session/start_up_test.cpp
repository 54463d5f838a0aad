/*
 * Runs the start-up sequence of TApp_State on a temporary program folder, without a window. Each
 * case writes a settings file and a language file first, calls Start_Up once and then looks at the
 * public state: folders, language texts, the remembered configuration and the file paths derived
 * from it. A last test starts on a folder that does not exist yet.
 */
#include "session/app_state.h"

#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct TStart_Case {
    const char* Label;
    const char* Remembered;  // configuration name in the settings file
    bool Folder_Exists;      // whether PROJECTS/<name> is there
    bool Open;               // a configuration is open after start-up
};

class Start_Up : public ::testing::TestWithParam<TStart_Case> {};

TEST_P(Start_Up, Reads_Settings_Texts_And_The_Remembered_Configuration_Without_A_Window)
{
    const TStart_Case& c = GetParam();
    QTemporaryDir dir;
    TApp_State app;
    app.Set_App_Dir(dir.path());
    // Start_Up has not run yet, so the language folder has to be made here for the texts to be
    // found.
    QDir().mkpath(app.Language_Dir);
    Write_File_Bytes(app.Language_Dir + QStringLiteral("/Pirate.lng"), "STR0 = Ahoy\n");
    TApp_Settings settings;
    settings.Project_Name = QString::fromUtf8(c.Remembered);
    settings.Language = QStringLiteral("Pirate");
    ASSERT_TRUE(Save_Settings(app.Settings_Path(), settings).isEmpty());
    if (c.Folder_Exists)
        QDir().mkpath(app.Projects_Dir + u'/' + settings.Project_Name);
    // This flag and the clipboard get the opposite of what start-up should leave, so the checks at
    // the end show that it resets them.
    app.Read_Back = false;
    app.Row_Clipboard.Texts = {QStringLiteral("left over")};

    app.Start_Up();

    for (const QString& folder : {app.Master_Dir, app.Projects_Dir, app.Language_Dir})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_EQ(app.Settings.Language, QStringLiteral("Pirate"));
    EXPECT_EQ(app.Lang[0], QStringLiteral("Ahoy"));
    // The name is kept even if its folder is gone; only Is_Config_Open tells the two cases apart.
    EXPECT_EQ(app.Active_Config_Name, settings.Project_Name);
    EXPECT_EQ(app.Is_Config_Open(), c.Open);
    // With nothing open the base is empty, so the expected path is the bare "ParGen.xml".
    const QString base = c.Open ? app.Projects_Dir + u'/' + settings.Project_Name + u'/' : QString();
    EXPECT_EQ(app.Files.Par_Gen, base + QStringLiteral("ParGen.xml"));
    EXPECT_TRUE(app.Read_Back);
    EXPECT_TRUE(app.Row_Clipboard.Texts.isEmpty());
}

const TStart_Case Start_Cases[] = {
    {"remembered_folder_present", "Station_A", true, true},
    {"remembered_folder_gone", "Station_A", false, false},
    {"nothing_remembered", "", false, false},
};

// GoogleTest allows only letters, digits and underscores in these names and wants each one unique,
// which binds the labels above.
INSTANTIATE_TEST_SUITE_P(Cases, Start_Up, ::testing::ValuesIn(Start_Cases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(Start_Up_Folders, A_Fresh_Program_Folder_Gets_Its_Folders_And_English)
{
    QTemporaryDir dir;
    TApp_State app;
    // Only the parent exists, so Start_Up has to create the program folder itself.
    app.Set_App_Dir(dir.path() + QStringLiteral("/fresh"));
    app.Start_Up();
    EXPECT_TRUE(QFileInfo(app.Projects_Dir).isDir());
    EXPECT_EQ(app.Settings.Language, QStringLiteral("English"));
    EXPECT_FALSE(app.Is_Config_Open());
    EXPECT_EQ(app.Files.Par_Gen, QStringLiteral("ParGen.xml"));
}

} // namespace
