// tessara-cli fleet create: units from a template and a device list, each compiled and
// decoded as the device would take it.
#include "cli/cli_process.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Arg(const char* text)
{
    return QString::fromUtf8(text);
}

const QByteArray Unit02_Pem = "-----BEGIN CERTIFICATE-----\nVW5pdDAy\n-----END CERTIFICATE-----\n";

class Fleet_Create : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Template = Dir.filePath(Arg("template"));
        Projects = Dir.filePath(Arg("PROJECTS"));
        Copy_Fixture_Files(Arg("compiler/full"), Template);
        QFile::remove(Template + Arg("/expected.json"));
        QDir().mkpath(Projects);
        QDir().mkpath(Dir.filePath(Arg("lists/pem")));
        Write_File_Bytes(Dir.filePath(Arg("lists/pem/unit02.pem")), Unit02_Pem);
        Template_Before = Tree_Summary(Template);
    }

    // The list in lists/, as a spreadsheet saves it: byte-order mark, ";" and CR LF.
    QString List(const QByteArray& name, const QByteArray& lines)
    {
        const QString path = Dir.filePath(Arg("lists/") + QString::fromLatin1(name));
        QByteArray text = "\xEF\xBB\xBF" + lines;
        text.replace("\n", "\r\n");
        Write_File_Bytes(path, text);
        return path;
    }

    TCli_Result Create(const QString& list, const QStringList& more = {})
    {
        return Run_Tessara_Cli(
            QStringList{Arg("fleet"), Arg("create"), Template, list, Arg("--projects"), Projects} + more);
    }

    QJsonObject Bank(const QString& unit, const char* bank)
    {
        const QString folder = Projects + u'/' + unit;
        const TCli_Result compiled = Run_Tessara_Cli({Arg("compile"), folder});
        EXPECT_EQ(compiled.Code, 0) << compiled.Err.toStdString();
        const TCli_Result dumped =
            Run_Tessara_Cli({Arg("dump"), folder + Arg("/bin/") + Arg(bank), Arg("--json")});
        EXPECT_EQ(dumped.Code, 0) << dumped.Err.toStdString();
        return QJsonDocument::fromJson(dumped.Out.toUtf8()).object();
    }

    QStringList Everything_In_Projects() const
    {
        return QDir(Projects).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir Dir;
    QString Template;
    QString Projects;
    QStringList Template_Before;
};

const QByteArray Five_Units = "Configuration;ethernet_ip;Ethernet_TCP_Port;Eth_Conn_Device_Name;"
                              "TLS_Server_Server_Certificate_File;Address;Eth_Conn_DHCP_Cable\n"
                              "Unit01;172.16.5.11;;\"north;1\";;010.0.0.1;0\n"
                              "Unit02;172.16.5.12;10010;dev-02;pem/unit02.pem;;\n"
                              "Unit03;172.16.5.13;10000;;;;\n"
                              "Unit04;172.16.5.300;;;;;\n"
                              "Unit05;172.16.5.15;;;;;\n";

