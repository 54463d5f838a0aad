#include "compiler/bank_dump.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Every item whose name ends in _Problem, anywhere in the tree.
QStringList Problems(const TDump_Node& node)
{
    QStringList found;
    if (node.Name.endsWith(QStringLiteral("_Problem")))
        found << node.Name + QStringLiteral(": ") + node.Value.toString();
    for (const TDump_Node& child : node.Children)
        found << Problems(child);
    return found;
}

TEST(Bank_Dump, Compiled_Banks_Decode_Without_A_Problem)
{
    for (const char* name :
         {"full_bank1.bin", "full_bank2.bin", "fallbacks_bank1.bin", "fallbacks_bank2.bin"}) {
        SCOPED_TRACE(name);
        const TBank_Dump dump =
            Decode_Bank(Read_File_Bytes(Test_Data(QStringLiteral("banks/") + QLatin1String(name))), {true});
        EXPECT_NE(dump.Kind, TBank_Dump::TKind::None);
        EXPECT_EQ(Problems(dump.Root), QStringList());
    }
}

// 256 variable records whose names all start at the same 7 KB stretch without a zero:
// showing each in full made the output grow with the square of the file (half a
// megabyte of such a file took more than 8 GB and ended in an allocation failure).
TEST(Bank_Dump, Overlapping_Texts_Are_Shown_Once)
{
    const QByteArray data = Read_File_Bytes(Test_Data(QStringLiteral("banks/overlapping_names_bank2.bin")));
    const TBank_Dump dump = Decode_Bank(data, {});
    ASSERT_EQ(dump.Kind, TBank_Dump::TKind::Bank2);
    const TDump_Node* variables = nullptr;
    for (const TDump_Node& child : dump.Root.Children) {
        if (child.Name == QStringLiteral("Variables"))
            variables = &child;
    }
    ASSERT_NE(variables, nullptr);
    ASSERT_EQ(variables->Children.size(), 256u);
    const auto field = [](const TDump_Node& record, const char* name) {
        for (const TDump_Node& f : record.Children) {
            if (f.Name == QLatin1String(name))
                return f.Value.toString();
        }
        return QStringLiteral("<none>");
    };
    // The first shows the whole stretch (up to the first zero, in the record table); as
    // soon as the names shown hold as many bytes as the file, the rest are reported.
    const QString stretch = QString::fromLatin1(data.mid(1078, data.indexOf('\0', 1078) - 1078));
    ASSERT_GT(stretch.size(), 7000);
    EXPECT_EQ(field(variables->Children[0], "Name"), stretch);
    qsizetype shown = 0;
    for (const TDump_Node& record : variables->Children) {
        const QString name = field(record, "Name");
        if (name != QStringLiteral("<none>")) {
            EXPECT_EQ(name, stretch);
            shown += name.size();
        } else {
            EXPECT_TRUE(field(record, "Name_Problem").contains(QStringLiteral("overlap")));
        }
    }
    EXPECT_LE(shown, data.size());
    EXPECT_TRUE(field(variables->Children.back(), "Name_Problem").contains(QStringLiteral("overlap")));
    EXPECT_LT(Dump_To_Text(dump.Root).size(), 64 * data.size());
}

} // namespace
