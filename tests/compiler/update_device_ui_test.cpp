#include "compiler_fixture.h"

#include "session/app_state.h"
#include "app/main_window.h"
#include "support/test_support.h"
#include "lang/text_ids.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class TTest_Main_Window : public TFTessaraFirmWare {
public:
    using TFTessaraFirmWare::TFTessaraFirmWare;
    // Counts instead of opening, so that no dialog waits for a user and a test can tell whether
    // the last step was reached.
    void Open_Update_Dialog() override { ++Dialogs; }
    int Dialogs = 0;
};

// A program folder with one configuration open.
class Update_Device : public ::testing::Test {
protected:
    // The order matters: the program folder and the message sink are set before Start_Up, the
    // window is built on the started state, and Set_Files comes after Project_Dir because
    // App.Files follows from it.
    void SetUp() override
    {
        App.Set_App_Dir(Program.path());
        App.Messages = &Messages;
        App.Start_Up();
        Window = std::make_unique<TTest_Main_Window>(App);
        App.Active_Config_Name = QStringLiteral("Plant");
        App.Project_Dir = App.Projects_Dir + QStringLiteral("/Plant");
        ASSERT_TRUE(QDir().mkpath(App.Project_Dir));
        App.Set_Files();
    }

    void Write(const QString& name, const QByteArray& data)
    {
        Write_File_Bytes(App.Project_Dir + u'/' + name, data);
    }
    QString Bin() const { return App.Project_Dir + QStringLiteral("/bin"); }

    // Members are destroyed from the last to the first: the window goes before the App it refers
    // to, App before the Messages it points to, and the temporary folder last.
    QTemporaryDir Program;
    TFake_Messages Messages;
    TApp_State App;
    std::unique_ptr<TTest_Main_Window> Window;
};

} // namespace

TEST_F(Update_Device, Writes_The_Banks_Then_Opens_The_Dialog)
{
    Write(QStringLiteral("ParGen.xml"), "<Par_Gen><NTP_Server_URL>ntp</NTP_Server_URL></Par_Gen>");
    Write(QStringLiteral("IEC61850_Variables.xml"),
          "<IEC61850_Variables><row Enable=\"Y\" Name=\"Temp\"/></IEC61850_Variables>");
    Window->Update_Device();
    EXPECT_EQ(Messages.Errors, QStringList());
    EXPECT_EQ(Window->Dialogs, 1);
    // Compiled directly from the same files, so this test checks that the banks reach the disk
    // unchanged; it does not check what the bytes mean.
    const TCompiled_Banks expected = Compile_Configuration(
        {App.Files.Par_Gen, App.Files.IEC61850_Variables, App.Files.TLS_Known_Cert}, u'.');
    EXPECT_EQ(Read_File_Bytes(Bin() + QStringLiteral("/bank1.bin")), expected.Bank1);
    EXPECT_EQ(Read_File_Bytes(Bin() + QStringLiteral("/bank2.bin")), expected.Bank2);
    // One variable: 92 bytes after the first 1024.
    EXPECT_EQ(expected.Bank2.size(), 1116);
}

struct TFailure_Case {
    const char* Title;
    const char* File; // written into the configuration folder
    QByteArray Content;
    const char* Message; // part of the error shown
};

// Takes SetUp and the members from Update_Device, and GetParam from the interface class.
class Update_Device_Failure : public Update_Device, public ::testing::WithParamInterface<TFailure_Case> {};

