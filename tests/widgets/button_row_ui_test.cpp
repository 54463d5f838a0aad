#include "widgets/button_row_ui.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Four buttons on the left, OK and Cancel on the right, 100 points wide each, 6 apart,
// margins of 10: at every width each button is whole, inside the row, apart from the
// others, and OK and Cancel stand at the right edge below or beside the left group.
TEST(Button_Row_Layout, Wraps_Without_Cutting_Or_Overlapping_A_Button)
{
    const struct {
        int Width;
        int Lines;         // lines the row takes
        bool Right_Beside; // OK and Cancel on the left group's last line
    } cases[] = {
        {1000, 1, true},                  // 4*100+3*6 + 3*6 + 2*100+6 + 20 = 662: one line
        {662, 1, true},  {661, 2, false}, // OK and Cancel below
        {438, 2, false},                  // the four left ones still on one line: 418 + 20
        {437, 2, true},                   // three, then one with OK and Cancel beside it
        {120, 6, false},                  // one button a line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        QWidget row;
        auto* layout = new TButton_Row_Layout(&row);
        layout->setContentsMargins(10, 4, 10, 8);
        layout->setSpacing(6);
        QList<QPushButton*> left;
        for (int k = 0; k < 4; ++k) {
            left << new QPushButton(QStringLiteral("Row %1").arg(k), &row);
            left.back()->setFixedSize(100, 28);
            layout->Add_Left(left.back());
        }
        auto* map = new QPushButton(QStringLiteral("Map"), &row);
        map->setFixedSize(100, 28);
        auto* ok = new QPushButton(QStringLiteral("OK"), &row);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &row);
        for (QPushButton* b : {ok, cancel}) {
            b->setFixedSize(100, 28);
            layout->Add_Right(b);
        }
        // A window's own button after the second row operation, before the others.
        layout->Insert_Left_After(left[1], map);
        map->hide();
        EXPECT_EQ(layout->indexOf(map), 2);

        const int height = layout->heightForWidth(c.Width);
        EXPECT_EQ(height, 4 + 8 + c.Lines * 28 + (c.Lines - 1) * 6);
        layout->setGeometry(QRect(0, 0, c.Width, height));
        QList<QPushButton*> all = left;
        all << ok << cancel;
        for (QPushButton* a : all) {
            EXPECT_TRUE(QRect(0, 0, c.Width, height).contains(a->geometry())) << a->text().toStdString();
            for (QPushButton* b : all) {
                if (a != b) {
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << a->text().toStdString() << " over " << b->text().toStdString();
                }
            }
        }
        EXPECT_EQ(cancel->geometry().right(), c.Width - 10 - 1);
        EXPECT_EQ(ok->geometry().top() == left.back()->geometry().top(), c.Right_Beside);
    }
}

} // namespace
