// The rule behind the lost-rows findings of check and the refusals of resave.
#include "tables/table_file.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct TLoss_Case {
    const char* Title;
    int File_Rows;
    int Saved_Rows;
    int First_Empty_Key;
    int Dropped_At_Empty_Key;
    int Beyond_Table;
};

void PrintTo(const TLoss_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Table_Save_Loss_Rule : public ::testing::TestWithParam<TLoss_Case> {};

TEST_P(Table_Save_Loss_Rule, Rows_Dropped)
{
    const TLoss_Case& c = GetParam();
    const TTable_Save_Loss loss = Table_Save_Loss(c.File_Rows, c.Saved_Rows, 10);
    EXPECT_EQ(loss.First_Empty_Key, c.First_Empty_Key);
    EXPECT_EQ(loss.Dropped_At_Empty_Key, c.Dropped_At_Empty_Key);
    EXPECT_EQ(loss.Beyond_Table, c.Beyond_Table);
    EXPECT_EQ(loss.Lost(), c.File_Rows - c.Saved_Rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, Table_Save_Loss_Rule,
                         ::testing::Values(TLoss_Case{"no_file", 0, 0, 0, 0, 0},
                                           TLoss_Case{"all_kept", 4, 4, 0, 0, 0},
                                           TLoss_Case{"full_table", 10, 10, 0, 0, 0},
                                           TLoss_Case{"first_row_empty", 3, 0, 1, 3, 0},
                                           TLoss_Case{"last_file_row_empty", 4, 3, 4, 1, 0},
                                           TLoss_Case{"beyond_only", 12, 10, 0, 0, 2},
                                           // An empty key past the table's size is never seen by the form.
                                           TLoss_Case{"empty_key_beyond_table", 15, 10, 0, 0, 5},
                                           TLoss_Case{"both", 15, 2, 3, 8, 5}),
                         [](const auto& info) { return std::string(info.param.Title); });

} // namespace