TEST_F(Fleet_Create, Each_Unit_Carries_Its_Own_Values_And_A_Refused_Row_Leaves_Nothing)
{
    const TCli_Result run = Create(List("units.csv", Five_Units));
    EXPECT_EQ(run.Code, 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(Arg("line 2: Unit01: created\n")));
    EXPECT_TRUE(run.Out.contains(Arg("line 3: Unit02: created\n")));
    EXPECT_TRUE(run.Out.contains(Arg("line 6: Unit05: created\n")));
    EXPECT_TRUE(run.Out.endsWith(Arg("fleet create: 5 rows: 3 created, 0 rewritten, 2 refused\n")))
        << run.Out.toStdString();
    // The TLS findings of the template's material come as warnings, per unit.
    EXPECT_TRUE(run.Out.contains(Arg("line 2: Unit01: ParGen.xml: warning: not_pem: key")));
    // Refusals name the line, the column and the reason.
    EXPECT_TRUE(run.Err.contains(
        Arg("line 4: Unit03: Ethernet_TCP_Port: '10000': ")
        + Arg("Error Ethernet!! TCP Port must be between 0 and 65535 and different from 10000")))
        << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(
        Arg("line 5: Unit04: Ethernet_IP: '300' in '172.16.5.300' is not a number 0 to 255")))
        << run.Err.toStdString();
    // Nothing half-made, no building folder left behind.
    EXPECT_EQ(Everything_In_Projects(), (QStringList{Arg("Unit01"), Arg("Unit02"), Arg("Unit05")}));
    EXPECT_EQ(Tree_Summary(Template), Template_Before);

    struct TExpected {
        const char* Unit;
        const char* Ip;
        double Tcp_Port;
        const char* Device_Name;
        double Network_Flags;
        QString Server_Certificate;
    };
    const QString template_certificate =
        Arg("-----BEGIN CERTIFICATE-----\nU2VydmVyIGNlcnRpZmljYXRl\n-----END CERTIFICATE-----");
    const TExpected expected[] = {
        {"Unit01", "172.16.5.11", 10002, "north;1", 0, template_certificate},
        {"Unit02", "172.16.5.12", 10010, "dev-02", 1, QString::fromLatin1(Unit02_Pem)},
        {"Unit05", "172.16.5.15", 10002, "substation-7", 1, template_certificate},
    };
    for (const TExpected& e : expected) {
        SCOPED_TRACE(e.Unit);
        const QJsonObject bank1 = Bank(Arg(e.Unit), "bank1.bin");
        EXPECT_EQ(bank1.value(Arg("Ethernet_IP")).toString(), Arg(e.Ip));
        EXPECT_EQ(bank1.value(Arg("Ethernet_TCP_Port")).toDouble(), e.Tcp_Port);
        EXPECT_EQ(bank1.value(Arg("Eth_Conn_Device_Name")).toString(), Arg(e.Device_Name));
        EXPECT_EQ(bank1.value(Arg("Network_Flags")).toDouble(), e.Network_Flags);
        // Kept from the template where the list says nothing.
        EXPECT_EQ(bank1.value(Arg("Ethernet_UDP_Port")).toDouble(), 10003);
        EXPECT_EQ(bank1.value(Arg("IEC61850_Server_IP")).toString(), Arg("10.20.30.40"));
        const QJsonObject bank2 = Bank(Arg(e.Unit), "bank2.bin");
        EXPECT_EQ(bank2.value(Arg("Server_Certificate")).toObject().value(Arg("Text")).toString(),
                  e.Server_Certificate);
        EXPECT_EQ(bank2.value(Arg("Header")).toObject().value(Arg("Var_Number")).toDouble(), 3);
        // The tables are the template's, byte for byte.
        for (const char* table : {"IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
            EXPECT_EQ(Read_File_Bytes(Projects + u'/' + Arg(e.Unit) + u'/' + Arg(table)),
                      Read_File_Bytes(Template + u'/' + Arg(table)))
                << table;
    }
    EXPECT_EQ(Tree_Summary(Template), Template_Before);
}

TEST_F(Fleet_Create, An_Existing_Name_Is_Refused_Unless_Only_Its_Keys_Are_Rewritten)
{
    ASSERT_EQ(Create(List("first.csv", "Configuration,Ethernet_IP\nUnit01,172.16.5.11\n")).Code, 0);
    const QString unit = Projects + Arg("/Unit01");
    Write_File_Bytes(unit + Arg("/bin/bank1.bin"), "kept");
    const QStringList before = Tree_Summary(unit);
    const QString again = List("again.csv", "Configuration,Ethernet_TCP_Port\nUnit01,10020\nUnit06,10021\n");

    const TCli_Result refused = Create(again);
    EXPECT_EQ(refused.Code, 1);
    // The way out named as the command line has it.
    EXPECT_EQ(refused.Err,
              Arg("tessara-cli fleet create: line 2: Unit01: Configuration: a configuration "
                  "'Unit01' exists already (--replace-values rewrites its keys); nothing written\n"));
    EXPECT_TRUE(refused.Out.contains(Arg("line 3: Unit06: created\n")));
    EXPECT_EQ(Tree_Summary(unit), before);

    QDir(Projects + Arg("/Unit06")).removeRecursively();
    const TCli_Result rewritten = Create(again, {Arg("--replace-values")});
    EXPECT_EQ(rewritten.Code, 0) << rewritten.Err.toStdString();
    EXPECT_TRUE(rewritten.Out.contains(Arg("line 2: Unit01: values rewritten\n")));
    EXPECT_TRUE(rewritten.Out.endsWith(Arg("fleet create: 2 rows: 1 created, 1 rewritten, 0 refused\n")));
    // Only the row's key changed: the address of the first list stays, and the tables and
    // bin/ are untouched.
    const QString par_gen = QString::fromUtf8(Read_File_Bytes(unit + Arg("/ParGen.xml")));
    EXPECT_TRUE(par_gen.contains(Arg("<Ethernet_TCP_Port>10020</Ethernet_TCP_Port>")));
    EXPECT_TRUE(par_gen.contains(Arg("<Ethernet_IP4>11</Ethernet_IP4>")));
    EXPECT_TRUE(par_gen.contains(Arg("<Ethernet_UDP_Port>10003</Ethernet_UDP_Port>")));
    EXPECT_EQ(Read_File_Bytes(unit + Arg("/bin/bank1.bin")), QByteArray("kept"));
    for (const char* table : {"IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
        EXPECT_EQ(Read_File_Bytes(unit + u'/' + Arg(table)), Read_File_Bytes(Template + u'/' + Arg(table)));
    EXPECT_EQ(Tree_Summary(Template), Template_Before);
}

TEST_F(Fleet_Create, The_Template_Is_Never_A_Unit)
{
    // A template kept among the configurations, named by the list.
    const QString inside = Projects + Arg("/Template");
    Copy_Fixture_Files(Arg("compiler/full"), inside);
    const QStringList before = Tree_Summary(inside);
    Template = inside;
    const TCli_Result run = Create(List("self.csv", "Configuration,Ethernet_TCP_Port\nTemplate,10020\n"),
                                   {Arg("--replace-values")});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(Arg("line 2: Template: Configuration: 'Template' is the template")))
        << run.Err.toStdString();
    EXPECT_EQ(Tree_Summary(inside), before);
}

TEST_F(Fleet_Create, A_Name_Twice_Is_One_Unit_And_Missing_Template_Tables_Stay_Missing)
{
    QFile::remove(Template + Arg("/TLS_Known_Cert.xml"));
    const TCli_Result run = Create(List("twice.csv", "Configuration,Ethernet_IP\nUnit01,172.16.5.11\n"
                                                     "unit01,172.16.5.12\n,\nUnit02,\n"));
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(Arg("line 3: unit01: Configuration: 'unit01' is named on line 2 already")))
        << run.Err.toStdString();
    // The blank line is no unit.
    EXPECT_TRUE(run.Out.endsWith(Arg("fleet create: 3 rows: 2 created, 0 rewritten, 1 refused\n")))
        << run.Out.toStdString();
    EXPECT_EQ(Everything_In_Projects(), (QStringList{Arg("Unit01"), Arg("Unit02")}));
    EXPECT_EQ(QDir(Projects + Arg("/Unit02"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{Arg("IEC61850_Variables.xml"), Arg("ParGen.xml"), Arg("bin")}));
}

struct TList_Case {
    const char* Name;
    QByteArray List;
    const char* Error; // what standard error says
};

class Fleet_Create_Refused_List : public Fleet_Create, public ::testing::WithParamInterface<TList_Case> {};

TEST_P(Fleet_Create_Refused_List, Makes_Nothing)
{
    const TCli_Result run = Create(List("list.csv", GetParam().List));
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    EXPECT_TRUE(run.Err.contains(Arg(GetParam().Error))) << run.Err.toStdString();
    EXPECT_TRUE(Everything_In_Projects().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Fleet_Create_Refused_List,
    ::testing::Values(
        TList_Case{"unknown_column", "Configuration;Ethernet_Port\nUnit01;1\n",
                   "list.csv: Line 1: unknown column \"Ethernet_Port\""},
        TList_Case{"no_configuration", "Ethernet_IP\n1.2.3.4\n", "Line 1: no Configuration column"},
        TList_Case{"group_and_byte", "Configuration,Ethernet_IP,ETHERNET_IP4\nU,1.2.3.4,5\n",
                   "Line 1: the columns Ethernet_IP and Ethernet_IP4 both set Ethernet_IP4"},
        TList_Case{"file_and_field", "Configuration,TLS_Server_Key,TLS_Server_Key_File\nU,,\n",
                   "Line 1: the columns TLS_Server_Key and TLS_Server_Key_File both set TLS_Server_Key"},
        TList_Case{"repeated", "Configuration,Address,address\nU,1.2.3.4,\n",
                   "Line 1: the column \"address\" is named twice"},
        TList_Case{"unterminated_quote", "Configuration\nU\n\"V\n", "Line 3: a quoted field is not closed"}),
    [](const ::testing::TestParamInfo<TList_Case>& info) { return std::string(info.param.Name); });

TEST_F(Fleet_Create, A_Missing_Template_Or_List_Makes_Nothing_And_Usage_Is_Judged_First)
{
    const QString list = List("list.csv", "Configuration\nUnit01\n");
    Template = Dir.filePath(Arg("no_template"));
    const TCli_Result no_template = Create(list);
    EXPECT_EQ(no_template.Code, 1);
    EXPECT_TRUE(no_template.Err.contains(Arg("template: "))) << no_template.Err.toStdString();
    EXPECT_TRUE(Everything_In_Projects().isEmpty());

    const struct {
        QStringList Arguments;
        int Code;
    } usage[] = {
        {{Arg("fleet")}, 2},
        {{Arg("fleet"), Arg("frobnicate")}, 2},
        {{Arg("fleet"), Arg("create"), list}, 2},
        {{Arg("fleet"), Arg("create"), list, list, list}, 2},
        {{Arg("fleet"), Arg("create"), list, list, Arg("--replace-values"), Arg("--replace-values")}, 2},
        {{Arg("fleet"), Arg("create"), Arg("--help")}, 0},
        {{Arg("fleet"), Arg("--help")}, 0},
    };
    for (const auto& u : usage) {
        const TCli_Result run = Run_Tessara_Cli(u.Arguments);
        EXPECT_EQ(run.Code, u.Code) << u.Arguments.join(u' ').toStdString() << run.Err.toStdString();
    }
}

} // namespace
