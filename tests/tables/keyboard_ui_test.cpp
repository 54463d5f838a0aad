// The table windows with the keyboard alone: every key goes to the focused widget.
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_known_cert_file.h"
#include "tables/tls_server_known_cert_form.h"
#include "widgets/grid_view_ui.h"

#include "session/app_state.h"
#include "support/keyboard_walk.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QTest::qWait(5);
}

// How the walk leaves the cell it typed into.
enum class TLeave { From_Editor, After_Enter };

struct TTable_Case {
    const char* Name;
    TLeave Leave;
};

class Table_Keys : public ::testing::TestWithParam<TTable_Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Messages = &Messages;
        App.Project_Dir = Dir.path();
        App.Set_Files();
    }

    // Right arrow until the current cell is in column col of the current row.
    static void Arrow_To_Column(QWidget* window, TGrid_View* view, int col)
    {
        for (int k = 0; k < 20 && view->Current_Col() < col; ++k)
            Key_To_Focus(window, Qt::Key_Right);
        ASSERT_EQ(view->Current_Col(), col);
    }

    // Types text into the current cell, leaves the grid with Ctrl+Tab (from the open
    // editor, or after Return closed it), Tabs to OK and presses it with Space.
    static void Type_Leave_And_OK(QWidget* window, TGrid_View* view, QPushButton* ok, const QString& text,
                                  TLeave leave)
    {
        // Letter by letter to the focus: the first opens the cell's editor.
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        ASSERT_NE(QApplication::focusWidget(), view) << "no editor opened";
        if (leave == TLeave::After_Enter) {
            Key_To_Focus(window, Qt::Key_Return);
            Settle();
            ASSERT_EQ(QApplication::focusWidget(), view);
        }
        Key_To_Focus(window, Qt::Key_Tab, Qt::ControlModifier);
        Settle();
        QWidget* out = QApplication::focusWidget();
        ASSERT_NE(out, nullptr);
        EXPECT_FALSE(view->isAncestorOf(out) || out == view) << out->objectName().toStdString();
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(out)) << out->objectName().toStdString();
        ASSERT_TRUE(Tab_To(window, ok));
        Key_To_Focus(window, Qt::Key_Space);
        Settle();
    }

    QTemporaryDir Dir;
    TFake_Messages Messages;
    TApp_State App;
};

TEST_P(Table_Keys, Variables_Are_Edited_And_Saved_With_Keys_Only)
{
    using namespace IEC61850_Col;
    TFIEC61850_Variables form(App);
    ASSERT_TRUE(Activate_For_Keys(&form));
    Settle();
    // The window opens with the focus on the grid.
    ASSERT_EQ(QApplication::focusWidget(), form.ACG);
    const QStringList row = QStringLiteral("Y|Power|Float|4|N|0||None|None|N|N|").split(u'|');
    for (int c = Enable; c < Count; ++c)
        form.Grid()->Set_Text(1, c, row.value(c - 1));
    Arrow_To_Column(&form, form.ACG, Name);
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("Btn_OK"));
    Type_Leave_And_OK(&form, form.ACG, ok, QStringLiteral("Meter"), GetParam().Leave);
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'\n').toStdString();
    EXPECT_FALSE(form.isVisible());
    const TIEC61850_Variables_Read saved = Read_IEC61850_Variables(App.Files.IEC61850_Variables);
    ASSERT_EQ(saved.Rows.size(), 1);
    EXPECT_EQ(saved.Rows[0][Name], QStringLiteral("Meter"));
}

TEST_P(Table_Keys, Known_Certificates_Are_Edited_And_Saved_With_Keys_Only)
{
    TFTLS_Server_Known_Cert form(App);
    ASSERT_TRUE(Activate_For_Keys(&form));
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), form.ASG);
    form.Grid()->Set_Text(1, 2, QStringLiteral("A"));
    Arrow_To_Column(&form, form.ASG, 3);
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("Btn_OK"));
    Type_Leave_And_OK(&form, form.ASG, ok, QStringLiteral("Station"), GetParam().Leave);
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'\n').toStdString();
    EXPECT_FALSE(form.isVisible());
    const TTLS_Known_Cert_Read saved = Read_TLS_Known_Cert(App.Files.TLS_Known_Cert);
    ASSERT_EQ(saved.Rows.size(), 1);
    EXPECT_EQ(saved.Rows[0].Certificate, QStringLiteral("A"));
    EXPECT_EQ(saved.Rows[0].Mnemonic, QStringLiteral("Station"));
}

