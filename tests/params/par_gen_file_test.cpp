#include "params/par_gen.h"
#include "params_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>
#include <utility>
#include <vector>

namespace {

class Par_Gen_File : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Path = Dir.filePath(QStringLiteral("ParGen.xml"));
    }

    TPar_Gen_Read Read_Text(const QByteArray& xml)
    {
        Write_File_Bytes(Path, xml);
        return Read_ParGen(Path);
    }

    QTemporaryDir Dir;
    QString Path;
};

QString Address(const TPar_Gen& par, const char* prefix)
{
    QStringList bytes;
    for (int i = 1; i <= 4; ++i)
        bytes << Value_Of(par, (QByteArray(prefix) + QByteArray::number(i)).constData());
    return bytes.join(u'.');
}

// The names of the root's children and the nodes at document level.
std::pair<QStringList, QStringList> Structure(const QByteArray& xml)
{
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_comments);
    QStringList children;
    for (pugi::xml_node n : doc.first_child().children())
        children << QString::fromUtf8(n.name());
    QStringList top;
    for (pugi::xml_node n : doc.children())
        top << (n.type() == pugi::node_comment ? QStringLiteral("<!--%1-->").arg(QString::fromUtf8(n.value()))
                                               : QString::fromUtf8(n.name()));
    return {children, top};
}

QStringList Key_Names()
{
    QStringList names;
    for (const TPar_Gen_Key& key : Par_Gen_Keys())
        names << QString::fromLatin1(key.Name);
    return names;
}

} // namespace

TEST_F(Par_Gen_File, no_file_gives_the_defaults_of_a_new_configuration)
{
    const TPar_Gen_Read read = Read_ParGen(Path);
    EXPECT_TRUE(read.Error.isEmpty());
    const TPar_Gen& p = read.Values;
    EXPECT_EQ(Address(p, "IEC61850_Server_IP"), "192.168.0.10");
    EXPECT_EQ(Address(p, "IEC61850_Server_SM"), "255.255.255.0");
    EXPECT_EQ(Address(p, "IEC61850_Server_GAT"), "192.168.0.1");
    EXPECT_FALSE(p.IEC61850_Server_EN_GAT);
    EXPECT_EQ(p.IEC61850_Server_Port, "102");
    EXPECT_EQ(Address(p, "Ethernet_IP"), "192.168.0.5");
    EXPECT_EQ(Address(p, "Ethernet_SM"), "255.255.255.0");
    EXPECT_EQ(Address(p, "Ethernet_GAT"), "192.168.0.1");
    EXPECT_EQ(p.Ethernet_TCP_Port, "10001");
    EXPECT_EQ(p.Ethernet_UDP_Port, "10001");
    EXPECT_EQ(Address(p, "Eth_Conn_Primary_DNS"), "8.8.8.8");
    EXPECT_EQ(Address(p, "Eth_Conn_Secondary_DNS"), "8.8.8.8");
    EXPECT_FALSE(p.Eth_Conn_Enable_DNS);
    EXPECT_TRUE(p.NTP_Server_URL.isEmpty());
    EXPECT_TRUE(p.NTP_Poll_Time.isEmpty());
    EXPECT_FALSE(QFile::exists(Path));
}

TEST_F(Par_Gen_File, a_file_in_the_written_layout_reads_and_writes_back_byte_for_byte)
{
    const QByteArray original = Read_File_Bytes(Test_Data(QStringLiteral("params/full.xml")));
    const TPar_Gen_Read read = Read_Text(original);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    EXPECT_EQ(read.Values.IEC61850_Server_Password, "p&<w>d");
    EXPECT_EQ(read.Values.Ethernet_UDP_Port, "007");
    EXPECT_EQ(read.Values.TLS_Server_Server_Certificate,
              "-----BEGIN CERTIFICATE-----\nMIIBszCCAV2gAwIBAgIUJ\nZ29vZA==\n-----END CERTIFICATE-----");
    EXPECT_TRUE(read.Values.TLS_Server_Enable);
    EXPECT_TRUE(read.Values.Eth_Conn_Enable_DNS);

    const QString copy = Dir.filePath(QStringLiteral("copy.xml"));
    ASSERT_EQ(Write_ParGen(copy, read.Values), QString());
    EXPECT_EQ(Read_File_Bytes(copy), original);
}

// Each case: a file's content and the values it must give.
struct TRead_Case {
    const char* Name;
    QByteArray Xml;
    std::vector<std::pair<const char*, const char*>> Expected;
};

void PrintTo(const TRead_Case& c, std::ostream* os)
{
    *os << c.Name;
}

