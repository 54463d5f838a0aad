#include "compiler_fixture.h"

#include <gtest/gtest.h>

namespace {

// The variables file is read straight from its bytes when it has the editor's plain shape
// and as a document otherwise. A processing instruction after the root leaves it to the
// document; a reference in the fourth row makes the plain reading stop there and start
// over on the document. Every way gives the same banks and the same row places.
TEST(Variables_Reading, Bytes_And_Document_Give_The_Same_Compile)
{
    const auto rows = [](const char* fourth_name) {
        return QByteArray("<IEC61850_Variables>"
                          "<row Enable=\"Y\" Name=\"A\" Type=\"Int\" Length=\"2\" Position=\"0\" "
                          "MultiplicationFactor=\"0,5\" Swap=\"Y\"/>"
                          "<row Enable=\"N\" Name=\"B\" Type=\"Float\" Position=\"1\"/>"
                          "<row Name=\"C\" Enable=\"Y\" Type=\"Digital (Bit)\" StartBit=\"3\" Position=\"2\"/>"
                          "<row Enable=\"Y\" Name=\"")
               + fourth_name
               + "\" Type=\"Float\" Length=\"4\" Conversion=\"Int to Float\" SwapWord=\"Y\"/>"
                 "<row Enable=\"Y\" Name='E' ReadOnly='Y' Position='9'/>"
                 "</IEC61850_Variables><!--SW_VERSION = 1.004-->";
    };
    struct TRead {
        TCompiled_Banks Banks;
        std::vector<uint32_t> Places;
    };
    const auto read = [](const QByteArray& variables) {
        TConfig_Folder folder;
        folder.Write_Raw(QStringLiteral("IEC61850_Variables.xml"), variables);
        TRead result{folder.Compile(u','), {}};
        TBank_Compiler compiler;
        EXPECT_EQ(compiler.Load_IEC61850_Variables(folder.Paths().IEC61850_Variables, u','), QString());
        result.Places = compiler.Variable_Rows;
        EXPECT_EQ(compiler.IEC61850.Var_Number, 4u);
        return result;
    };
    for (const char* fourth : {"D", "D&amp;x"}) {
        SCOPED_TRACE(fourth);
        const TRead plain = read(rows(fourth));
        const TRead document = read(rows(fourth) + "<?pi x?>");
        ASSERT_TRUE(plain.Banks.Ok()) << plain.Banks.Error.toStdString();
        ASSERT_TRUE(document.Banks.Ok()) << document.Banks.Error.toStdString();
        EXPECT_EQ(plain.Banks.Bank1, document.Banks.Bank1);
        EXPECT_EQ(plain.Banks.Bank2, document.Banks.Bank2);
        EXPECT_EQ(plain.Places, (std::vector<uint32_t>{1, 3, 4, 5}));
        EXPECT_EQ(document.Places, plain.Places);
    }
}

} // namespace