INSTANTIATE_TEST_SUITE_P(Leave, Table_Keys,
                         ::testing::Values(TTable_Case{"From_The_Open_Editor", TLeave::From_Editor},
                                           TTable_Case{"After_Return", TLeave::After_Enter}),
                         [](const auto& info) { return std::string(info.param.Name); });

class Table_Focus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Messages = &Messages;
        App.Project_Dir = Dir.path();
        App.Set_Files();
    }

    // From the grid: Tab walks cells, Ctrl+Tab leaves to the first button, Shift+Tab
    // comes back, Ctrl+Shift+Tab leaves backwards to the last one, Tab from there comes
    // back; and every button lies on the way round.
    void Check_Ways_Out(QDialog* form, TGrid_View* view, const char* first, const char* last)
    {
        ASSERT_TRUE(Activate_For_Keys(form));
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), view);
        view->Set_Current(2, 1);
        Key_To_Focus(form, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), view);
        EXPECT_EQ(view->Current_Row(), 2);
        EXPECT_EQ(view->Current_Col(), 2);

        Key_To_Focus(form, Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), first);
        Key_To_Focus(form, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), view);
        // The current cell is where the user left it.
        EXPECT_EQ(view->Current_Row(), 2);
        EXPECT_EQ(view->Current_Col(), 2);

        Key_To_Focus(form, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), last);
        Key_To_Focus(form, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), view);

        const std::set<QWidget*> reached = Tab_Round(form);
        for (QAbstractButton* b : Pressable_Buttons(form))
            EXPECT_TRUE(reached.count(b)) << b->objectName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), view);
    }

    QTemporaryDir Dir;
    TFake_Messages Messages;
    TApp_State App;
};

TEST_F(Table_Focus, Variables_Grid_Is_Left_And_Reached_Again_Both_Ways)
{
    TFIEC61850_Variables form(App);
    Check_Ways_Out(&form, form.ACG, "Btn_Import", "Btn_Map");
}

TEST_F(Table_Focus, Certificates_Grid_Is_Left_And_Reached_Again_Both_Ways)
{
    TFTLS_Server_Known_Cert form(App);
    Check_Ways_Out(&form, form.ASG, "Btn_Import", "Btn_Cancel");
    // The PEM button too.
    EXPECT_NE(form.Btn_Load_Pem, nullptr);
}

// The editors of their own (a certificate's lines, a drop-down) let Ctrl+Tab out too, and
// keep what was typed.
TEST_F(Table_Focus, Ctrl_Tab_Leaves_Multi_Line_And_Drop_Down_Editors_Keeping_The_Text)
{
    {
        TFTLS_Server_Known_Cert form(App);
        ASSERT_TRUE(Activate_For_Keys(&form));
        Settle();
        form.ASG->Set_Current(1, 2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a"));
        ASSERT_NE(form.ASG->findChild<TMulti_Line_Edit*>(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("b"));
        Key_To_Focus(&form, Qt::Key_Tab, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(form.Grid()->Text(1, 2), QStringLiteral("ab"));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "Btn_Import");
    }
    using namespace IEC61850_Col;
    TFIEC61850_Variables form(App);
    ASSERT_TRUE(Activate_For_Keys(&form));
    Settle();
    form.ACG->Set_Current(1, Conversion);
    Key_To_Focus(&form, Qt::Key_F2);
    auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(list, nullptr) << QApplication::focusWidget()->metaObject()->className();
    Key_To_Focus(&form, Qt::Key_Down);
    const QString chosen = list->currentText();
    EXPECT_NE(chosen, QString());
    Key_To_Focus(&form, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(form.Grid()->Text(1, Conversion), chosen);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "Btn_Map");
}

} // namespace
