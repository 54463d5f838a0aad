#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_known_cert_file.h"
#include "tables/tls_server_known_cert_form.h"
#include "widgets/grid_view_ui.h"

#include "app/main_window.h"
#include "lang/text_ids.h"
#include "session/app_settings.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "support/tls_material.h"
#include "widgets/mnemonics_ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace IEC61850_Col;

// Lets queued calls and zero timers run.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QTest::qWait(5);
}

QPoint Cell_Center(TGrid_View* view, int row, int col)
{
    return view->visualRect(view->Grid()->index(row - 1, col)).center();
}

void Click(QWidget* window, const char* button)
{
    auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

class Table_Forms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Messages = &Messages;
        App.Project_Dir = Dir.path();
        App.Set_Files();
    }

    QTemporaryDir Dir;
    TFake_Messages Messages;
    TApp_State App;
};

// ---------------------------------------------------------------------------------
// Variables window

class Variables_Form : public Table_Forms {
protected:
    void Open()
    {
        Form = std::make_unique<TFIEC61850_Variables>(App);
        Form->show();
        Form->activateWindow();
        Form->ACG->setFocus();
        Settle();
    }
    TGrid_Model& Grid() { return *Form->Grid(); }
    QString Row_Text(int row)
    {
        QStringList cells;
        for (int c = Enable; c < Count; ++c)
            cells << Grid().Text(row, c);
        return cells.join(u'|');
    }
    void Fill_Row(int row, const QString& cells)
    {
        const QStringList parts = cells.split(u'|');
        for (int c = Enable; c < Count; ++c)
            Grid().Set_Text(row, c, parts.value(c - 1));
    }

    std::unique_ptr<TFIEC61850_Variables> Form;
};

TEST_F(Variables_Form, Shows_The_File_Over_Fresh_Rows)
{
    QFile::copy(Test_Data("tables/variables_missing_attributes.xml"), App.Files.IEC61850_Variables);
    Open();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Set Variables Access for IEC61850"));
    // Its own size, within the screen's available area and the frame around it.
    const QSize frame = Form->frameGeometry().size() - Form->size();
    EXPECT_EQ(Form->size(), QSize(1155, 337).boundedTo(Form->screen()->availableGeometry().size() - frame));
    EXPECT_EQ(Grid().Row_Count(), 51);
    EXPECT_EQ(Form->NByte_IN, 1438);
    EXPECT_EQ(Row_Text(1), QStringLiteral("Y|Meter|Float|4|N|10||None|None|N|N|"));
    EXPECT_EQ(Row_Text(2), QStringLiteral("N|Spare|||Y|||||Y|Y|"));
    EXPECT_EQ(Row_Text(3), QStringLiteral(" Y|Third|FLOAT||N|||||N|N|"));
    EXPECT_EQ(Row_Text(4), QStringLiteral("Y|||||||||||"));
    EXPECT_EQ(Grid().Text(50, 0), QStringLiteral("50"));
    EXPECT_TRUE(Messages.Shown.isEmpty());

    // Header texts and hints come by index; the row-number column has none.
    EXPECT_EQ(Grid().headerData(7, Qt::Horizontal).toString(), QStringLiteral("Start Bit"));
    EXPECT_EQ(Grid().headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(),
              App.Lang[Txt::Vars_Type_Hint]);
    EXPECT_EQ(Form->Hint_List.size(), 12);
    EXPECT_EQ(Form->Hint_List[11], App.Lang[Txt::Vars_Mnemonic_Hint]);
    EXPECT_FALSE(Grid().headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(Grid().index(0, 2).data(Qt::ToolTipRole).isValid());
}

TEST_F(Variables_Form, A_Reopened_Window_Forgets_Edits_And_The_Copy)
{
    Open();
    Fill_Row(5, QStringLiteral("N|Typed|Int|4|N|0||None|None|N|N|"));
    Form->ACG->Set_Current(5, 2);
    Click(Form.get(), "Btn_CopyRow");
    EXPECT_TRUE(Form->Do_Copy);
    Form->hide();
    Form->show();
    Settle();
    EXPECT_FALSE(Form->Do_Copy);
    EXPECT_EQ(Row_Text(5), QStringLiteral("Y|||||||||||"));
    // The clipboard still holds the row, but it was copied in an earlier showing.
    EXPECT_EQ(App.Row_Clipboard.Texts.value(1), QStringLiteral("Typed"));
    Click(Form.get(), "Btn_PasteRow");
    EXPECT_EQ(Messages.Errors, QStringList{App.Lang[Txt::Msg_Copy_First]});
    EXPECT_EQ(Row_Text(1), QStringLiteral("Y|||||||||||"));
}

TEST_F(Variables_Form, Warns_At_Opening_About_Rows_Beyond_The_Table)
{
    QByteArray xml = "<IEC61850_Variables>";
    for (int i = 1; i <= 60; ++i)
        xml += QStringLiteral("<row Enable=\"N\" Name=\"V%1\"/>").arg(i).toUtf8();
    xml += "</IEC61850_Variables>";
    Write_File_Bytes(App.Files.IEC61850_Variables, xml);
    Open();
    ASSERT_EQ(Messages.Warnings.size(), 1);
    EXPECT_TRUE(Messages.Warnings[0].contains(QStringLiteral("60"))) << Messages.Warnings[0].toStdString();
    EXPECT_TRUE(Messages.Warnings[0].contains(QStringLiteral("50")));
    EXPECT_EQ(Grid().Text(50, Name), QStringLiteral("V50"));

    Click(Form.get(), "Btn_OK");
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    const TIEC61850_Variables_Read saved = Read_IEC61850_Variables(App.Files.IEC61850_Variables);
    EXPECT_EQ(saved.File_Row_Count, 50);
    EXPECT_EQ(saved.Rows.last()[Name], QStringLiteral("V50"));
}

TEST_F(Variables_Form, A_Malformed_File_Is_Reported_And_No_Row_Taken)
{
    QFile::copy(Test_Data("tables/variables_malformed.xml"), App.Files.IEC61850_Variables);
    Open();
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Messages.Errors[0].contains(QDir::toNativeSeparators(App.Files.IEC61850_Variables)));
    EXPECT_EQ(Row_Text(1), QStringLiteral("Y|||||||||||"));
}