class Par_Gen_Read_Cases : public Par_Gen_File, public ::testing::WithParamInterface<TRead_Case> {};

TEST_P(Par_Gen_Read_Cases, values)
{
    const TPar_Gen_Read read = Read_Text(GetParam().Xml);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    for (const auto& [key, value] : GetParam().Expected)
        EXPECT_EQ(Value_Of(read.Values, key), QString::fromUtf8(value)) << key;
}

namespace {

// full.xml with the elements of the given names removed and texts replaced.
QByteArray Full_Without(const QStringList& removed,
                        const std::vector<std::pair<const char*, const char*>>& set = {})
{
    const QByteArray original = Read_File_Bytes(Test_Data(QStringLiteral("params/full.xml")));
    pugi::xml_document doc;
    doc.load_buffer(original.constData(), size_t(original.size()),
                    pugi::parse_default | pugi::parse_comments);
    pugi::xml_node root = doc.first_child();
    for (const QString& name : removed)
        root.remove_child(name.toUtf8().constData());
    for (const auto& [name, text] : set) {
        pugi::xml_node e = root.child(name);
        if (!e)
            e = root.append_child(name);
        e.text().set(text);
    }
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArray::fromStdString(out.str());
}

QByteArray Doc(const char* body)
{
    return QByteArray("<Par_Gen>") + body + "</Par_Gen><!--SW_VERSION = 1.004-->";
}

const std::vector<std::pair<const char*, const char*>> Key_Missing_Values = {
    {"IEC61850_Server_IP1", "192"},   {"IEC61850_Server_IP4", "10"},   {"IEC61850_Server_SM4", "0"},
    {"IEC61850_Server_GAT4", "1"},    {"IEC61850_Server_EN_GAT", "0"}, {"IEC61850_Server_Port", "102"},
    {"Eth_Conn_Enable_DNS", "0"},     {"Eth_Conn_Primary_DNS1", "8"},  {"Eth_Conn_Secondary_DNS3", "4"},
    {"Eth_Conn_Secondary_DNS4", "4"}, {"TLS_Server_Enable", "0"},      {"Ethernet_IP4", "5"},
    {"Ethernet_TCP_Port", "10001"},   {"NTP_Poll_Time", ""},           {"TLS_Server_Key", ""},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Files, Par_Gen_Read_Cases,
    ::testing::Values(
        TRead_Case{"secondary_dns_missing_reads_8_8_4_4",
                   Full_Without({"Eth_Conn_Secondary_DNS1", "Eth_Conn_Secondary_DNS2",
                                 "Eth_Conn_Secondary_DNS3", "Eth_Conn_Secondary_DNS4"}),
                   {{"Eth_Conn_Secondary_DNS1", "8"},
                    {"Eth_Conn_Secondary_DNS2", "8"},
                    {"Eth_Conn_Secondary_DNS3", "4"},
                    {"Eth_Conn_Secondary_DNS4", "4"},
                    {"Eth_Conn_Primary_DNS1", "1"}}},
        TRead_Case{"one_server_byte_from_its_ethernet_key",
                   Full_Without({"IEC61850_Server_IP3"}, {{"Ethernet_IP3", "7"}}),
                   {{"IEC61850_Server_IP1", "10"},
                    {"IEC61850_Server_IP2", "1"},
                    {"IEC61850_Server_IP3", "7"},
                    {"IEC61850_Server_IP4", "3"},
                    {"Ethernet_IP3", "7"}}},
        TRead_Case{
            "whole_server_address_from_the_ethernet_keys",
            Doc("<Ethernet_IP1>10</Ethernet_IP1><Ethernet_IP2>0</Ethernet_IP2><Ethernet_IP3>0</Ethernet_IP3>"
                "<Ethernet_IP4>9</Ethernet_IP4><Ethernet_EN_GAT>1</Ethernet_EN_GAT>"),
            {{"IEC61850_Server_IP1", "10"},
             {"IEC61850_Server_IP2", "0"},
             {"IEC61850_Server_IP3", "0"},
             {"IEC61850_Server_IP4", "9"},
             {"Ethernet_IP4", "9"},
             {"IEC61850_Server_EN_GAT", "1"},
             // Neither key: the server's own constants, not the Ethernet ones.
             {"IEC61850_Server_SM4", "0"},
             {"IEC61850_Server_GAT4", "1"}}},
        TRead_Case{"server_and_ethernet_both_missing_take_the_server_constant",
                   Doc("<Ethernet_IP1>10</Ethernet_IP1>"),
                   {{"IEC61850_Server_IP1", "10"}, {"IEC61850_Server_IP4", "10"}, {"Ethernet_IP4", "5"}}},
        TRead_Case{
            "legacy_dns_where_the_new_key_is_missing",
            Doc("<IEC61850_Server_DNS1>4</IEC61850_Server_DNS1><IEC61850_Server_DNS2>1</IEC61850_Server_DNS2>"
                "<Eth_Conn_Primary_DNS1>9</Eth_Conn_Primary_DNS1><IEC61850_Server_EN_DNS>1"
                "</IEC61850_Server_EN_DNS>"),
            {{"Eth_Conn_Primary_DNS1", "9"},
             {"Eth_Conn_Primary_DNS2", "1"},
             {"Eth_Conn_Primary_DNS3", "8"},
             {"Eth_Conn_Enable_DNS", "1"}}},
        TRead_Case{"new_dns_flag_wins_over_the_legacy_one",
                   Doc("<Eth_Conn_Enable_DNS>0</Eth_Conn_Enable_DNS><IEC61850_Server_EN_DNS>1</"
                       "IEC61850_Server_EN_DNS>"),
                   {{"Eth_Conn_Enable_DNS", "0"}}},
        TRead_Case{"flags_are_true_for_exactly_1",
                   Doc("<Ethernet_EN_GAT>true</Ethernet_EN_GAT><Eth_Conn_DHCP_Cable> 1</Eth_Conn_DHCP_Cable>"
                       "<Eth_Conn_Enable_DNS>1</Eth_Conn_Enable_DNS><IEC61850_Server_EN_GAT>01</"
                       "IEC61850_Server_EN_GAT>"),
                   {{"Ethernet_EN_GAT", "0"},
                    {"Eth_Conn_DHCP_Cable", "0"},
                    {"Eth_Conn_Enable_DNS", "1"},
                    {"IEC61850_Server_EN_GAT", "0"}}},
        TRead_Case{"tls_flags_are_read_as_numbers",
                   Doc("<TLS_Server_Enable>01</TLS_Server_Enable>"
                       "<TLS_Server_Enable_Known_Cert> $1</TLS_Server_Enable_Known_Cert>"),
                   {{"TLS_Server_Enable", "1"}, {"TLS_Server_Enable_Known_Cert", "1"}}},
        TRead_Case{"tls_flag_not_a_number_or_not_1",
                   Doc("<TLS_Server_Enable>abc</TLS_Server_Enable>"
                       "<TLS_Server_Enable_Known_Cert>2</TLS_Server_Enable_Known_Cert>"),
                   {{"TLS_Server_Enable", "0"}, {"TLS_Server_Enable_Known_Cert", "0"}}},
        TRead_Case{"empty_element_is_the_empty_text",
                   Doc("<Ethernet_TCP_Port/><IEC61850_Server_IP1></IEC61850_Server_IP1><Ethernet_IP1>5</"
                       "Ethernet_IP1>"),
                   {{"Ethernet_TCP_Port", ""}, {"IEC61850_Server_IP1", ""}}},
        TRead_Case{
            "blanks_and_line_breaks_are_kept",
            Doc("<NTP_Server_URL> a b </NTP_Server_URL><Eth_Conn_Device_Name>   </Eth_Conn_Device_Name>"
                "<TLS_Server_Key>A\r\nB\nC</TLS_Server_Key>"),
            {{"NTP_Server_URL", " a b "}, {"Eth_Conn_Device_Name", "   "}, {"TLS_Server_Key", "A\nB\nC"}}},
        TRead_Case{"element_with_other_content_is_missing_and_falls_back",
                   Doc("<IEC61850_Server_IP2><x>1</x></IEC61850_Server_IP2><Ethernet_IP2>77</Ethernet_IP2>"
                       "<Ethernet_IP3>1<!--c-->2</Ethernet_IP3>"),
                   {{"IEC61850_Server_IP2", "77"}, {"Ethernet_IP3", "0"}, {"IEC61850_Server_IP3", "0"}}},
        TRead_Case{"cdata_is_a_text",
                   Doc("<NTP_Server_URL><![CDATA[a<b]]></NTP_Server_URL>"),
                   {{"NTP_Server_URL", "a<b"}}},
        TRead_Case{
            "names_are_case_sensitive_and_the_first_element_counts",
            Doc("<ethernet_ip1>1</ethernet_ip1><Ethernet_IP2>3</Ethernet_IP2><Ethernet_IP2>4</Ethernet_IP2>"),
            {{"Ethernet_IP1", "192"}, {"Ethernet_IP2", "3"}}},
        TRead_Case{"wifi_dhcp_is_never_read",
                   Doc("<Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi>"),
                   {{"Eth_Conn_DHCP_WiFi", "0"}}},
        TRead_Case{"any_root_name_counts",
                   "<Other><Ethernet_IP1>1</Ethernet_IP1></Other>",
                   {{"Ethernet_IP1", "1"}, {"IEC61850_Server_IP1", "1"}}},
        TRead_Case{"root_without_keys_gives_the_key_missing_values", Doc(""), Key_Missing_Values}),
    [](const ::testing::TestParamInfo<TRead_Case>& info) { return std::string(info.param.Name); });

TEST_F(Par_Gen_File, rewriting_an_older_file_keeps_the_50_keys_and_drops_the_rest)
{
    const TPar_Gen_Read read = Read_Text(Read_File_Bytes(Test_Data(QStringLiteral("params/legacy.xml"))));
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    EXPECT_EQ(Address(read.Values, "Eth_Conn_Primary_DNS"), "4.2.2.1");
    EXPECT_TRUE(read.Values.Eth_Conn_Enable_DNS);
    EXPECT_TRUE(read.Values.IEC61850_Server_EN_GAT); // from Ethernet_EN_GAT
    EXPECT_FALSE(read.Values.Eth_Conn_DHCP_WiFi);

    ASSERT_EQ(Write_ParGen(Path, read.Values), QString());
    const QByteArray written = Read_File_Bytes(Path);
    const auto [children, top] = Structure(written);
    EXPECT_EQ(children, Key_Names());
    EXPECT_EQ(top, QStringList({QStringLiteral("Par_Gen"), QStringLiteral("<!--SW_VERSION = 1.004-->")}));
    EXPECT_TRUE(written.startsWith("<Par_Gen><IEC61850_Server_IP1>192</IEC61850_Server_IP1>"));
    EXPECT_TRUE(written.contains("<Eth_Conn_DHCP_WiFi>0</Eth_Conn_DHCP_WiFi>"));
    EXPECT_TRUE(written.contains("<Eth_Conn_Primary_DNS1>4</Eth_Conn_Primary_DNS1>"));
    EXPECT_FALSE(written.contains("IEC61850_Server_DNS"));
    EXPECT_FALSE(written.contains("Modbus"));
    EXPECT_FALSE(written.contains('\n'));
    // A second round changes nothing.
    ASSERT_EQ(Write_ParGen(Path, Read_ParGen(Path).Values), QString());
    EXPECT_EQ(Read_File_Bytes(Path), written);
}

TEST_F(Par_Gen_File, multi_line_texts_round_trip)
{
    TPar_Gen par;
    par.TLS_Server_Key =
        QStringLiteral("-----BEGIN PRIVATE KEY-----\nAAAA\n\nBBBB\n-----END PRIVATE KEY-----\n");
    par.TLS_Server_Root_Certificate = QStringLiteral("line 1\nline <2> & \"3\"\n  indented");
    par.Eth_Conn_Device_Name = QStringLiteral("n\u00e4me \u2013 7");
    par.NTP_Poll_Time = QStringLiteral("007");
    ASSERT_EQ(Write_ParGen(Path, par), QString());
    EXPECT_TRUE(Read_File_Bytes(Path).contains("<NTP_Poll_Time>007</NTP_Poll_Time>"));
    const TPar_Gen_Read read = Read_ParGen(Path);
    EXPECT_EQ(read.Values, par);
}

// A file from a Windows editor: CR LF between the elements, and values that hold a
// carriage return as &#13;. The values keep it through a save, so a configuration
// confirmed without changes compiles to the same bytes.
TEST_F(Par_Gen_File, carriage_return_in_a_value_survives_a_save)
{
    const TPar_Gen_Read read = Read_ParGen(Test_Data(QStringLiteral("params/carriage_return.xml")));
    ASSERT_EQ(read.Error, QString());
    EXPECT_EQ(read.Values.IEC61850_Server_Password, QStringLiteral("pass\rword"));
    EXPECT_EQ(read.Values.TLS_Server_Root_Certificate,
              QStringLiteral("-----BEGIN CERTIFICATE-----\r\nMIIB\r\n-----END CERTIFICATE-----\r"));
    EXPECT_EQ(read.Values.NTP_Poll_Time, QStringLiteral("6\r0"));
    ASSERT_EQ(Write_ParGen(Path, read.Values), QString());
    EXPECT_EQ(Read_ParGen(Path).Values, read.Values);
}

TEST_F(Par_Gen_File, written_file_is_for_its_owner_only)
{
    Write_File_Bytes(Path, "<Par_Gen/>");
    QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_EQ(File_Mode(Path), 0644u);
    ASSERT_EQ(Write_ParGen(Path, TPar_Gen{}), QString());
    EXPECT_EQ(File_Mode(Path), 0600u);

    const QString fresh = Dir.filePath(QStringLiteral("fresh.xml"));
    ASSERT_EQ(Write_ParGen(fresh, TPar_Gen{}), QString());
    EXPECT_EQ(File_Mode(fresh), 0600u);
}

TEST_F(Par_Gen_File, unwritable_folder_reports_and_leaves_the_old_file)
{
    const QString folder = Dir.filePath(QStringLiteral("Config"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                          | QFile::ExeGroup);
    const QString path = folder + QStringLiteral("/ParGen.xml");
    const QByteArray old = Read_File_Bytes(Test_Data(QStringLiteral("params/legacy.xml")));
    Write_File_Bytes(path, old);
    QString error;
    {
        TUnwritable_Folder lock(folder);
        error = Write_ParGen(path, TPar_Gen{});
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("ParGen.xml"))) << error.toStdString();
    EXPECT_EQ(Read_File_Bytes(path), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ParGen.xml")});
}

TEST_F(Par_Gen_File, malformed_file_reports_where_and_gives_the_no_file_values)
{
    const QByteArray bad = Read_File_Bytes(Test_Data(QStringLiteral("params/malformed.xml")));
    const TPar_Gen_Read read = Read_Text(bad);
    EXPECT_TRUE(read.Error.contains(QStringLiteral("ParGen.xml"))) << read.Error.toStdString();
    EXPECT_TRUE(read.Error.contains(QStringLiteral("line 2"))) << read.Error.toStdString();
    EXPECT_EQ(read.Values, TPar_Gen{});
    EXPECT_EQ(Read_File_Bytes(Path), bad);
}

// A file that starts with a declaration or a comment gives nothing: an error naming the
// cause, and the values of a missing file, never keys silently missing.
TEST_F(Par_Gen_File, rootless_file_names_the_cause_and_gives_the_no_file_values)
{
    const std::pair<QByteArray, const char*> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Full_Without({}),
         "starts with an XML declaration: no usable root"},
        {"<!--SW_VERSION = 1.004-->" + Full_Without({}), "starts with a comment: no usable root"},
    };
    for (const auto& [xml, cause] : cases) {
        const TPar_Gen_Read read = Read_Text(xml);
        EXPECT_EQ(read.Error,
                  QDir::toNativeSeparators(Path) + QStringLiteral(": ") + QString::fromLatin1(cause));
        EXPECT_EQ(read.Values, TPar_Gen{});
    }
}

