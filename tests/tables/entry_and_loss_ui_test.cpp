// The table windows' cells take nothing an XML file cannot carry, and OK never drops rows
// that still hold data without asking first (No is the default and keeps the window open).
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_known_cert_file.h"
#include "tables/tls_server_known_cert_form.h"
#include "widgets/grid_view_ui.h"
#include "widgets/message_box_ui.h"

#include "session/app_state.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace IEC61850_Col;

// Gives the event loop several turns, so that an editor being closed or a window being shown has
// finished its queued work before the checks.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QTest::qWait(5);
}

// Finds the button by its object name. The click is handled before this returns, so if it opens a
// modal box, the call blocks until that box is closed.
void Click(QWidget* window, const char* button)
{
    auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Goes through the clipboard and Ctrl+V, so that control characters reach the editor by its paste
// path rather than as single key presses.
void Paste(QWidget* editor, const QString& text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
}

// Answers the next real message box: records its text and which button is the default,
// then presses the key given (Enter takes the default).
struct TBox_Answer {
    QString Text;
    QString Default_Button;
    QObject Guard; // no timer of this answer outlives it
    // Must be called before the click that opens the box, since that click does not return while
    // the box is open. The timer then fires inside the box's own event loop.
    void Arm(Qt::Key key)
    {
        QTimer::singleShot(0, &Guard, [this, key] { Answer(key, 100); });
    }
    // Looks again every 10 ms while no box is up, 100 times at most, so for about a second. After
    // that it gives up without pressing a key, and Text keeps its former value.
    void Answer(Qt::Key key, int tries)
    {
        // The cast gives null both when no modal window is open and when the modal window is not a
        // message box, so both cases lead to another try.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (tries > 0)
                QTimer::singleShot(10, &Guard, [this, key, tries] { Answer(key, tries - 1); });
            return;
        }
        // Text and default button are noted before the key is pressed, because the key closes the
        // box.
        Text = box->text();
        if (box->defaultButton() == box->button(QMessageBox::No))
            Default_Button = QStringLiteral("No");
        else if (box->defaultButton() == box->button(QMessageBox::Yes))
            Default_Button = QStringLiteral("Yes");
        QTest::keyClick(box, key);
    }
};

class Entry_And_Loss : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Messages = &Messages;
        App.Project_Dir = Dir.path();
        App.Set_Files();
    }
    // The window is activated so that focus and key presses reach its editors. The caller holds
    // the form as a local, so it is gone before the fixture's App.
    template <class T> std::unique_ptr<T> Open()
    {
        auto form = std::make_unique<T>(App);
        form->show();
        form->activateWindow();
        Settle();
        return form;
    }

    QTemporaryDir Dir;
    TFake_Messages Messages;
    TApp_State App;
};

// Cells in column order from Enable on, with Start Bit and Mnemonic left empty: a row that passes
// the checks made on OK.
const QString Good_Cells = QStringLiteral("Y|V|Int|4|N|0||None|None|N|N|");

// Column 0 is the row number, so column c takes part c - 1. QStringList::value gives an empty text
// for a missing part, so a short string clears the remaining cells.
void Fill_Row(TGrid_Model& grid, int row, const QString& cells)
{
    const QStringList parts = cells.split(u'|');
    for (int c = Enable; c < Count; ++c)
        grid.Set_Text(row, c, parts.value(c - 1));
}

