/*
 * Checks the places where the compiler shares a file format with the program's forms: the
 * parameter keys and the variables table. One file goes through both readers, or is saved by the
 * form's writer and then compiled, and the results are compared field by field. The two readers
 * are meant to differ in some defaults, and the first test holds those differences in place.
 * Offsets into the second bank come from Bank2_Layout, with the first variable record right after
 * the NTP text and the header.
 */
#include "compiler_fixture.h"

#include "common/table_attributes.h"
#include "params/par_gen.h"
#include "tables/iec61850_variables_file.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>

namespace PB = Parameter_Block;

namespace {

// The rows of the key table where the compiler reads otherwise than the form, seen from
// one file read by both: the older DNS keys, a missing Ethernet_IP4, a missing poll time.
TEST(Shared_Formats, Par_Gen_Keys_Read_Differently_By_Form_And_Compiler)
{
    // Leaves out Ethernet_IP4, the server address and the poll time on purpose, so that both
    // readers have to use their defaults.
    TConfig_Folder folder;
    folder.Write_Par_Gen({{"IEC61850_Server_EN_DNS", QStringLiteral("1")},
                          {"IEC61850_Server_DNS1", QStringLiteral("4")},
                          {"IEC61850_Server_DNS2", QStringLiteral("2")},
                          {"IEC61850_Server_DNS3", QStringLiteral("2")},
                          {"IEC61850_Server_DNS4", QStringLiteral("1")},
                          {"Ethernet_IP1", QStringLiteral("10")},
                          {"Ethernet_IP2", QStringLiteral("1")},
                          {"Ethernet_IP3", QStringLiteral("2")}});

    const TPar_Gen_Read form = Read_ParGen(folder.Paths().Par_Gen);
    ASSERT_TRUE(form.Error.isEmpty());
    EXPECT_TRUE(form.Values.Eth_Conn_Enable_DNS);
    EXPECT_EQ(QStringList({form.Values.Eth_Conn_Primary_DNS1, form.Values.Eth_Conn_Primary_DNS2,
                           form.Values.Eth_Conn_Primary_DNS3, form.Values.Eth_Conn_Primary_DNS4}),
              QStringList({"4", "2", "2", "1"}));
    // The same missing octet is 5 in the form and 10 (0A) in the bank below. Likewise the poll
    // time stays empty here and becomes 1000 there.
    EXPECT_EQ(form.Values.Ethernet_IP4, QStringLiteral("5"));
    EXPECT_EQ(form.Values.IEC61850_Server_IP4, QStringLiteral("10"));
    EXPECT_EQ(form.Values.NTP_Poll_Time, QString());

    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok()) << banks.Error.toStdString();
    EXPECT_EQ(banks.Bank1.mid(PB::Eth_Conn_Primary_DNS, 4), Hex("00 00 00 00"));
    EXPECT_EQ(banks.Bank1.mid(PB::Eth_Conn_Secondary_DNS, 4), Hex("00 00 00 00"));
    EXPECT_EQ(banks.Bank1.mid(PB::Ethernet_IP, 4), Hex("0A 01 02 0A"));
    // The server's fourth byte falls back on Ethernet_IP4, which is missing: the server's
    // own default.
    EXPECT_EQ(banks.Bank1.mid(PB::IEC61850_Server_IP, 4), Hex("0A 01 02 0A"));
    EXPECT_EQ(U32(banks.Bank1, PB::NTP_Poll_Time), 1000u);
}

