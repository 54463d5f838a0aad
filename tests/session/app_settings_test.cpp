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
    const char* Xml; // nullptr: no file at all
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
        {"declaration first",
         "<?xml "
         "version=\"1.0\"?><Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>",
         TApp_Settings{}},
        {"comment first",
         "<!--x--><Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>",
         TApp_Settings{}},
        {"only enable_internet",
         "<Conf_Settings><lastinternet><enable_internet>1</enable_internet></lastinternet></Conf_Settings>",
         With([](TApp_Settings& s) { s.Internet_Enabled = true; })},
        {"flag spellings",
         "<Conf_Settings><lastinternet><enable_internet>true</enable_internet><enable_update> "
         "1</enable_update>"
         "<enable_jump_field_tables>1 "
         "</enable_jump_field_tables><Double_Click_Auto_Size>1</Double_Click_Auto_Size>"
         "</lastinternet></Conf_Settings>",
         With([](TApp_Settings& s) { s.Auto_Size_On_Double_Click = true; })},
        {"empty address stays empty", "<Conf_Settings><lastipadd><ipaddress/></lastipadd></Conf_Settings>",
         With([](TApp_Settings& s) { s.Device_Address.clear(); })},
        {"missing address gives the default", "<Conf_Settings><lastipadd/></Conf_Settings>", TApp_Settings{}},
        {"any root name",
         "<Other><lastproj><projectname>Plant "
         "A</projectname></lastproj><lastipadd><ipaddress>10.0.0.7</ipaddress>"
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

// The windows' places: written after the flags only when there is one, read back as
// written, and read tolerantly: an entry with a missing or bad value is passed over.
TEST(Save_Settings, Window_Places_Round_Trip_After_The_Flags)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
    TApp_Settings s;
    Remember_Window_Place(s, {QStringLiteral("FParGen"), -20, 30, 460, 380, {}});
    Remember_Window_Place(s, {QStringLiteral("FIEC61850_Variables"), 0, 0, 683, 380, {34, 52, 170}});
    // A later close of the same kind replaces its entry in place.
    Remember_Window_Place(s, {QStringLiteral("FParGen"), 10, 30, 460, 390, {}});
    ASSERT_EQ(s.Window_Places.size(), 2);
    ASSERT_TRUE(Save_Settings(path, s).isEmpty());
    const std::string bytes = Read_File_Bytes(path).toStdString();
    EXPECT_NE(bytes.find("<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet><lastwindows>"
                         "<window><name>FParGen</name><left>10</left><top>30</top><width>460</width>"
                         "<height>390</height></window><window><name>FIEC61850_Variables</name><left>0</left>"
                         "<top>0</top><width>683</width><height>380</height><columns>34,52,170</columns>"
                         "</window></lastwindows></Conf_Settings>"),
              std::string::npos)
        << bytes;
    EXPECT_EQ(Read_Settings(path), s);

    // A file a previous run wrote: read, and saved again byte for byte.
    const QString kept = Test_Data(QStringLiteral("settings/windows.xml"));
    const TApp_Settings read = Read_Settings(kept);
    ASSERT_EQ(read.Window_Places.size(), 2);
    EXPECT_EQ(read.Window_Places[1].Columns.size(), 13u);
    ASSERT_TRUE(Save_Settings(path, read).isEmpty());
    EXPECT_EQ(Read_File_Bytes(path), Read_File_Bytes(kept));
}

TEST(Read_Settings, Window_Places_With_Bad_Values_Are_Passed_Over)
{
    const auto file = [](const std::string& windows) {
        return "<Conf_Settings><lastwindows>" + windows + "</lastwindows></Conf_Settings>";
    };
    const auto window = [](const char* name, const char* left, const char* width, const char* more = "") {
        return std::string("<window><name>") + name + "</name><left>" + left + "</left><top>5</top><width>"
               + width + "</width><height>200</height>" + more + "</window>";
    };
    const TWindow_Place a{QStringLiteral("FBoot"), 12, 5, 449, 200, {}};
    const struct {
        const char* Name;
        std::string Xml;
        QList<TWindow_Place> Expected;
    } cases[] = {
        {"whole", file(window("FBoot", "12", "449")), {a}},
        {"width missing",
         file("<window><name>FBoot</name><left>1</left><top>5</top><height>200</height></window>"),
         {}},
        {"left not a number", file(window("FBoot", "x", "449")), {}},
        {"width zero", file(window("FBoot", "12", "0")), {}},
        {"beyond the coordinate limit", file(window("FBoot", "100001", "449")), {}},
        {"name with a blank", file(window("F Boot", "12", "449")), {}},
        {"name too long", file(window(std::string(65, 'F').c_str(), "12", "449")), {}},
        {"empty name", file(window("", "12", "449")), {}},
        {"bad columns leave the rectangle",
         file(window("FBoot", "12", "449", "<columns>34,x</columns>")),
         {a}},
        {"a zero column leaves the rectangle",
         file(window("FBoot", "12", "449", "<columns>34,0</columns>")),
         {a}},
        {"columns read",
         file(window("FBoot", "12", "449", "<columns>34, 52</columns>")),
         {TWindow_Place{a.Name, 12, 5, 449, 200, {34, 52}}}},
        {"the first of a kind", file(window("FBoot", "12", "449") + window("FBoot", "99", "300")), {a}},
        {"other elements ignored", file("<other/>" + window("FBoot", "12", "449") + "<!--c-->"), {a}},
        {"a value with markup",
         file("<window><name>FBoot</name><left><b>1</b></left><top>5</top><width>4</width>"
              "<height>2</height></window>"),
         {}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
        Write_File_Bytes(path, QByteArray::fromStdString(c.Xml));
        EXPECT_EQ(Read_Settings(path).Window_Places, c.Expected) << c.Name;
    }
}

// However many a hand-edited file holds, a bounded number is kept, and a save writes
// no more; so is a place outside the limits never kept.
TEST(Read_Settings, Window_Places_Are_Bounded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
    std::string xml = "<Conf_Settings><lastwindows>";
    for (int k = 0; k < 1000; ++k)
        xml += "<window><name>W" + std::to_string(k)
               + "</name><left>0</left><top>0</top><width>10</width>"
                 "<height>10</height></window>";
    xml += "</lastwindows></Conf_Settings>";
    Write_File_Bytes(path, QByteArray::fromStdString(xml));
    TApp_Settings s = Read_Settings(path);
    ASSERT_EQ(s.Window_Places.size(), Window_Place_Limits::Entries);
    EXPECT_EQ(s.Window_Places.back().Name, QStringLiteral("W31"));
    Remember_Window_Place(s, {QStringLiteral("Another"), 0, 0, 10, 10, {}});
    EXPECT_EQ(Find_Window_Place(s, QStringLiteral("Another")), nullptr);
    Remember_Window_Place(
        s, {QStringLiteral("W3"), 0, 0, 10, 10, std::vector<int>(Window_Place_Limits::Columns + 1, 5)});
    EXPECT_TRUE(Find_Window_Place(s, QStringLiteral("W3"))->Columns.empty());
    ASSERT_TRUE(Save_Settings(path, s).isEmpty());
    EXPECT_EQ(Read_Settings(path), s);
}

} // namespace