TEST_F(Entry_And_Loss, Variable_Cells_Drop_What_Xml_Cannot_Carry)
{
    auto form = Open<TFIEC61850_Variables>();
    TGrid_View* view = form->ACG;
    TGrid_Model& grid = *form->Grid();

    view->Set_Current(1, Name);
    view->setFocus();
    // Typing on the selected cell opens its editor with the letter already in it. Only then does
    // the line edit below exist, and the paste completes the word to "Meter".
    QTest::keyClicks(view, QStringLiteral("M"));
    auto* text = view->findChild<QLineEdit*>(QStringLiteral("Cell_Text"));
    ASSERT_NE(text, nullptr);
    // U+0001 and U+FFFF are both outside the characters XML 1.0 allows. They vanish, and the
    // letters around them close up.
    Paste(text, QStringLiteral("e") + QChar(1) + QStringLiteral("t") + QChar(0xFFFF) + QStringLiteral("er"));
    EXPECT_EQ(text->text(), QStringLiteral("Meter"));
    QTest::keyClick(text, Qt::Key_Return);
    Settle();
    EXPECT_EQ(grid.Text(1, Name), QStringLiteral("Meter"));

    view->Set_Current(1, Multiplication_Factor);
    // A list column has another editor, found under another object name, so its filter is checked
    // separately.
    view->edit(grid.index(0, Multiplication_Factor));
    auto* factor = view->findChild<QLineEdit*>(QStringLiteral("Cell_List_Text"));
    ASSERT_NE(factor, nullptr);
    factor->clear();
    Paste(factor, QStringLiteral("1") + QChar(2) + QStringLiteral(",5"));
    EXPECT_EQ(factor->text(), QStringLiteral("1,5"));
    QTest::keyClick(factor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(grid.Text(1, Multiplication_Factor), QStringLiteral("1,5"));

    // Whatever editor hands a text over, the table keeps only what the file can carry.
    EXPECT_TRUE(grid.setData(grid.index(0, Mnemonic), QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
    // The NUL is dropped and setData still reports success, because the cleaned text was stored.
    EXPECT_EQ(grid.Text(1, Mnemonic), QStringLiteral("ab"));
}

TEST_F(Entry_And_Loss, Certificate_Cell_Drops_What_Xml_Cannot_Carry)
{
    auto form = Open<TFTLS_Server_Known_Cert>();
    TGrid_View* view = form->ASG;
    view->Set_Current(1, 2);
    view->edit(form->Grid()->index(0, 2));
    auto* edit = view->findChild<TMulti_Line_Edit*>();
    ASSERT_NE(edit, nullptr);
    // Escape and U+FFFE are dropped, but the line feed stays: XML allows it, and a certificate
    // needs its lines.
    Paste(edit, QStringLiteral("line") + QChar(0x1B) + QStringLiteral(" one\nline") + QChar(0xFFFE)
                    + QStringLiteral(" two"));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("line one\nline two"));
    QTest::keyClick(edit, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(form->Grid()->Text(1, 2), QStringLiteral("line one\nline two"));
}

// An Insert Row left empty in the middle once lost every row below it without a word.
TEST_F(Entry_And_Loss, Variables_OK_Asks_Before_Dropping_Rows_And_No_Keeps_The_Window)
{
    auto form = Open<TFIEC61850_Variables>();
    TGrid_Model& grid = *form->Grid();
    // Gives the rows the names V1, V2 and V3, so that the test can tell which of them survive.
    for (int r = 1; r <= 3; ++r)
        Fill_Row(grid, r, QString(Good_Cells).replace(QStringLiteral("|V|"), QStringLiteral("|V%1|").arg(r)));
    // The row is inserted at row 2 and pushes V2 and V3 down to rows 3 and 4, the numbers the
    // question has to name.
    form->ACG->Set_Current(2, Name);
    Click(form.get(), "Btn_InsRow");
    ASSERT_EQ(grid.Text(2, Name), QString());

    Click(form.get(), "Btn_OK");
    const QString question =
        QStringLiteral("Row 2 has an empty Name, which ends the list: OK saves only the rows "
                       "above it. These rows still hold data and would be lost: 3, 4. Save "
                       "anyway?");
    // Comparing the whole list also shows that the question was put once only, and as one whose
    // default is No.
    EXPECT_EQ(Messages.Default_No_Questions, QStringList{question});
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFile::exists(App.Files.IEC61850_Variables));

    // The real box: No is its default, so Enter keeps the window open and writes nothing.
    TMessage_Boxes boxes;
    // The form is already open when the message object is swapped, so the next click on OK has to
    // go through the new one.
    App.Messages = &boxes;
    TBox_Answer answer;
    answer.Arm(Qt::Key_Return);
    Click(form.get(), "Btn_OK");
    EXPECT_EQ(answer.Text, question);
    EXPECT_EQ(answer.Default_Button, QStringLiteral("No"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFile::exists(App.Files.IEC61850_Variables));

    // Yes saves the rows above the gap.
    answer.Arm(Qt::Key_Y);
    Click(form.get(), "Btn_OK");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The file is read back to see what was written: V1 alone, with V2 and V3 dropped after the
    // user agreed.
    const TIEC61850_Variables_Read saved = Read_IEC61850_Variables(App.Files.IEC61850_Variables);
    ASSERT_EQ(saved.Rows.size(), 1);
    EXPECT_EQ(saved.Rows[0][Name], QStringLiteral("V1"));
}

TEST_F(Entry_And_Loss, Nothing_Is_Asked_When_Nothing_Below_The_List_Holds_Data)
{
    auto form = Open<TFIEC61850_Variables>();
    Fill_Row(*form->Grid(), 1, Good_Cells);
    // Check boxes ticked in an empty row are no data.
    form->Grid()->Set_Text(5, Read_Only, QStringLiteral("Y"));
    Click(form.get(), "Btn_OK");
    EXPECT_TRUE(Messages.Questions.isEmpty());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// The gap is at the very top here, so saving would drop the whole list. The inserted row moves c1
// and c2 to rows 2 and 3.
TEST_F(Entry_And_Loss, Certificates_OK_Asks_Before_Dropping_Rows)
{
    Write_File_Bytes(
        App.Files.TLS_Known_Cert,
        "<TLS_Server_Known_Cert><row Enable=\"Y\" Certificate=\"c1\"/><row Enable=\"Y\" Certificate=\"c2\"/>"
        "</TLS_Server_Known_Cert>");
    // Kept to show that a refused save leaves the existing file as it was, byte for byte.
    const QByteArray before = Read_File_Bytes(App.Files.TLS_Known_Cert);
    auto form = Open<TFTLS_Server_Known_Cert>();
    form->ASG->Set_Current(1, 2);
    Click(form.get(), "Btn_InsRow");

    TMessage_Boxes boxes;
    App.Messages = &boxes;
    TBox_Answer answer;
    // Escape counts as No, so dismissing the box must not lose data either.
    answer.Arm(Qt::Key_Escape);
    Click(form.get(), "Btn_OK");
    EXPECT_EQ(answer.Text,
              QStringLiteral("Row 1 has an empty Certificate, which ends the list: OK saves only the "
                             "rows above it. These rows still hold data and would be lost: 2, 3. Save "
                             "anyway?"));
    EXPECT_EQ(answer.Default_Button, QStringLiteral("No"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Read_File_Bytes(App.Files.TLS_Known_Cert), before);
}

} // namespace