// A value no XML file can carry is refused with the key's name, and the file stays.
TEST_F(Par_Gen_File, value_xml_cannot_carry_is_not_written)
{
    Write_File_Bytes(Path, "old");
    for (const char16_t bad : {0x0001, 0x0000, 0x001F, 0xFFFE, 0xFFFF, 0xD800}) {
        TPar_Gen par;
        par.TLS_Server_Key = QStringLiteral("ab") + QChar(bad) + QStringLiteral("c");
        const QString error = Write_ParGen(Path, par);
        EXPECT_EQ(error, QDir::toNativeSeparators(Path)
                             + QStringLiteral(": TLS_Server_Key holds U+%1 (character 3), which an XML file "
                                              "cannot carry; not written")
                                   .arg(QString::number(uint(bad), 16).toUpper().rightJustified(4, u'0')));
        EXPECT_EQ(Read_File_Bytes(Path), QByteArray("old"));
    }
    // Tab, line breaks, a pair of surrogates and U+FFFD are text like any other.
    TPar_Gen par;
    par.TLS_Server_Key = QStringLiteral("a\tb\nc\rd") + QString::fromUcs4(U"\U0001F600\uFFFD");
    ASSERT_EQ(Write_ParGen(Path, par), QString());
    EXPECT_EQ(Read_ParGen(Path).Values.TLS_Server_Key, par.TLS_Server_Key);
}

TEST_F(Par_Gen_File, empty_or_unreadable_file_is_reported)
{
    EXPECT_FALSE(Read_Text("").Error.isEmpty());
    // A folder where the file should be.
    const QString folder = Dir.filePath(QStringLiteral("AsFolder.xml"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const TPar_Gen_Read read = Read_ParGen(folder);
    EXPECT_FALSE(read.Error.isEmpty());
    EXPECT_EQ(read.Values, TPar_Gen{});
}
