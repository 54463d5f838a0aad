// tessara-cli resave: files come back as the forms' OK writes them, refused files stay.
#include "cli/cli_process.h"
#include "cli/form_on_folder.h"

#include "compiler/bank_compiler.h"
#include "params/par_gen.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <pugixml.hpp>
#include <sys/stat.h>

namespace {

unsigned File_Mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return unsigned(st.st_mode & 07777);
}

QStringList Key_Names()
{
    QStringList names;
    for (const TPar_Gen_Key& key : Par_Gen_Keys())
        names << QString::fromLatin1(key.Name);
    return names;
}

const char* const Legacy_Keys[] = {"IEC61850_Server_DNS1", "IEC61850_Server_DNS2", "IEC61850_Server_DNS3",
                                   "IEC61850_Server_DNS4", "IEC61850_Server_EN_DNS"};

TEST(Cli_Resave, Legacy_Parameters_Get_The_Current_Layout_With_The_Values_The_Form_Shows)
{
    QTemporaryDir dir;
    Copy_Fixture_Files(QStringLiteral("cli/legacy_dns"), dir.path());
    const QString path = dir.path() + QStringLiteral("/ParGen.xml");
    const TConfig_Paths paths{path, dir.path() + QStringLiteral("/none.xml"),
                              dir.path() + QStringLiteral("/none.xml")};
    const QByteArray bank1_before = Compile_Configuration(paths, u'.').Bank1;
    TPar_Gen shown_before;
    {
        TForm_On_Folder form(TForm::Par_Gen, dir.path());
        shown_before = static_cast<TFParGen*>(form.Window.get())->Build_Par_Gen();
        EXPECT_TRUE(form.Messages.Shown.isEmpty());
    }

    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("resave"), dir.path()});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("ParGen.xml: rewritten\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/IEC61850_Variables.xml")))
        << "none is created";

    const QByteArray xml = Read_File_Bytes(path);
    pugi::xml_document doc;
    ASSERT_TRUE(
        doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_comments));
    QStringList children;
    for (pugi::xml_node n : doc.first_child().children())
        children << QString::fromUtf8(n.name());
    EXPECT_EQ(children, Key_Names());
    EXPECT_EQ(QString::fromUtf8(doc.first_child().name()), QStringLiteral("Par_Gen"));
    ASSERT_EQ(doc.first_child().next_sibling().type(), pugi::node_comment);
    EXPECT_STREQ(doc.first_child().next_sibling().value(), "SW_VERSION = 1.004");
    EXPECT_FALSE(doc.first_child().next_sibling().next_sibling());
    for (const char* legacy : Legacy_Keys)
        EXPECT_FALSE(xml.contains(legacy)) << legacy;
    EXPECT_FALSE(xml.contains("Modbus_Baud_Rate"));
    EXPECT_EQ(File_Mode(path), 0600u) << "the file holds the TLS key";

    // The values: the legacy DNS carried into the current keys, fallbacks resolved.
    const TPar_Gen after = Read_ParGen(path).Values;
    EXPECT_EQ(after, shown_before);
    EXPECT_TRUE(after.Eth_Conn_Enable_DNS);
    EXPECT_EQ(QStringList({after.Eth_Conn_Primary_DNS1, after.Eth_Conn_Primary_DNS2,
                           after.Eth_Conn_Primary_DNS3, after.Eth_Conn_Primary_DNS4}),
              QStringList({"4", "2", "2", "9"}));
    EXPECT_EQ(after.IEC61850_Server_IP3, QStringLiteral("7"));
    EXPECT_TRUE(after.TLS_Server_Enable);
    EXPECT_EQ(after.TLS_Server_Key,
              QStringLiteral("-----BEGIN PRIVATE KEY-----\na2V5\n-----END PRIVATE KEY-----"));
    {
        TForm_On_Folder form(TForm::Par_Gen, dir.path());
        EXPECT_EQ(static_cast<TFParGen*>(form.Window.get())->Build_Par_Gen(), shown_before);
    }

    // The compiler, which never reads the older keys, now gets the DNS servers.
    const QByteArray bank1_after = Compile_Configuration(paths, u'.').Bank1;
    EXPECT_EQ(bank1_before.mid(0x58C, 4), QByteArray(4, '\0'));
    EXPECT_EQ(bank1_after.mid(0x58C, 4), QByteArray("\x04\x02\x02\x09", 4));

    // A second resave has nothing left to change.
    const TCli_Result again = Run_Tessara_Cli({QStringLiteral("resave"), dir.path()});
    EXPECT_EQ(again.Code, 0);
    EXPECT_EQ(again.Out, QStringLiteral("ParGen.xml: rewritten, no change\n"));
    EXPECT_EQ(Read_File_Bytes(path), xml);
}

// resave writes byte for byte what the form's OK writes after loading the same file.
struct TSame_As_Form_Case {
    const char* Title;
    const char* File;
    QByteArray Content;
    TForm Form;
};

