/*
 * Checks the grid model without a view: how table rows map to model rows, how the two kinds of
 * check column hold their state, and how changes are announced. Each test starts from Make_Model,
 * changes cells through the table calls, where row 0 is the header, or through the item model
 * calls, where row 0 is the first data row, and often reads the result back the other way. Signal
 * spies count the notices. Hold_Changes and Release_Changes are called in pairs around a batch of
 * changes.
 */
#include "tables/grid_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Columns: row number, "Y"/"N" check, text, check-box cell, list.
std::unique_ptr<TGrid_Model> Make_Model()
{
    // Four rows including the header, so the item model reports three.
    auto model = std::make_unique<TGrid_Model>(4, 5);
    model->Set_Column(1, {TColumn_Editor::Yes_No_Check, {}, QStringLiteral("enable hint")});
    model->Set_Column(2, {TColumn_Editor::Text, {}, {}});
    model->Set_Column(3, {TColumn_Editor::Check_Cell, {}, {}});
    model->Set_Column(4, {TColumn_Editor::List, {QStringLiteral("A"), QStringLiteral("B")}, {}});
    model->Set_Text(0, 1, QStringLiteral("Enable"));
    return model;
}

TEST(Grid_Model, Passes_The_Item_Model_Tester_While_Edited)
{
    const auto owner = Make_Model();
    TGrid_Model& model = *owner;
    // Attached before the edits so that it sees their signals. In fatal mode a broken item model
    // rule stops the run at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Set_Text(2, 2, QStringLiteral("x"));
    model.Set_Checked(3, 3, true);
    model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole);
    model.setData(model.index(1, 4), QStringLiteral("B"));
    model.Set_Text(0, 2, QStringLiteral("Name"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 5);
}

TEST(Grid_Model, Maps_Grid_Rows_And_Header_Row)
{
    const auto owner = Make_Model();
    TGrid_Model& model = *owner;
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Enable"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("enable hint"));
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Column 0 shows the table's row number: model row 2 is row 3. It is computed for display, so
    // the attempts to edit it below are refused.
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("3"));
    model.Set_Text(1, 2, QStringLiteral("first data row"));
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("first data row"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("9")));
    EXPECT_EQ(model.Text(1, 0), QStringLiteral("1"));
}

TEST(Grid_Model, Yes_No_Column_Keeps_Its_State_As_Text)
{
    const auto owner = Make_Model();
    TGrid_Model& model = *owner;
    const QModelIndex cell = model.index(0, 1);
    // Only a capital "Y" ticks the box. "Y", "N" and the empty text show nothing beside it, while
    // a text such as "y" stays visible there, so an odd value from a file is not hidden.
    const struct {
        const char* Text;
        Qt::CheckState State;
        const char* Shown; // text shown beside the box
    } cases[] = {
        {"Y", Qt::Checked, ""}, {"N", Qt::Unchecked, ""}, {"", Qt::Unchecked, ""}, {"y", Qt::Unchecked, "y"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        model.Set_Text(1, 1, QString::fromLatin1(c.Text));
        EXPECT_EQ(cell.data(Qt::CheckStateRole).value<Qt::CheckState>(), c.State);
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QString::fromLatin1(c.Shown));
    }
    EXPECT_TRUE(model.setData(cell, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.Text(1, 1), QStringLiteral("Y"));
    EXPECT_TRUE(model.setData(cell, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.Text(1, 1), QStringLiteral("N"));
}

TEST(Grid_Model, Check_Cell_State_Is_Apart_From_Its_Text)
{
    const auto owner = Make_Model();
    TGrid_Model& model = *owner;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // In this kind of column a "Y" is plain text and does not tick the box.
    model.Set_Text(2, 3, QStringLiteral("Y"));
    EXPECT_FALSE(model.Checked(2, 3));
    EXPECT_TRUE(model.setData(model.index(1, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.Checked(2, 3));
    EXPECT_EQ(model.Text(2, 3), QStringLiteral("Y"));
    EXPECT_FALSE(model.Has_Check(0, 3)); // the header cell
    EXPECT_FALSE(model.Has_Check(2, 1)); // a "Y"/"N" column
    model.Set_Checked(2, 1, true);
    EXPECT_FALSE(model.Checked(2, 1));
    // Two notices, from Set_Text and from setData. Set_Checked on the "Y"/"N" column changes
    // nothing and so announces nothing.
    EXPECT_EQ(changed.count(), 2);
}

} // namespace

// A table filled while its changes are held tells its views once, of a range that covers
// every changed cell with all their roles; the header row is told at once.
TEST(Grid_Model, Held_Changes_Are_Told_Once_As_One_Range)
{
    const auto owner = Make_Model();
    TGrid_Model& model = *owner;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);

    model.Hold_Changes();
    model.Set_Text(2, 2, QStringLiteral("x"));
    model.Set_Checked(3, 3, true);
    model.Set_Text(1, 4, QStringLiteral("B"));
    model.Set_Text(0, 2, QStringLiteral("Name"));
    EXPECT_EQ(data.count(), 0);
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("x")); // the text itself is set at once
    model.Release_Changes();

    ASSERT_EQ(data.count(), 1);
    // The changed model cells are (1, 2), (2, 3) and (0, 4). The smallest range around them runs
    // from (0, 2) to (2, 4), although neither corner was changed itself.
    EXPECT_EQ(data[0][0].toModelIndex(), model.index(0, 2));
    EXPECT_EQ(data[0][1].toModelIndex(), model.index(2, 4));
    const QList<int> roles = data[0][2].value<QList<int>>();
    for (const int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::CheckStateRole)})
        EXPECT_TRUE(roles.contains(role)) << role;

    // Nothing changed while held: nothing to tell; afterwards changes are told one by one.
    model.Hold_Changes();
    // The cell already holds "x", so setting it again is no change.
    model.Set_Text(2, 2, QStringLiteral("x"));
    model.Release_Changes();
    EXPECT_EQ(data.count(), 1);
    model.Set_Text(2, 2, QStringLiteral("y"));
    EXPECT_EQ(data.count(), 2);
}