TEST_F(Variables_Form, Cells_Are_Edited_Through_Their_Editors)
{
    Open();
    TGrid_View* view = Form->ACG;
    // Check boxes store "Y"/"N".
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell_Center(view, 1, Read_Only));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell_Center(view, 1, Enable));
    EXPECT_EQ(Grid().Text(1, Read_Only), QStringLiteral("Y"));
    EXPECT_EQ(Grid().Text(1, Enable), QStringLiteral("N"));
    view->Set_Current(1, Swap);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(Grid().Text(1, Swap), QStringLiteral("Y"));

    // Typing on a text cell opens its editor.
    view->Set_Current(1, Name);
    QTest::keyClicks(view, QStringLiteral("M"));
    auto* text = view->findChild<QLineEdit*>(QStringLiteral("Cell_Text"));
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(text, QStringLiteral("eter"));
    QTest::keyClick(text, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Grid().Text(1, Name), QStringLiteral("Meter"));

    // A list takes only its items.
    view->Set_Current(1, Type);
    view->edit(Grid().index(0, Type));
    auto* list = view->findChild<QComboBox*>(QStringLiteral("Cell_List"));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->count(), 3);
    list->setCurrentIndex(list->findText(QStringLiteral("Digital (Bit)")));
    QTest::keyClick(list, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Grid().Text(1, Type), QStringLiteral("Digital (Bit)"));

    // The factor list also takes a typed number.
    view->Set_Current(1, Multiplication_Factor);
    view->edit(Grid().index(0, Multiplication_Factor));
    auto* factor = view->findChild<QLineEdit*>(QStringLiteral("Cell_List_Text"));
    ASSERT_NE(factor, nullptr);
    factor->clear();
    QTest::keyClicks(factor, QStringLiteral("2,5"));
    QTest::keyClick(factor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Grid().Text(1, Multiplication_Factor), QStringLiteral("2,5"));
}

TEST_F(Variables_Form, A_List_Keeps_A_Loaded_Value_It_Does_Not_Offer)
{
    Open();
    Grid().Set_Text(2, Type, QStringLiteral("FLOAT"));
    Form->ACG->Set_Current(2, Type);
    Form->ACG->edit(Grid().index(1, Type));
    auto* list = Form->ACG->findChild<QComboBox*>(QStringLiteral("Cell_List"));
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Escape);
    Form->ACG->setFocus();
    Settle();
    EXPECT_EQ(Grid().Text(2, Type), QStringLiteral("FLOAT"));
}

TEST_F(Variables_Form, Row_Buttons_Work_On_The_Current_Row)
{
    Open();
    Fill_Row(1, QStringLiteral("Y|A|Int|4|N|0||None|None|N|N|a"));
    Fill_Row(2, QStringLiteral("Y|B|Int|4|N|4||None|None|N|N|b"));
    Fill_Row(3, QStringLiteral("N|C|Int|4|N|8||None|None|N|N|c"));

    Form->ACG->Set_Current(2, Name);
    Messages.Answers = {false};
    Click(Form.get(), "Btn_DelRow");
    EXPECT_EQ(Messages.Questions, QStringList{QStringLiteral("Are you sure to delete the Row number 2")});
    EXPECT_EQ(Grid().Text(2, Name), QStringLiteral("B"));
    Messages.Answers = {true};
    Click(Form.get(), "Btn_DelRow");
    EXPECT_EQ(Grid().Text(2, Name), QStringLiteral("C"));
    EXPECT_EQ(Row_Text(50), QStringLiteral("|||||||||||"));

    Click(Form.get(), "Btn_InsRow");
    EXPECT_EQ(Row_Text(2), QStringLiteral("Y|||||||||||"));
    EXPECT_EQ(Grid().Text(3, Name), QStringLiteral("C"));

    // Copy row 1, paste into the new empty row 2: no question.
    Messages.Questions.clear();
    Form->ACG->Set_Current(1, 3);
    Click(Form.get(), "Btn_CopyRow");
    Form->ACG->Set_Current(2, 3);
    Click(Form.get(), "Btn_PasteRow");
    EXPECT_EQ(Row_Text(2), Row_Text(1));
    EXPECT_TRUE(Messages.Questions.isEmpty());
    EXPECT_TRUE(Messages.Errors.isEmpty());
}

// Ctrl+C and Ctrl+V on selected rows are the Copy Row and Paste Row buttons; on a
// single cell, Ctrl+V puts the clipboard's text in it.
TEST_F(Variables_Form, Ctrl_C_And_Ctrl_V_Copy_And_Paste_Selected_Rows)
{
    Open();
    TGrid_View* view = Form->ACG;
    Fill_Row(1, QStringLiteral("Y|A|Int|4|N|0||None|None|N|N|a"));
    Fill_Row(2, QStringLiteral("N|B|Int|4|N|4||None|None|N|N|b"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell_Center(view, 1, 0));
    EXPECT_EQ(view->Selected_Rows(), QVector<int>{1});
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell_Center(view, 5, 0));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Row_Text(5), Row_Text(1));
    EXPECT_TRUE(Messages.Questions.isEmpty()) << "an empty row is pasted over without a question";

    // A row that holds data is overwritten only after Yes.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell_Center(view, 2, 0));
    Messages.Answers = {false};
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Messages.Questions.size(), 1);
    EXPECT_EQ(Grid().Text(2, Name), QStringLiteral("B"));

    // One cell: the text of a spreadsheet's cell, without its line end.
    QGuiApplication::clipboard()->setText(QStringLiteral("Pump\r\n"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell_Center(view, 3, Name));
    EXPECT_TRUE(view->Selected_Rows().isEmpty());
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Grid().Text(3, Name), QStringLiteral("Pump"));
    EXPECT_EQ(Row_Text(4), QStringLiteral("Y|||||||||||")) << "the row clipboard is not pasted on a cell";
}

