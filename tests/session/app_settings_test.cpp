#include "session/app_settings.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct TSettings_Case {
    const char* Name;
    const char* Xml;       // nullptr: no file at all
    TApp_Settings Expected;
};

TApp_Settings With(std::function<void(TApp_Settings&)> change)
{
    TApp_Settings s;
    change(s);
    return s;
}

TEST(Read_Settings, Edge_Cases)
{
    const TSettings_Case cases[] = {
        {"no file", nullptr, TApp_Settings{}},
        {"not well-formed", "<Conf_Settings><lastproj>", TApp_Settings{}},
        {"declaration first", "<?xml version=\"1.0\"?><Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>",
         TApp_Settings{}},
        {"comment first", "<!--x--><Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>",
         TApp_Settings{}},
        {"only enable_internet",
         "<Conf_Settings><lastinternet><enable_internet>1</enable_internet></lastinternet></Conf_Settings>",
         With([](TApp_Settings& s) { s.Internet_Enabled = true; })},
        {"flag spellings",
         "<Conf_Settings><lastinternet><enable_internet>true</enable_internet><enable_update> 1</enable_update>"
         "<enable_jump_field_tables>1 </enable_jump_field_tables><Double_Click_Auto_Size>1</Double_Click_Auto_Size>"
         "</lastinternet></Conf_Settings>",
         With([](TApp_Settings& s) { s.Auto_Size_On_Double_Click = true; })},
        {"empty address stays empty", "<Conf_Settings><lastipadd><ipaddress/></lastipadd></Conf_Settings>",
         With([](TApp_Settings& s) { s.Device_Address.clear(); })},
        {"missing address gives the default", "<Conf_Settings><lastipadd/></Conf_Settings>", TApp_Settings{}},
        {"any root name",
         "<Other><lastproj><projectname>Plant A</projectname></lastproj><lastipadd><ipaddress>10.0.0.7</ipaddress>"
         "</lastipadd><lastlang><language>Italiano</language></lastlang></Other>",
         With([](TApp_Settings& s) {
             s.Project_Name = QStringLiteral("Plant A");
             s.Device_Address = QStringLiteral("10.0.0.7");
             s.Language = QStringLiteral("Italiano");
         })},
        {"values unchanged, not trimmed",
         "<Conf_Settings><lastproj><projectname> x </projectname></lastproj></Conf_Settings>",
         With([](TApp_Settings& s) { s.Project_Name = QStringLiteral(" x "); })},
    };
    for (const TSettings_Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
        if (c.Xml)
            Write_File_Bytes(path, c.Xml);
        EXPECT_EQ(Read_Settings(path), c.Expected) << c.Name;
    }
}

// A settings file that is there but cannot be read gives the defaults at once and says
// why; a missing or malformed one gives them silently.
TEST(Read_Settings, A_File_That_Cannot_Be_Read_Gives_The_Defaults_And_Its_Reason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
    const struct {
        const char* Name;
        std::function<void()> Make;
        const char* Says; // nullptr: no error
    } cases[] = {
        {"missing", [] {}, nullptr},
        {"malformed", [&] { Write_File_Bytes(path, "<Conf_Settings>"); }, nullptr},
        {"fifo", [&] { ::mkfifo(QFile::encodeName(path).constData(), 0600); }, "is a FIFO"},
        {"link to /dev/zero", [&] { QFile::link(QStringLiteral("/dev/zero"), path); }, "is a device"},
        {"larger than 1 MiB",
         [&] {
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             f.resize(1024 * 1024 + 1);
         },
         "is 1048577 bytes, more than the 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(path);
        c.Make();
        QString error;
        EXPECT_EQ(Read_Settings(path, &error), TApp_Settings{});
        if (!c.Says) {
            EXPECT_EQ(error, QString());
        } else {
            EXPECT_TRUE(error.startsWith(QDir::toNativeSeparators(path) + QStringLiteral(": ")))
                << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String(c.Says))) << error.toStdString();
        }
    }
}

TEST(Save_Settings, Writes_Every_Element_In_Order)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
    TApp_Settings s;
    s.Project_Name = QStringLiteral("Plant <A>");
    s.Update_Check_Enabled = true;
    ASSERT_TRUE(Save_Settings(path, s).isEmpty());
    EXPECT_EQ(Read_File_Bytes(path).toStdString(),
              "<Conf_Settings><lastproj><projectname>Plant &lt;A&gt;</projectname></lastproj>"
              "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
              "<lastlang><language>English</language></lastlang>"
              "<lastinternet><enable_internet>0</enable_internet><enable_update>1</enable_update>"
              "<enable_jump_field_tables>0</enable_jump_field_tables>"
              "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>");
}

TEST(Save_Settings, Round_Trips_Every_Flag_Combination)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
    for (int bits = 0; bits < 16; ++bits) {
        TApp_Settings s;
        s.Project_Name = QStringLiteral("P%1").arg(bits);
        s.Internet_Enabled = bits & 1;
        s.Update_Check_Enabled = bits & 2;
        s.Jump_On_Enter = bits & 4;
        s.Auto_Size_On_Double_Click = bits & 8;
        ASSERT_TRUE(Save_Settings(path, s).isEmpty());
        EXPECT_EQ(Read_Settings(path), s) << bits;
    }
}

// A value that holds a carriage return (written as &#13; by some editor) keeps it
// through a save; the line breaks between the elements are not values.
TEST(Save_Settings, Carriage_Return_In_A_Value_Survives_A_Save)
{
    const TApp_Settings read = Read_Settings(Test_Data(QStringLiteral("settings/carriage_return.xml")));
    EXPECT_EQ(read.Project_Name, QStringLiteral("Plant\r7"));
    EXPECT_EQ(read.Language, QStringLiteral("English\r"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
    ASSERT_TRUE(Save_Settings(path, read).isEmpty());
    EXPECT_EQ(Read_Settings(path), read);
}

TEST(Save_Settings, Failure_Returns_The_Message)
{
    QTemporaryDir dir;
    const QString error = Save_Settings(dir.filePath(QStringLiteral("missing/Tessara.xml")), TApp_Settings{});
    EXPECT_TRUE(error.contains(QStringLiteral("Tessara.xml"))) << error.toStdString();
}

} // namespace
