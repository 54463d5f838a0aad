#include "common/int_reader.h"

#include <gtest/gtest.h>

namespace {

struct TCase {
    const char16_t* Text;
    std::optional<int32_t> Expected;
};

class Read_Integer_Test : public ::testing::TestWithParam<TCase> {};

TEST_P(Read_Integer_Test, Reads_Or_Refuses)
{
    const TCase& c = GetParam();
    EXPECT_EQ(Read_Integer(QString::fromUtf16(c.Text)), c.Expected)
        << QString::fromUtf16(c.Text).toStdString();
}

// Leading blanks are skipped, but a trailing blank, a tab or a blank after the sign is refused.
// The sign stands before the hex prefix: -$10 gives -16. $80000000 is refused, not wrapped to
// INT32_MIN, and U+0661, a digit outside ASCII, does not count as one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Read_Integer_Test,
    ::testing::Values(TCase{u"0", 0}, TCase{u"255", 255}, TCase{u"007", 7}, TCase{u"  12", 12},
                      TCase{u"12 ", std::nullopt}, TCase{u"", std::nullopt}, TCase{u"   ", std::nullopt},
                      TCase{u"-1", -1}, TCase{u"+5", 5}, TCase{u" -42", -42}, TCase{u"- 4", std::nullopt},
                      TCase{u"$FF", 255}, TCase{u"$ff", 255}, TCase{u"0x1A", 26}, TCase{u"0X1a", 26},
                      TCase{u"-$10", -16}, TCase{u"$", std::nullopt}, TCase{u"0x", std::nullopt},
                      TCase{u"$G1", std::nullopt}, TCase{u"FF", std::nullopt}, TCase{u"1.5", std::nullopt},
                      TCase{u"abc", std::nullopt}, TCase{u"1e3", std::nullopt}, TCase{u"\t1", std::nullopt},
                      TCase{u"2147483647", 2147483647}, TCase{u"2147483648", std::nullopt},
                      TCase{u"-2147483648", INT32_MIN}, TCase{u"-2147483649", std::nullopt},
                      TCase{u"$7FFFFFFF", 2147483647}, TCase{u"$80000000", std::nullopt},
                      TCase{u"99999999999999999999", std::nullopt}, TCase{u"\u0661", std::nullopt}));

TEST(Read_Integer_Or, Substitutes_The_Default_Only_For_Text_That_Is_Not_A_Number)
{
    EXPECT_EQ(Read_Integer_Or(QStringLiteral("abc"), 102), 102);
    EXPECT_EQ(Read_Integer_Or(QString(), 1000), 1000);
    // Zero is a number, so the default 1000 must not replace it.
    EXPECT_EQ(Read_Integer_Or(QStringLiteral("0"), 1000), 0);
}

} // namespace