// A drop-down opened by Space takes one Return, as one opened by typing does.
TEST_F(Variables_Form, A_List_Opened_By_Space_Or_Typing_Takes_One_Return)
{
    Open();
    TGrid_View* view = Form->ACG;
    for (const bool by_space : {true, false}) {
        const int row = by_space ? 1 : 2;
        view->Set_Current(row, Type);
        if (by_space)
            QTest::keyClick(view, Qt::Key_Space);
        else
            QTest::keyClicks(view, QStringLiteral("D"));
        Settle();
        auto* list = view->findChild<QComboBox*>(QStringLiteral("Cell_List"));
        ASSERT_NE(list, nullptr) << by_space;
        QWidget* target = list;
        if (by_space) {
            ASSERT_TRUE(list->view()->isVisible()) << "Space opens the list";
            target = list->view();
            list->view()->setCurrentIndex(
                list->model()->index(list->findText(QStringLiteral("Digital (Bit)")), 0));
        }
        QTest::keyClick(target, Qt::Key_Return);
        Settle();
        EXPECT_EQ(Grid().Text(row, Type), QStringLiteral("Digital (Bit)")) << by_space;
        EXPECT_EQ(view->indexWidget(Grid().index(row - 1, Type)), nullptr)
            << by_space << ": one Return ends the edit";
    }

    // An empty cell's list opens on its first entry, marked; Down goes on from there.
    view->Set_Current(4, Type);
    QTest::keyClick(view, Qt::Key_Space);
    Settle();
    if (auto* opened = view->findChild<QComboBox*>(QStringLiteral("Cell_List"))) {
        ASSERT_TRUE(opened->view()->isVisible());
        EXPECT_EQ(opened->view()->currentIndex().row(), 0);
        EXPECT_TRUE(opened->view()->selectionModel()->isSelected(opened->view()->currentIndex()));
        const QString second = opened->itemText(1);
        QTest::keyClick(opened->view(), Qt::Key_Down);
        QTest::keyClick(opened->view(), Qt::Key_Return);
        Settle();
        EXPECT_EQ(Grid().Text(4, Type), second);
    } else {
        ADD_FAILURE() << "Space opens no list";
    }

    // Escape in the open list keeps the cell, and the next typed choice is no list choice.
    view->Set_Current(3, Type);
    QTest::keyClick(view, Qt::Key_Space);
    Settle();
    auto* list = view->findChild<QComboBox*>(QStringLiteral("Cell_List"));
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list->view(), Qt::Key_Escape);
    Settle();
    EXPECT_NE(view->indexWidget(Grid().index(2, Type)), nullptr) << "the list closes, the edit goes on";
    EXPECT_EQ(Grid().Text(3, Type), QString());
}

TEST_F(Variables_Form, OK_Validates_Then_Saves_And_Cancel_Saves_Nothing)
{
    Open();
    Fill_Row(1, QStringLiteral("Y|Power|Float|4|N|1438||None|None|N|N|"));
    Click(Form.get(), "Btn_OK");
    EXPECT_EQ(Messages.Errors,
              QStringList{QStringLiteral("Error row 1!! Position must be between 0 and 1437")});
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(QFile::exists(App.Files.IEC61850_Variables));
    EXPECT_EQ(Grid().Text(1, Position), QStringLiteral("1438"));

    Click(Form.get(), "Btn_Cancel");
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(App.Files.IEC61850_Variables));

    Form->show();
    Settle();
    Fill_Row(1, QStringLiteral("Y|Power|Float|4|N|1437||None|None|N|N|"));
    Fill_Row(2, QStringLiteral("Y|Breaker|Digital (Bit)|1|Y|20|3|None|None|N|N|"));
    Fill_Row(4, QStringLiteral("Y|After the gap|Int|4|N|0||None|None|N|N|"));
    Messages.Errors.clear();
    // Row 4 lies below the empty row 3: OK asks before dropping it, and No (the default)
    // keeps the window open with nothing written.
    Click(Form.get(), "Btn_OK");
    EXPECT_EQ(Messages.Default_No_Questions,
              QStringList{
                  QStringLiteral("Row 3 has an empty Name, which ends the list: OK saves only the rows "
                                 "above it. These rows still hold data and would be lost: 4. Save anyway?")});
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(QFile::exists(App.Files.IEC61850_Variables));
    Messages.Answers = {true};
    Click(Form.get(), "Btn_OK");
    EXPECT_TRUE(Messages.Errors.isEmpty());
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_FALSE(Form->isVisible());
    const TIEC61850_Variables_Read saved = Read_IEC61850_Variables(App.Files.IEC61850_Variables);
    ASSERT_EQ(saved.Rows.size(), 2);
    EXPECT_EQ(saved.Rows[1][Name], QStringLiteral("Breaker"));
}

TEST_F(Variables_Form, A_Save_That_Fails_Keeps_The_Window_Open)
{
    App.Project_Dir = Dir.filePath(QStringLiteral("removed"));
    App.Set_Files();
    Open();
    Fill_Row(1, QStringLiteral("N|Anything||||||||||"));
    Click(Form.get(), "Btn_OK");
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Grid().Text(1, Name), QStringLiteral("Anything"));
}

TEST_F(Variables_Form, Enter_Jumps_Only_With_The_Option)
{
    Open();
    TGrid_View* view = Form->ACG;
    QSignalSpy activated(view, &QAbstractItemView::activated);

    view->Set_Current(50, Mnemonic);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(activated.count(), 1); // the grid handled Enter itself
    EXPECT_EQ(view->Current_Row(), 50);

    App.Settings.Jump_On_Enter = true;
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(view->Current_Row(), 1);
    EXPECT_EQ(view->Current_Col(), 1);

    // Enter in an editor commits the text and moves on.
    view->Set_Current(3, Name);
    QTest::keyClicks(view, QStringLiteral("V"));
    auto* text = view->findChild<QLineEdit*>(QStringLiteral("Cell_Text"));
    ASSERT_NE(text, nullptr);
    QTest::keyClick(text, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Grid().Text(3, Name), QStringLiteral("V"));
    EXPECT_EQ(view->Current_Row(), 3);
    EXPECT_EQ(view->Current_Col(), Type);
}

