#include "fleet/device_list.h"

#include "lang/lang_strings.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

int Column_Named(const char* name)
{
    const QVector<TDevice_Column>& columns = Device_List_Columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].Name == S(name))
            return c;
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
}

TDevice_List From_Csv(const QByteArray& bytes, const QString& folder = {})
{
    static const TLang_Strings lang;
    return Device_List_From_Csv(bytes, folder, lang);
}

TEST(Device_List, The_Columns_Are_The_Keys_The_Groups_And_The_Pem_Files)
{
    QStringList groups;
    for (const TDevice_Column& column : Device_List_Columns()) {
        if (column.Kind == TDevice_Column_Kind::Octets)
            groups << column.Name;
    }
    EXPECT_EQ(groups, (QStringList{S("IEC61850_Server_IP"), S("IEC61850_Server_SM"), S("IEC61850_Server_GAT"),
                                   S("Eth_Conn_Primary_DNS"), S("Eth_Conn_Secondary_DNS"), S("Ethernet_IP"),
                                   S("Ethernet_SM"), S("Ethernet_GAT")}));
    // Two columns, every key, eight groups, three files.
    EXPECT_EQ(Device_List_Columns().size(), 2 + 50 + 8 + 3);
    EXPECT_EQ(Device_List_Columns()[Column_Named("TLS_Server_Key_File")].Keys.first()->Name,
              std::string_view("TLS_Server_Key"));
}