void PrintTo(const TSame_As_Form_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Cli_Resave_Same_As_Form : public ::testing::TestWithParam<TSame_As_Form_Case> {};

TEST_P(Cli_Resave_Same_As_Form, Bytes_Match)
{
    const TSame_As_Form_Case& c = GetParam();
    QTemporaryDir by_cli;
    QTemporaryDir by_form;
    const QString name = QString::fromLatin1(c.File);
    Write_File_Bytes(by_cli.path() + u'/' + name, c.Content);
    Write_File_Bytes(by_form.path() + u'/' + name, c.Content);

    const TCli_Result run =
        Run_Tessara_Cli({QStringLiteral("resave"), by_cli.path(), QStringLiteral("--drop-lost-rows")});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    {
        TForm_On_Folder form(c.Form, by_form.path());
        // --drop-lost-rows is the Yes to the form's question about rows it would drop.
        form.Messages.Answers = {true};
        form.Press_OK();
        ASSERT_EQ(form.Window->result(), QDialog::Accepted) << form.Messages.Shown.join(u'/').toStdString();
    }
    const QByteArray written = Read_File_Bytes(by_cli.path() + u'/' + name);
    EXPECT_EQ(written, Read_File_Bytes(by_form.path() + u'/' + name));
    EXPECT_EQ(File_Mode(by_cli.path() + u'/' + name), File_Mode(by_form.path() + u'/' + name));
    EXPECT_NE(written, c.Content);
}

QByteArray Many_Certificates(int count)
{
    QByteArray xml = "<TLS_Server_Known_Cert>";
    for (int i = 1; i <= count; ++i)
        xml += "<row Enable=\"" + QByteArray(i % 2 ? "yes" : "N") + "\" Certificate=\"C"
               + QByteArray::number(i) + "\"/>";
    return xml + "</TLS_Server_Known_Cert>";
}

INSTANTIATE_TEST_SUITE_P(
    Files, Cli_Resave_Same_As_Form,
    ::testing::Values(
        TSame_As_Form_Case{"legacy_parameters", "ParGen.xml",
                           Read_File_Bytes(Test_Data(QStringLiteral("cli/legacy_dns/ParGen.xml"))),
                           TForm::Par_Gen},
        TSame_As_Form_Case{"variables_missing_attributes", "IEC61850_Variables.xml",
                           "<IEC61850_Variables><row Name=\"A\" Type=\"Int\" Length=\"4\" Position=\"0\" "
                           "Conversion=\"None\" MultiplicationFactor=\"1,5\"/><row Enable=\"N\" Name=\"B\"/>"
                           "<row Name=\"\" Type=\"Int\"/><row Name=\"lost\"/></IEC61850_Variables>",
                           TForm::Variables},
        TSame_As_Form_Case{"certificates_beyond_the_table", "TLS_Known_Cert.xml", Many_Certificates(12),
                           TForm::Known_Cert}),
    [](const auto& info) { return std::string(info.param.Title); });

// A refused file keeps its bytes and its time stamp; the other files are still rewritten.
struct TRefused_Case {
    const char* Title;
    const char* File;
    QByteArray Content;
    const char* Message; // part of the report on standard error
};

void PrintTo(const TRefused_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Cli_Resave_Refused : public ::testing::TestWithParam<TRefused_Case> {};

TEST_P(Cli_Resave_Refused, File_Left_Unchanged)
{
    const TRefused_Case& c = GetParam();
    QTemporaryDir dir;
    Copy_Fixture_Files(QStringLiteral("cli/legacy_dns"), dir.path());
    Copy_Fixture_Files(QStringLiteral("compiler/full"), dir.path());
    const QString refused = dir.path() + u'/' + QString::fromLatin1(c.File);
    Write_File_Bytes(refused, c.Content);
    const QDateTime stamp = QFileInfo(refused).lastModified();
    const unsigned mode = File_Mode(refused);
    QTest::qWait(20); // a rewrite would show in the time stamp

    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("resave"), dir.path()});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Message))) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("left unchanged"))) << run.Err.toStdString();
    EXPECT_EQ(Read_File_Bytes(refused), c.Content);
    EXPECT_EQ(QFileInfo(refused).lastModified(), stamp);
    EXPECT_EQ(File_Mode(refused), mode);
    // Every other file of the folder was brought up to date.
    EXPECT_EQ(run.Out.count(QStringLiteral(": rewritten")), 2) << run.Out.toStdString();
    EXPECT_FALSE(run.Out.contains(QString::fromLatin1(c.File)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cli_Resave_Refused,
    ::testing::Values(
        TRefused_Case{"parameter_out_of_range", "ParGen.xml",
                      "<Par_Gen><Ethernet_IP2>300</Ethernet_IP2><NTP_Poll_Time>1</NTP_Poll_Time></Par_Gen>",
                      // The server address falls back on the Ethernet one, and is checked first.
                      "ParGen.xml: Error IEC61850 Server!! IP Address 2 must be between 0 and 255"},
        TRefused_Case{"parameters_not_XML", "ParGen.xml", "<Par_Gen><NTP_Poll_Time>", "ParGen.xml: "},
        TRefused_Case{
            "variable_length", "IEC61850_Variables.xml",
            "<IEC61850_Variables><row Enable=\"Y\" Name=\"A\" Length=\"abc\"/></IEC61850_Variables>",
            "IEC61850_Variables.xml: Error row 1!! Length must be between 1 and 4"},
        TRefused_Case{"variables_after_an_empty_name", "IEC61850_Variables.xml",
                      "<IEC61850_Variables><row Enable=\"N\" Name=\"A\"/><row Enable=\"N\"/>"
                      "<row Enable=\"N\" Name=\"C\"/></IEC61850_Variables>",
                      "row 2 has an empty Name, which ends the list: OK saves 1 of the file's 3 rows"},
        TRefused_Case{"certificates_beyond_the_table", "TLS_Known_Cert.xml", Many_Certificates(11),
                      "The file holds 11 certificates, more than the 10 rows of the table"}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST(Cli_Resave, A_Folder_Without_Configuration_Files_Fails)
{
    QTemporaryDir dir;
    for (const QString& folder : {dir.path(), dir.path() + QStringLiteral("/missing")}) {
        const TCli_Result run = Run_Tessara_Cli({QStringLiteral("resave"), folder});
        EXPECT_EQ(run.Code, 1) << folder.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
        EXPECT_FALSE(run.Err.isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