TEST_F(Variables_Form, Double_Click_Fits_A_Column_Only_On_Its_Header)
{
    Open();
    TGrid_View* view = Form->ACG;
    Grid().Set_Text(7, Name, QStringLiteral("A rather long variable name that does not fit the column"));
    QHeaderView* header = view->horizontalHeader();
    const auto header_point = [&](int col) {
        return QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                      header->height() / 2);
    };
    const int before = view->columnWidth(Name);

    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, header_point(Name));
    EXPECT_EQ(view->columnWidth(Name), before); // option off

    App.Settings.Auto_Size_On_Double_Click = true;
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, Cell_Center(view, 2, Enable));
    EXPECT_EQ(view->columnWidth(Name), before); // a data cell sizes nothing
    EXPECT_EQ(view->columnWidth(Enable), 52);

    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, header_point(Name));
    EXPECT_GE(view->columnWidth(Name), view->Widest_Text(Name));
    EXPECT_LT(view->columnWidth(Name), view->Widest_Text(Name) + 12);
    EXPECT_GT(view->columnWidth(Name), before);

    // Fitted on the edge of a header too, and no text is cut: the cell's text area (its
    // rectangle less the text margins) holds the widest text, the header its caption.
    struct TCase {
        int Col;
        QString Widest;
    };
    Grid().Set_Text(9, Mnemonic, QStringLiteral("Wide mnemonic WWW"));
    Grid().Set_Text(4, Length, QStringLiteral("4"));
    App.Lang.Set(918, QStringLiteral("Lunghezza"));
    Form->Set_Lang();
    view->setColumnWidth(Length, 20);
    const int text_margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const int header_margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (const TCase& c : {TCase{Name, Grid().Text(7, Name)}, TCase{Mnemonic, Grid().Text(9, Mnemonic)}}) {
        const int edge = header->sectionViewportPosition(c.Col) + header->sectionSize(c.Col) - 1;
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(edge, header->height() / 2));
        const QRect cell = view->visualRect(Grid().index(0, c.Col));
        EXPECT_GE(cell.width() - text_margin, view->fontMetrics().horizontalAdvance(c.Widest)) << c.Col;
    }
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, header_point(Length));
    EXPECT_GE(header->sectionSize(Length),
              header->fontMetrics().horizontalAdvance(QStringLiteral("Lunghezza")) + header_margin);
}

TEST_F(Variables_Form, A_Click_On_The_Row_Number_Selects_The_Row)
{
    Open();
    TGrid_View* view = Form->ACG;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell_Center(view, 3, 0));
    EXPECT_TRUE(view->selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(view->Current_Row(), 3);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell_Center(view, 4, Name));
    EXPECT_FALSE(view->selectionModel()->isRowSelected(3, {}));
}

TEST_F(Variables_Form, Every_Way_Out_Asks_Only_When_Rows_Changed)
{
    struct TWay {
        const char* Name;
        std::function<void()> Leave;
    };
    const std::vector<TWay> ways = {
        {"Cancel", [&] { Click(Form.get(), "Btn_Cancel"); }},
        {"Escape", [&] { QTest::keyClick(Form->ACG, Qt::Key_Escape); }},
        {"close box", [&] { Form->close(); }},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        Open();
        way.Leave();
        EXPECT_FALSE(Form->isVisible());
        EXPECT_TRUE(Messages.Questions.isEmpty());

        // Typed into a cell: asked; No keeps the window and the text.
        Open();
        TGrid_View* view = Form->ACG;
        view->Set_Current(2, Name);
        QTest::keyClicks(view, QStringLiteral("V"));
        QTest::keyClick(view->findChild<QLineEdit*>(QStringLiteral("Cell_Text")), Qt::Key_Return);
        Settle();
        ASSERT_EQ(Grid().Text(2, Name), QStringLiteral("V"));
        Messages.Answers = {false};
        way.Leave();
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(Grid().Text(2, Name), QStringLiteral("V"));
        EXPECT_EQ(Messages.Questions, QStringList{App.Lang[441]});
        Messages.Answers = {true};
        way.Leave();
        EXPECT_FALSE(Form->isVisible());
        EXPECT_EQ(Form->result(), QDialog::Rejected);
        EXPECT_FALSE(QFile::exists(App.Files.IEC61850_Variables));
        Messages.Questions.clear();
    }

    // A change undone is no change.
    Open();
    TGrid_View* view = Form->ACG;
    view->Set_Current(3, Name);
    QTest::keyClicks(view, QStringLiteral("W"));
    QTest::keyClick(view->findChild<QLineEdit*>(QStringLiteral("Cell_Text")), Qt::Key_Return);
    Settle();
    ASSERT_EQ(Grid().Text(3, Name), QStringLiteral("W"));
    QTest::keyClick(view, Qt::Key_F2);
    auto* text = view->findChild<QLineEdit*>(QStringLiteral("Cell_Text"));
    ASSERT_NE(text, nullptr);
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Return);
    Settle();
    ASSERT_EQ(Grid().Text(3, Name), QString());
    Click(Form.get(), "Btn_Cancel");
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Messages.Questions.isEmpty());
}

TEST_F(Variables_Form, A_Refused_OK_Makes_The_Cell_At_Fault_Current_And_Visible)
{
    struct TCase {
        int Row;
        int Col;
        const char* Cells;
    };
    const TCase cases[] = {
        {1, Length, "Y|A|Int|5|N|0||None|None|N|N|"},
        {32, Position, "Y|B|Int|4|N|1438||None|None|N|N|"},
        {45, Start_Bit, "Y|C|Digital (Bit)|1|N|3||None|None|N|N|"},
        {50, Multiplication_Factor, "Y|D|Float|4|N|7||None|x|N|N|"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        Open();
        for (int r = 1; r < c.Row; ++r)
            Fill_Row(r, QStringLiteral("Y|V%1|Int|4|N|0||None|None|N|N|").arg(r));
        Fill_Row(c.Row, QString::fromLatin1(c.Cells));
        Form->ACG->Set_Current(1, Name);
        Form->ACG->scrollToTop();
        Form->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->setFocus();
        Messages.Errors.clear();
        Click(Form.get(), "Btn_OK");
        ASSERT_EQ(Messages.Errors.size(), 1);
        EXPECT_TRUE(Messages.Errors[0].startsWith(QStringLiteral("Error row %1!!").arg(c.Row)))
            << Messages.Errors[0].toStdString();
        EXPECT_EQ(Form->ACG->Current_Row(), c.Row);
        EXPECT_EQ(Form->ACG->Current_Col(), c.Col);
        EXPECT_EQ(QApplication::focusWidget(), Form->ACG);
        const QRect cell = Form->ACG->visualRect(Form->ACG->currentIndex());
        EXPECT_TRUE(Form->ACG->viewport()->rect().contains(cell)) << cell.y();
        Form->hide();
    }
}

TEST_F(Variables_Form, Typing_On_The_Factor_Replaces_It_And_Is_Taken_As_Typed)
{
    struct TCase {
        const char* Typed;
        const char* Stored;
    };
    // Qt's completion would make "1" into "10", "0" into "0.001", "none" into "None".
    const TCase cases[] = {{"1", "1"}, {"0", "0"}, {"none", "none"}, {"0,5", "0,5"}};
    Open();
    TGrid_View* view = Form->ACG;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        Grid().Set_Text(4, Multiplication_Factor, QStringLiteral("None"));
        view->Set_Current(4, Multiplication_Factor);
        view->setFocus();
        QTest::keyClicks(view, QString::fromLatin1(c.Typed).left(1));
        auto* text = view->findChild<QLineEdit*>(QStringLiteral("Cell_List_Text"));
        ASSERT_NE(text, nullptr);
        QTest::keyClicks(text, QString::fromLatin1(c.Typed).mid(1));
        EXPECT_EQ(text->text(), QString::fromLatin1(c.Typed));
        QTest::keyClick(text, Qt::Key_Return);
        Settle();
        EXPECT_EQ(Grid().Text(4, Multiplication_Factor), QString::fromLatin1(c.Stored));
    }
}