TEST(Device_List, Rows_Keep_Their_Lines_Across_Quoted_Line_Breaks_And_Blank_Lines)
{
    // UTF-16 with tabs, as a spreadsheet's "Unicode text" saves it.
    const QString text = S("CONFIGURATION\teth_conn_device_name\r\n"
                           "U1\t\"two\r\nlines\"\r\n"
                           "\t\r\n"
                           "U2\t\r\n"
                           "\tname only\r\n"
                           "\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const TDevice_List list = From_Csv(bytes);
    ASSERT_TRUE(list.Error.isEmpty()) << list.Error.toStdString();
    ASSERT_EQ(list.Rows.size(), 3);
    EXPECT_EQ(list.Rows[0].Line, 2);
    EXPECT_EQ(list.Rows[0].Configuration, S("U1"));
    ASSERT_EQ(list.Rows[0].Cells.size(), 1);
    EXPECT_EQ(list.Rows[0].Cells[0].Text, S("two\r\nlines"));
    EXPECT_EQ(list.Rows[1].Line, 5);
    EXPECT_TRUE(list.Rows[1].Cells.isEmpty()); // an empty cell keeps the unit's value
    // A row without a name is a row: its refusal names it.
    EXPECT_EQ(list.Rows[2].Line, 6);
    EXPECT_EQ(Device_Row_Values(list.Rows[2], {}).Column, S("Configuration"));
}

struct TCell_Case {
    const char* Column;
    const char* Text;
    const char* Refusal;       // a part of the reason, or nullptr when taken
    const char* Key = nullptr; // a key it sets, and the value
    const char* Value = nullptr;
};

class Device_Row_Cell : public ::testing::TestWithParam<TCell_Case> {};

TEST_P(Device_Row_Cell, Is_Taken_As_The_Form_Stores_It_Or_Refuses_Its_Row)
{
    const TCell_Case& c = GetParam();
    QTemporaryDir dir;
    Write_File_Bytes(dir.filePath(S("cert.pem")),
                     "-----BEGIN CERTIFICATE-----\nQQ==\n-----END CERTIFICATE-----\n");
    Write_File_Bytes(dir.filePath(S("big.pem")), QByteArray(1024 * 1024 + 1, 'A'));
    Write_File_Bytes(dir.filePath(S("latin1.pem")), "caf\xE9");
    Write_File_Bytes(dir.filePath(S("control.pem")), "-----BEGIN\x01");
    Make_Fifo(dir.filePath(S("fifo.pem")));
    QDir().mkpath(dir.filePath(S("sub")));
    TDevice_Row row;
    row.Line = 7;
    row.Configuration = S("Unit");
    row.Cells.append({Column_Named(c.Column), S(c.Text)});
    const TDevice_Values values = Device_Row_Values(row, dir.path());
    if (c.Refusal) {
        EXPECT_TRUE(values.Refused());
        EXPECT_EQ(values.Column, S(c.Column));
        EXPECT_TRUE(values.Refusal.contains(S(c.Refusal))) << values.Refusal.toStdString();
        EXPECT_TRUE(values.Keys.isEmpty());
        return;
    }
    ASSERT_FALSE(values.Refused()) << values.Refusal.toStdString();
    if (S(c.Column) == S("Address")) {
        EXPECT_EQ(values.Address.value_or(S("none")), S(c.Value));
        return;
    }
    TPar_Gen par;
    Apply_Device_Values(values, par);
    bool found = false;
    for (const auto& [key, text] : values.Keys) {
        if (key->Name == std::string_view(c.Key)) {
            found = true;
            EXPECT_EQ(text, S(c.Value));
        }
    }
    EXPECT_TRUE(found) << c.Key;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Device_Row_Cell,
    ::testing::Values(
        TCell_Case{"Address", "010.000.0.1", nullptr, nullptr, "10.0.0.1"},
        TCell_Case{"Address", "0.1.2.3", "not a device address"},
        TCell_Case{"Address", "10.0.0.1 ", "not a device address"},
        TCell_Case{"Ethernet_IP", "10.20.30.40", nullptr, "Ethernet_IP3", "30"},
        TCell_Case{"Ethernet_IP", "10.020.30.40", nullptr, "Ethernet_IP2", "20"},
        TCell_Case{"Ethernet_IP", "10.20.30.256", "'256' in '10.20.30.256' is not a number 0 to 255"},
        TCell_Case{"Eth_Conn_Primary_DNS", "1.2.3", "not a dotted address"},
        TCell_Case{"IEC61850_Server_GAT", "1.2.3.-4", "not a dotted address"},
        TCell_Case{"Ethernet_IP4", "0300", nullptr, "Ethernet_IP4",
                   "0300"}, // a key as typed; the form judges it
        TCell_Case{"Eth_Conn_Device_Name", " north 1 ", nullptr, "Eth_Conn_Device_Name", " north 1 "},
        TCell_Case{"Eth_Conn_Enable_DNS", "1", nullptr, "Eth_Conn_Enable_DNS", "1"},
        TCell_Case{"Ethernet_EN_GAT", "yes", "'yes' is neither 1 nor 0"},
        TCell_Case{"Eth_Conn_DHCP_WiFi", "1", "no Wi-Fi"},
        TCell_Case{"TLS_Server_Root_Certificate_File", "cert.pem", nullptr, "TLS_Server_Root_Certificate",
                   "-----BEGIN CERTIFICATE-----\nQQ==\n-----END CERTIFICATE-----\n"},
        TCell_Case{"TLS_Server_Key_File", "missing.pem", "No such file"},
        TCell_Case{"TLS_Server_Key_File", "big.pem", "larger than 1048576 bytes"},
        TCell_Case{"TLS_Server_Key_File", "latin1.pem", "not UTF-8"},
        TCell_Case{"TLS_Server_Key_File", "control.pem", "U+0001"},
        TCell_Case{"TLS_Server_Key_File", "fifo.pem", "fifo.pem"},
        TCell_Case{"TLS_Server_Key_File", "sub", "sub"}),
    [](const ::testing::TestParamInfo<TCell_Case>& info) { return std::to_string(info.index); });

TEST(Device_List, Configuration_Names_Follow_The_New_Configuration_Rule)
{
    for (const char* name : {"", ".hidden", "..", "a/b", "a\\b"})
        EXPECT_FALSE(Configuration_Name_Refusal(S(name)).isEmpty()) << name;
    for (const char* name : {"Unit 01", "Ünit-02", "a.b"})
        EXPECT_TRUE(Configuration_Name_Refusal(S(name)).isEmpty()) << name;
}

} // namespace
