#include "compiler/variable_cells.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The quick comparison gives what the cell key gives, for the plain cells it reads itself
// and for those it leaves to the key: blanks around, case, long cells, control and
// non-ASCII characters (some of which upper-case to ASCII).
TEST(Variable_Cells, Cell_Is_Agrees_With_The_Cell_Key)
{
    const std::string long_blanks(30, ' ');
    const std::string cells[] = {
        "Y",
        "y",
        " y\t",
        "N",
        "",
        " ",
        "YY",
        "Y N",
        "None",
        "none",
        " NONE\r\n",
        "NON",
        "NONEX",
        "Int to Float",
        "int  to float",
        "INT TO FLOAT ",
        "Int\tto Float",
        "Float to Int",
        "Float",
        "FLOAT",
        "Digital (Bit)",
        "digital (bit)",
        "Digital(Bit)",
        long_blanks + "none" + long_blanks,
        long_blanks + "none x" + long_blanks,
        "\x1f"
        "none",
        "none\x01",
        std::string(21, '\x1f') + "NONE",
        "\xC3\xBF",
        "n\xC3\xB6ne",
        "\xC4\xB1nt to float", // dotless i, upper-cased to I
        "\xC5\xBF"
        "wap", // long s
    };
    for (const std::string& cell : cells) {
        SCOPED_TRACE(cell);
        const char* value = cell.c_str();
        EXPECT_EQ(Cell_Is(value, "Y"), TCell_Key(value).Is("Y"));
        EXPECT_EQ(Cell_Is(value, "NONE"), TCell_Key(value).Is("NONE"));
        EXPECT_EQ(Cell_Is(value, "INT TO FLOAT"), TCell_Key(value).Is("INT TO FLOAT"));
        EXPECT_EQ(Cell_Is(value, "FLOAT"), TCell_Key(value).Is("FLOAT"));
        EXPECT_EQ(Cell_Is(value, "DIGITAL (BIT)"), TCell_Key(value).Is("DIGITAL (BIT)"));
    }
    EXPECT_TRUE(Cell_Is(" int To float ", "INT TO FLOAT"));
    EXPECT_TRUE(Cell_Is(("\t" + long_blanks + "None").c_str(), "NONE"));
    EXPECT_TRUE(Cell_Is("\xC4\xB1nt to float", "INT TO FLOAT"));
    EXPECT_FALSE(Cell_Is(nullptr, "Y"));
    EXPECT_FALSE(Cell_Is("Y N", "Y"));
}

} // namespace