// Opening a cell's editor and leaving it, then OK, writes the file it read, byte for
// byte, also for texts longer than Qt's 32767-character line edits.
TEST_F(Variables_Form, OK_After_Only_Looking_Keeps_Every_Byte)
{
    TIEC61850_Variable_Row row = New_IEC61850_Row();
    row[Enable] = QStringLiteral("N");
    row[Name] = QString(40000, u'n');
    row[Multiplication_Factor] = QString(33000, u'9');
    row[Mnemonic] = QStringLiteral("line\r\nnext\u00A0word");
    ASSERT_EQ(Save_IEC61850_Variables(App.Files.IEC61850_Variables, {row}), QString());
    const QByteArray before = Read_File_Bytes(App.Files.IEC61850_Variables);
    Open();
    TGrid_View* view = Form->ACG;
    for (int col : {Name, Multiplication_Factor, Mnemonic}) {
        view->Set_Current(1, col);
        view->edit(Grid().index(0, col));
        Settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Settle();
    }
    Click(Form.get(), "Btn_OK");
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Read_File_Bytes(App.Files.IEC61850_Variables), before);
}

TEST_F(Variables_Form, Tab_Passes_Over_The_Row_Number_Column)
{
    Open();
    TGrid_View* view = Form->ACG;
    view->Set_Current(3, Mnemonic);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(view->Current_Row(), 4);
    EXPECT_EQ(view->Current_Col(), Enable);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view->Current_Row(), 3);
    EXPECT_EQ(view->Current_Col(), Mnemonic);
    view->Set_Current(1, Enable);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(view->Current_Col(), 0);
}

// Headers in every shipped language are at least as wide as their text, also after
// the language changes while the window exists.
TEST_F(Variables_Form, Headers_Fit_Their_Texts_In_Every_Language)
{
    Open();
    TFTLS_Server_Known_Cert certificates(App);
    certificates.show();
    Settle();
    const auto fits = [](TGrid_View* view, const char* language) {
        QHeaderView* header = view->horizontalHeader();
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < view->Grid()->Col_Count(); ++c) {
            const QString text = view->Grid()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text) + margin)
                << language << " " << text.toStdString();
        }
    };
    for (const char* language : {"Deutsch", "Italiano", "English"}) {
        App.Lang.Reset_To_Defaults();
        App.Lang.Apply_Language_File(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/")
                                     + QString::fromLatin1(language) + QStringLiteral(".lng"));
        Form->Set_Lang();
        certificates.Set_Lang();
        fits(Form->ACG, language);
        fits(certificates.ASG, language);
    }
    // Back in English the columns keep their own widths.
    EXPECT_EQ(Form->ACG->columnWidth(Swap), 48);
    EXPECT_EQ(certificates.ASG->columnWidth(3), 160);
}

// ---------------------------------------------------------------------------------
// Known certificates window

class Known_Cert_Form : public Table_Forms {
protected:
    void Open()
    {
        Form = std::make_unique<TFTLS_Server_Known_Cert>(App);
        Form->show();
        Form->activateWindow();
        Form->ASG->setFocus();
        Settle();
    }
    TGrid_Model& Grid() { return *Form->Grid(); }
    QString Row_Text(int row)
    {
        return QString::fromLatin1(Grid().Checked(row, 1) ? "x|" : "o|") + Grid().Text(row, 2) + u'|'
               + Grid().Text(row, 3);
    }

    std::unique_ptr<TFTLS_Server_Known_Cert> Form;
};

TEST_F(Known_Cert_Form, Loads_Flags_And_Lays_Out_The_Table)
{
    QFile::copy(Test_Data("tables/known_cert_flags.xml"), App.Files.TLS_Known_Cert);
    Open();
    const QSize frame = Form->frameGeometry().size() - Form->size();
    EXPECT_EQ(Form->size(), QSize(800, 337).boundedTo(Form->screen()->availableGeometry().size() - frame));
    EXPECT_EQ(Grid().Row_Count(), 11);
    EXPECT_EQ(Grid().Col_Count(), 4);
    EXPECT_EQ(Form->ASG->rowHeight(4), 60);
    EXPECT_EQ(Form->ASG->columnWidth(0), 40);
    EXPECT_EQ(Form->ASG->columnWidth(1), 50);
    EXPECT_EQ(Form->ASG->columnWidth(2), 500);
    EXPECT_EQ(Form->ASG->columnWidth(3), 160);
    EXPECT_EQ(Form->ASG->Column_Background(1), QColor(255, 216, 176));
    EXPECT_EQ(Form->ASG->Column_Background(2), QColor(224, 250, 254));
    EXPECT_EQ(Row_Text(1), QStringLiteral("x|A|lower n"));
    EXPECT_EQ(Row_Text(2), QStringLiteral("x|B|yes"));
    EXPECT_EQ(Row_Text(3), QStringLiteral("x|C|"));
    EXPECT_EQ(Row_Text(4), QStringLiteral("o|D|off"));
    EXPECT_EQ(Row_Text(6), QStringLiteral("x||"));
    EXPECT_EQ(Grid().headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
              App.Lang[Txt::Certs_Certificate_Hint]);
    EXPECT_TRUE(Messages.Shown.isEmpty());

    // An unchecked row is saved as "N"; the others as "Y". Row 5 has no certificate but a
    // description, which OK drops once the user agrees.
    Messages.Answers = {true};
    Click(Form.get(), "Btn_OK");
    EXPECT_EQ(
        Messages.Default_No_Questions,
        QStringList{QStringLiteral("Row 5 has an empty Certificate, which ends the list: OK saves only the "
                                   "rows above it. These rows still hold data and would be lost: 5. Save "
                                   "anyway?")});
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    const TTLS_Known_Cert_Read saved = Read_TLS_Known_Cert(App.Files.TLS_Known_Cert);
    ASSERT_EQ(saved.Rows.size(), 4);
    EXPECT_FALSE(saved.Rows[3].Enable);
    EXPECT_TRUE(Read_File_Bytes(App.Files.TLS_Known_Cert).contains("<row Enable=\"Y\" Certificate=\"A\""));
}