TEST_P(Update_Device_Failure, Shows_The_Error_And_Stops)
{
    const TFailure_Case& c = GetParam();
    // Valid parameters come first, so that a case about another file is not held up by the
    // question for missing parameters. The case parameters_not_XML then replaces this file.
    Write(QStringLiteral("ParGen.xml"), "<Par_Gen><NTP_Server_URL>ntp</NTP_Server_URL></Par_Gen>");
    Write(QString::fromLatin1(c.File), c.Content);
    Window->Update_Device();
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Messages.Errors[0].contains(QString::fromLatin1(c.Message)))
        << Messages.Errors[0].toStdString();
    EXPECT_EQ(Window->Dialogs, 0);
    EXPECT_FALSE(QFileInfo::exists(Bin() + QStringLiteral("/bank1.bin")));
    EXPECT_FALSE(QFileInfo::exists(Bin() + QStringLiteral("/bank2.bin")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Update_Device_Failure,
    ::testing::Values(
        TFailure_Case{"parameters_not_XML", "ParGen.xml", "<Par_Gen><a></Par_Gen>", "ParGen.xml"},
        TFailure_Case{"certificates_not_XML", "TLS_Known_Cert.xml", "<r", "TLS_Known_Cert.xml"},
        TFailure_Case{"bin_is_a_file", "bin", "x", "bin"},
        TFailure_Case{"too_large", "IEC61850_Variables.xml",
                      "<IEC61850_Variables><row Enable=\"Y\" Name=\"" + QByteArray(600000, 'n')
                          + "\"/></IEC61850_Variables>",
                      "524288"},
        // A name the device would see end after its first character.
        TFailure_Case{"name_ends_early", "IEC61850_Variables.xml",
                      "<IEC61850_Variables><row Enable=\"Y\" Name=\"P\xC4\x80\"/>"
                      "</IEC61850_Variables>",
                      "IEC61850_Variables.xml: row 1, Name holds U+0100 (character 2), whose low "
                      "byte is zero: the device would see the text end there"}),
    [](const auto& info) { return std::string(info.param.Title); });

// Step 2 never confirmed: the banks would carry the default network identity, which may
// not be the device's. Asked first, No as the default; No ends Step 5.
TEST_F(Update_Device, Without_Parameters_Asks_Before_Sending_The_Defaults)
{
    const QString question = QStringLiteral(
        "This configuration has no communication parameters (Step 2 was never confirmed). Send the default "
        "communication parameters to the device?");
    Messages.Answers = {false};
    Window->Update_Device();
    EXPECT_EQ(Messages.Default_No_Questions, QStringList{question});
    EXPECT_EQ(Window->Dialogs, 0);
    EXPECT_FALSE(QFileInfo::exists(Bin() + QStringLiteral("/bank1.bin")));

    // The second run in the same window asks again: a No is not remembered, and the Yes holds for
    // this run.
    Messages.Answers = {true};
    Window->Update_Device();
    EXPECT_EQ(Messages.Default_No_Questions, (QStringList{question, question}));
    EXPECT_EQ(Window->Dialogs, 1);
    EXPECT_EQ(Messages.Errors, QStringList());
    const TCompiled_Banks expected = Compile_Configuration(
        {App.Files.Par_Gen, App.Files.IEC61850_Variables, App.Files.TLS_Known_Cert}, u'.');
    EXPECT_EQ(Read_File_Bytes(Bin() + QStringLiteral("/bank1.bin")), expected.Bank1);
    EXPECT_FALSE(QFileInfo::exists(App.Files.Par_Gen)) << "nothing is written for Step 2";
}

TEST_F(Update_Device, Without_An_Open_Configuration)
{
    App.Project_Dir.clear();
    // App.Files still holds the old paths until Set_Files is called again.
    App.Set_Files();
    Window->Update_Device();
    EXPECT_EQ(Messages.Errors, QStringList{App.Lang[Txt::Msg_Project_Not_Valid]});
    EXPECT_EQ(Window->Dialogs, 0);
    // With Project_Dir empty, Bin() would be "/bin", a system folder on many machines. The test
    // looks for a relative "bin" in the working directory instead.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("bin")));
}

// A configuration folder removed behind the program's back (another window, a file
// manager) would otherwise compile as an empty configuration: its folder would come
// back with default banks, ready for the device.
TEST_F(Update_Device, Configuration_Folder_Removed_While_Open)
{
    Write(QStringLiteral("ParGen.xml"), "<Par_Gen><NTP_Server_URL>ntp</NTP_Server_URL></Par_Gen>");
    // App is not told: Project_Dir and the file paths still name the folder that is gone.
    ASSERT_TRUE(QDir(App.Project_Dir).removeRecursively());
    Window->Update_Device();
    EXPECT_EQ(Messages.Errors, QStringList{App.Lang[Txt::Msg_Project_Not_Valid]});
    EXPECT_EQ(Window->Dialogs, 0);
    EXPECT_FALSE(QFileInfo::exists(App.Project_Dir));
}