// A variables table saved by the form compiles as the form shows it: the writer and the
// compiler's scan use the same names.
TEST(Shared_Formats, Saved_Variables_Compile_Field_By_Field)
{
    // The numbers expected for type, length, read-only, position and start bit are 6, 3, 1, 77 and
    // 5. They all differ, so two exchanged fields cannot pass unnoticed.
    TConfig_Folder folder;
    TIEC61850_Variable_Row row = New_IEC61850_Row();
    row[IEC61850_Col::Name] = QStringLiteral("Temp");
    row[IEC61850_Col::Type] = QStringLiteral("Float");
    row[IEC61850_Col::Length] = QStringLiteral("3");
    row[IEC61850_Col::Read_Only] = QStringLiteral("Y");
    row[IEC61850_Col::Position] = QStringLiteral("77");
    row[IEC61850_Col::Start_Bit] = QStringLiteral("5");
    row[IEC61850_Col::Conversion] = QStringLiteral("Float to Int");
    row[IEC61850_Col::Multiplication_Factor] = QStringLiteral("0.5");
    row[IEC61850_Col::Swap] = QStringLiteral("N");
    row[IEC61850_Col::Swap_Word] = QStringLiteral("Y");
    row[IEC61850_Col::Mnemonic] = QStringLiteral("not compiled");
    ASSERT_EQ(Save_IEC61850_Variables(folder.Paths().IEC61850_Variables, {row}), QString());

    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok()) << banks.Error.toStdString();
    namespace L = Bank2_Layout;
    // Start of the first variable's record. The table has a single row, so the V_ offsets below
    // count from here.
    const qsizetype record = qsizetype(L::NTP_Text_Size + L::Header_Size);
    EXPECT_EQ(U32(banks.Bank2, record + qsizetype(L::V_Data_Type)), 6u);
    EXPECT_EQ(U32(banks.Bank2, record + qsizetype(L::V_Length)), 3u);
    EXPECT_EQ(U32(banks.Bank2, record + qsizetype(L::V_Read_Only)), 1u);
    EXPECT_EQ(U32(banks.Bank2, record + qsizetype(L::V_Position)), 77u);
    EXPECT_EQ(U32(banks.Bank2, record + qsizetype(L::V_Start_Bit)), 5u);
    // 0.5 as a 32-bit float is 0x3F000000, lowest byte first.
    EXPECT_EQ(banks.Bank2.mid(record + qsizetype(L::V_Multiplication_Factor), 4), Hex("00 00 00 3F"));
    EXPECT_EQ(U16(banks.Bank2, record + qsizetype(L::V_Operation)), 2u);
    // Swap N with Swap_Word Y gives 2.
    EXPECT_EQ(U16(banks.Bank2, record + qsizetype(L::V_Options)), 2u);
}

// A hand-edited row may hold the attributes in any order; the scan that tries the file
// order first still finds each.
TEST(Shared_Formats, Variable_Attributes_In_Reverse_Order)
{
    TConfig_Folder folder;
    // Overrides replace values in place, so the row still has the order of Variable_Row when it is
    // reversed.
    TAttributes row = Variable_Row(QStringLiteral("Rev"), {{"Type", QStringLiteral("Float")},
                                                           {"Position", QStringLiteral("9")},
                                                           {"SwapWord", QStringLiteral("Y")}});
    std::reverse(row.begin(), row.end());
    // Makes sure that the row really begins with the last name of the shared list; otherwise the
    // test would no longer try the reverse order. The string_view compares text, not pointers.
    ASSERT_EQ(row.front().first, std::string_view(IEC61850_Variables_Attributes::Names.back()));
    folder.Write_Variables({row});

    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok()) << banks.Error.toStdString();
    namespace L = Bank2_Layout;
    const qsizetype record = qsizetype(L::NTP_Text_Size + L::Header_Size);
    // One variable counted in the header, which is read from byte 1024 on: the reversed row was
    // not skipped.
    EXPECT_EQ(U32(banks.Bank2, 1024 + qsizetype(L::H_Var_Number)), 1u);
    EXPECT_EQ(U32(banks.Bank2, record + qsizetype(L::V_Data_Type)), 6u);
    EXPECT_EQ(U32(banks.Bank2, record + qsizetype(L::V_Position)), 9u);
    EXPECT_EQ(U16(banks.Bank2, record + qsizetype(L::V_Options)), 2u);
}

} // namespace