TEST_F(Known_Cert_Form, Warns_About_Rows_Beyond_The_Ten)
{
    QByteArray xml = "<TLS_Server_Known_Cert>";
    for (int i = 1; i <= 12; ++i)
        xml += QStringLiteral("<row Enable=\"Y\" Certificate=\"c%1\"/>").arg(i).toUtf8();
    xml += "</TLS_Server_Known_Cert>";
    Write_File_Bytes(App.Files.TLS_Known_Cert, xml);
    Open();
    ASSERT_EQ(Messages.Warnings.size(), 1);
    EXPECT_TRUE(Messages.Warnings[0].contains(QStringLiteral("12")));
    EXPECT_EQ(Grid().Text(10, 2), QStringLiteral("c10"));
}

TEST_F(Known_Cert_Form, The_Certificate_Editor_Keeps_Line_Breaks)
{
    Open();
    TGrid_View* view = Form->ASG;
    view->Set_Current(1, 2);
    view->edit(Grid().index(0, 2));
    auto* edit = view->findChild<TMulti_Line_Edit*>();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("line one"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("line two"));
    QTest::keyClick(edit, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(Grid().Text(1, 2), QStringLiteral("line one\nline two"));
}

TEST_F(Known_Cert_Form, The_Editor_Button_Loads_Only_The_Certificate_Of_A_PEM_File)
{
    const QByteArray cert = Read_File_Bytes(Test_Data("tables/client_cert.pem"));
    const QString combined = Dir.filePath(QStringLiteral("client.pem"));
    Write_File_Bytes(combined,
                     "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49\n-----END PRIVATE KEY-----\n" + cert);
    QString chosen = combined;
    Open();
    Form->Choose_Pem_File = [&] { return chosen; };
    TGrid_View* view = Form->ASG;
    view->Set_Current(2, 2);
    view->edit(Grid().index(1, 2));
    auto* edit = view->findChild<TMulti_Line_Edit*>();
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit->Load_Button(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Grid().Text(2, 2), QString::fromUtf8(cert).trimmed());
    EXPECT_FALSE(Grid().Text(2, 2).contains(QStringLiteral("PRIVATE")));

    // A file without a certificate leaves the cell as it was.
    chosen = Test_Data("tables/known_cert_flags.xml");
    Form->Load_Certificate_File(2);
    EXPECT_EQ(Messages.Errors,
              QStringList{App.Lang[Txt::Certs_No_Pem_Found] + QDir::toNativeSeparators(chosen)});
    EXPECT_EQ(Grid().Text(2, 2), QString::fromUtf8(cert).trimmed());

    // Cancelled file dialog: nothing happens.
    chosen.clear();
    Form->Load_Certificate_File(3);
    EXPECT_EQ(Grid().Text(3, 2), QString());
    EXPECT_EQ(Messages.Errors.size(), 1);
}

// Without opening the editor: Ctrl+V puts a copied certificate in its cell, lines and
// all, and the window's Load PEM button fills the current row from a file.
TEST_F(Known_Cert_Form, A_Certificate_Is_Pasted_Or_Loaded_Without_Its_Editor)
{
    const QString cert = QString::fromUtf8(Read_File_Bytes(Test_Data("tables/client_cert.pem"))).trimmed();
    Open();
    TGrid_View* view = Form->ASG;
    QGuiApplication::clipboard()->setText(cert + u'\n');
    view->Set_Current(2, 2);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Grid().Text(2, 2), cert + u'\n');
    EXPECT_EQ(view->indexWidget(Grid().index(1, 2)), nullptr) << "no editor opened";

    auto* load = Form->findChild<QPushButton*>(QStringLiteral("Btn_Load_Pem"));
    ASSERT_NE(load, nullptr);
    EXPECT_TRUE(load->isVisible());
    EXPECT_EQ(Plain_Caption(load->text()), App.Lang[Txt::Certs_Load_Pem_Button]);
    Form->Choose_Pem_File = [&] { return Test_Data("tables/client_cert.pem"); };
    view->Set_Current(4, 3);
    QTest::mouseClick(load, Qt::LeftButton);
    EXPECT_EQ(Grid().Text(4, 2), cert);
    EXPECT_EQ(view->Current_Row(), 4);
    EXPECT_TRUE(Messages.Errors.isEmpty());
}

TEST_F(Known_Cert_Form, Row_Buttons_Move_Check_States)
{
    Open();
    Grid().Set_Text(1, 2, QStringLiteral("c1"));
    Grid().Set_Checked(2, 1, false);
    Grid().Set_Text(2, 2, QStringLiteral("c2"));
    Grid().Set_Text(3, 2, QStringLiteral("c3"));
    Grid().Set_Checked(10, 1, false);
    Grid().Set_Text(10, 2, QStringLiteral("c10"));

    Form->ASG->Set_Current(1, 2);
    Messages.Answers = {true};
    Click(Form.get(), "Btn_DelRow");
    EXPECT_EQ(Messages.Questions, QStringList{QStringLiteral("Are you sure to delete the Row number 1")});
    EXPECT_EQ(Row_Text(1), QStringLiteral("o|c2|"));
    EXPECT_EQ(Row_Text(9), QStringLiteral("o|c10|"));
    EXPECT_EQ(Row_Text(10), QStringLiteral("x||"));

    Form->ASG->Set_Current(2, 3);
    Click(Form.get(), "Btn_InsRow");
    EXPECT_EQ(Row_Text(2), QStringLiteral("x||"));
    EXPECT_EQ(Row_Text(3), QStringLiteral("x|c3|"));
    EXPECT_EQ(Row_Text(10), QStringLiteral("o|c10|")); // row 9 moved down, old row 10 lost

    // Copy the unchecked row 1 over row 3, which is in use: asked, then overwritten.
    Form->ASG->Set_Current(1, 2);
    Click(Form.get(), "Btn_CopyRow");
    Form->ASG->Set_Current(3, 2);
    Messages.Answers = {true};
    Click(Form.get(), "Btn_PasteRow");
    EXPECT_EQ(Messages.Questions.last(), App.Lang[Txt::Msg_Overwrite_Row_Question]);
    EXPECT_EQ(Row_Text(3), QStringLiteral("o|c2|"));
}

TEST_F(Known_Cert_Form, Every_Way_Out_Asks_Only_When_Rows_Changed)
{
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Cancel", [&] { Click(Form.get(), "Btn_Cancel"); }},
        {"Escape", [&] { QTest::keyClick(Form->ASG, Qt::Key_Escape); }},
        {"close box", [&] { Form->close(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        Open();
        leave();
        EXPECT_FALSE(Form->isVisible());
        EXPECT_TRUE(Messages.Questions.isEmpty());

        Open();
        QTest::mouseClick(Form->ASG->viewport(), Qt::LeftButton, {}, Cell_Center(Form->ASG, 2, 1));
        ASSERT_FALSE(Grid().Checked(2, 1));
        Messages.Answers = {false};
        leave();
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(Messages.Questions, QStringList{App.Lang[441]});
        Messages.Answers = {true};
        leave();
        EXPECT_FALSE(Form->isVisible());
        EXPECT_FALSE(QFile::exists(App.Files.TLS_Known_Cert));
        Messages.Questions.clear();
    }
}

TEST_F(Known_Cert_Form, Typing_On_A_Certificate_Cell_Replaces_Its_Text)
{
    Open();
    TGrid_View* view = Form->ASG;
    Grid().Set_Text(1, 2, QStringLiteral("-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----"));
    view->Set_Current(1, 2);
    QTest::keyClicks(view, QStringLiteral("a"));
    auto* edit = view->findChild<TMulti_Line_Edit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("a"));
    QTest::keyClicks(edit, QStringLiteral("bc"));
    QTest::keyClick(edit, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(Grid().Text(1, 2), QStringLiteral("abc"));
}

TEST_F(Known_Cert_Form, The_Load_Button_Is_Explained_And_Beside_The_Text)
{
    Open();
    Form->ASG->Set_Current(1, 2);
    Form->ASG->edit(Grid().index(0, 2));
    auto* edit = Form->ASG->findChild<TMulti_Line_Edit*>();
    ASSERT_NE(edit, nullptr);
    Settle();
    EXPECT_EQ(edit->Load_Button()->toolTip(), App.Lang[823]);
    EXPECT_TRUE(edit->Load_Button()->isVisible());
    EXPECT_FALSE(edit->viewport()->geometry().intersects(edit->Load_Button()->geometry()));
    EXPECT_TRUE(edit->rect().contains(edit->Load_Button()->geometry()));
}

// Opening a cell's editor and leaving it, then OK, writes the file it read, byte for
// byte: certificates with every kind of line end, no-break spaces and Unicode
// separators, and texts longer than Qt's 32767-character line edits.
TEST_F(Known_Cert_Form, OK_After_Only_Looking_Keeps_Every_Byte)
{
    const QVector<TTLS_Known_Cert_Row> rows = {
        {true, QStringLiteral("-----BEGIN CERTIFICATE-----\r\nMIIB\u00A0Q\r\n-----END CERTIFICATE-----\r\n"),
         QString(40000, u'm')},
        {false, QString::fromUtf8("A\u2028B\u2029C\rD\n"), QStringLiteral("two\u00A0words")},
    };
    ASSERT_EQ(Save_TLS_Known_Cert(App.Files.TLS_Known_Cert, rows), QString());
    const QByteArray before = Read_File_Bytes(App.Files.TLS_Known_Cert);
    Open();
    TGrid_View* view = Form->ASG;
    for (int row : {1, 2}) {
        for (int col : {2, 3}) {
            view->Set_Current(row, col);
            view->edit(Grid().index(row - 1, col));
            Settle();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Settle();
        }
    }
    Click(Form.get(), "Btn_OK");
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Read_File_Bytes(App.Files.TLS_Known_Cert), before);
}

// Three certificates: a good one, the same again, half of it.
class Known_Cert_Form_Tls : public Known_Cert_Form {
protected:
    void SetUp() override
    {
        Known_Cert_Form::SetUp();
        using namespace Tls_Material;
        const TKey ca = Ec_Key();
        Cert = Certificate_Pem({.Subject = QStringLiteral("scada one"),
                                .Key = Ec_Key(),
                                .Issuer = QStringLiteral("Bay CA"),
                                .Issuer_Key = ca});
        ASSERT_EQ(
            Save_TLS_Known_Cert(App.Files.TLS_Known_Cert, {{true, Cert, QStringLiteral("one")},
                                                           {true, Cert, QStringLiteral("again")},
                                                           {true, Cert.left(200), QStringLiteral("half")}}),
            QString());
        Form = std::make_unique<TFTLS_Server_Known_Cert>(App);
        Form->TLS_Clock = [] { return QDateTime(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC); };
        Form->show();
        Inspected();
    }
    // The edits' zero timers, then the inspection they started.
    void Inspected()
    {
        Settle();
        ASSERT_TRUE(Form->TLS_Inspector.Wait());
    }
    QString Tip(int row, int col) { return Grid().index(row - 1, col).data(Qt::ToolTipRole).toString(); }
    bool Marked(int row) { return !Grid().Row_Warning(row).isEmpty(); }

    QString Cert;
};

TEST_F(Known_Cert_Form_Tls, The_Certificate_Cell_Tells_What_It_Holds_And_A_Mark_What_Is_Wrong)
{
    EXPECT_EQ(Tip(1, 2),
              QStringLiteral("Subject: CN=scada one,O=Tessara Test\nIssuer: CN=Bay CA,O=Tessara Test\n"
                             "Valid until: 2030-01-01 (Expires in 1675 days)\nSHA-256 fingerprint: ")
                  + Tls_Material::Pem_Sha256(Cert));
    EXPECT_FALSE(Marked(1));
    EXPECT_TRUE(Tip(1, 0).isEmpty());
    EXPECT_TRUE(Marked(2));
    EXPECT_EQ(Tip(2, 0), QStringLiteral("The same certificate as row 1"));
    EXPECT_TRUE(Marked(3));
    EXPECT_EQ(Tip(3, 0), QStringLiteral("No readable certificate in this text"));
    EXPECT_EQ(Tip(3, 2), Tip(3, 0));
    EXPECT_FALSE(Marked(4));
    EXPECT_TRUE(Tip(4, 2).isEmpty());

    // Marks follow the cells: a disabled first row leaves the second alone; a deleted
    // row takes its mark along.
    Grid().setData(Grid().index(0, 1), Qt::Unchecked, Qt::CheckStateRole);
    Inspected();
    EXPECT_FALSE(Marked(2));
    Form->ASG->Set_Current(1, 2);
    Messages.Answers = {true};
    Click(Form.get(), "Btn_DelRow");
    Inspected();
    EXPECT_FALSE(Marked(1));
    EXPECT_TRUE(Marked(2));
    EXPECT_FALSE(Marked(3));
    EXPECT_TRUE(Tip(3, 2).isEmpty());

    // The mark stands beside the row number: the number is drawn whole, right of it.
    const auto picture = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(Form->ASG);
        option.rect = QRect(QPoint(0, 0), Form->ASG->visualRect(Grid().index(row - 1, 0)).size());
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        Form->ASG->itemDelegate()->paint(&painter, option, Grid().index(row - 1, 0));
        return image;
    };
    const auto dark = [](const QImage& image, int from_x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = from_x; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 110;
        return n;
    };
    ASSERT_TRUE(Marked(2));
    const QImage marked = picture(2);
    const QString warning = Grid().Row_Warning(2);
    Grid().Set_Row_Warning(2, QString());
    const QImage number = picture(2);
    Grid().Set_Row_Warning(2, warning);
    const int mark_right = 2 + Form->ASG->Warning_Icon().actualSize(QSize(12, 12)).width() + 2;
    EXPECT_GT(dark(number, 0), 0);
    EXPECT_EQ(dark(marked, mark_right), dark(number, 0)) << "the whole number, beside the mark";
    EXPECT_NE(marked.copy(0, 0, mark_right, marked.height()), number.copy(0, 0, mark_right, number.height()))
        << "the mark is drawn";
}

// A picture of the certificate cell's hint: run under Xvfb with TESSARA_SHOTS_DIR set.
TEST_F(Known_Cert_Form_Tls, Another_Language_Redraws_The_Marks_At_Once)
{
    ASSERT_EQ(Tip(2, 0), QStringLiteral("The same certificate as row 1"));
    App.Lang.Set(Txt::ParGen_TLS_Duplicate, QStringLiteral("Lo stesso certificato della riga %1"));
    Form->Set_Lang();
    EXPECT_FALSE(Form->TLS_Inspector.Pending());
    EXPECT_EQ(Tip(2, 0), QStringLiteral("Lo stesso certificato della riga 1"));
    EXPECT_TRUE(Marked(2));
}

TEST_F(Known_Cert_Form_Tls, Screenshot_Of_The_Hint)
{
    const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
    if (shots.isEmpty() || QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "TESSARA_SHOTS_DIR not set, or no screen to grab";
    QDir().mkpath(shots);
    Form->move(40, 40);
    Inspected();
    for (const auto& [row, col, name] :
         {std::tuple{1, 2, "known_cert_hint.png"}, std::tuple{2, 0, "known_cert_mark.png"}}) {
        QWidget* viewport = Form->ASG->viewport();
        const QPoint at = Cell_Center(Form->ASG, row, col) - QPoint(col == 2 ? 150 : 0, 0);
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        QTest::qWait(400);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0, 30, 30, 820, 380);
        EXPECT_TRUE(screen.save(shots + u'/' + QString::fromLatin1(name)));
    }
}

// ---------------------------------------------------------------------------------
// Main window

TEST_F(Table_Forms, Main_Window_Creates_Both_Tables_And_Relabels_Them)
{
    QTemporaryDir app_dir;
    App.Set_App_Dir(app_dir.path());
    App.Start_Up();
    TFTessaraFirmWare main_window(App);
    main_window.Create_Windows();
    auto* variables = main_window.findChild<TFIEC61850_Variables*>();
    auto* certificates = main_window.findChild<TFTLS_Server_Known_Cert*>();
    ASSERT_NE(variables, nullptr);
    ASSERT_NE(certificates, nullptr);
    App.Lang.Set(Txt::Vars_Title, QStringLiteral("Variabili IEC61850"));
    App.Lang.Set(Txt::Certs_Col_Certificate, QStringLiteral("Certificato"));
    main_window.Change_Language();
    EXPECT_EQ(variables->windowTitle(), QStringLiteral("Variabili IEC61850"));
    EXPECT_EQ(certificates->Grid()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Certificato"));
}

} // namespace

// ---------------------------------------------------------------------------------
// The grid's header row

TEST(Grid_Header, Keeps_Its_Height_Fitted_To_Its_Texts)
{
    TApp_Settings settings;
    TGrid_Model model(4, 3);
    model.Set_Text(0, 0, QStringLiteral("N"));
    model.Set_Text(0, 1, QStringLiteral("Name"));
    model.Set_Text(0, 2, QStringLiteral("Value"));
    TGrid_View view(&model, settings);
    view.resize(400, 200);
    view.show();
    Settle();
    QHeaderView* header = view.horizontalHeader();
    const int one_line = header->height();
    ASSERT_GT(one_line, 0);
    const auto shown_height = [&] {
        Settle();
        return header->height();
    };

    // Widths never change it.
    view.setColumnWidth(1, 250);
    EXPECT_EQ(shown_height(), one_line);
    // A text of two lines makes it taller, and hiding that column gives the room back.
    model.Set_Text(0, 2, QStringLiteral("Value\nin volts"));
    const int two_lines = shown_height();
    EXPECT_GT(two_lines, one_line);
    EXPECT_EQ(header->sizeHint().height(), two_lines);
    view.setColumnHidden(2, true);
    EXPECT_EQ(shown_height(), one_line);
    view.setColumnHidden(2, false);
    EXPECT_EQ(shown_height(), two_lines);
    // So does a larger font.
    QFont large = header->font();
    large.setPointSize(large.pointSize() * 2);
    header->setFont(large);
    EXPECT_GT(header->sizeHint().height(), two_lines);
}
