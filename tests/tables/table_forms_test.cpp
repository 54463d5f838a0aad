#include "tables/grid_model.h"
#include "widgets/grid_view_ui.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_known_cert_file.h"
#include "tables/tls_server_known_cert_form.h"

#include "session/app_state.h"
#include "app/main_window.h"
#include "support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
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
    EXPECT_EQ(Form->size(), QSize(1155, 337));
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
    EXPECT_EQ(Grid().headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), App.Lang[924]);
    EXPECT_EQ(Form->Hint_List.size(), 12);
    EXPECT_EQ(Form->Hint_List[11], App.Lang[928]);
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
    EXPECT_EQ(Messages.Errors, QStringList{App.Lang[1102]});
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
    EXPECT_EQ(Form->size(), QSize(800, 337));
    EXPECT_EQ(Grid().Row_Count(), 11);
    EXPECT_EQ(Grid().Col_Count(), 4);
    EXPECT_EQ(Form->ASG->rowHeight(4), 60);
    EXPECT_EQ(Form->ASG->columnWidth(0), 40);
    EXPECT_EQ(Form->ASG->columnWidth(1), 50);
    EXPECT_EQ(Form->ASG->columnWidth(2), 500);
    EXPECT_EQ(Form->ASG->Column_Background(1), QColor(255, 216, 176));
    EXPECT_EQ(Form->ASG->Column_Background(2), QColor(224, 250, 254));
    EXPECT_EQ(Row_Text(1), QStringLiteral("x|A|lower n"));
    EXPECT_EQ(Row_Text(2), QStringLiteral("x|B|yes"));
    EXPECT_EQ(Row_Text(3), QStringLiteral("x|C|"));
    EXPECT_EQ(Row_Text(4), QStringLiteral("o|D|off"));
    EXPECT_EQ(Row_Text(6), QStringLiteral("x||"));
    EXPECT_EQ(Grid().headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), App.Lang[819]);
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
    EXPECT_EQ(Messages.Errors, QStringList{App.Lang[826] + QDir::toNativeSeparators(chosen)});
    EXPECT_EQ(Grid().Text(2, 2), QString::fromUtf8(cert).trimmed());

    // Cancelled file dialog: nothing happens.
    chosen.clear();
    Form->Load_Certificate_File(3);
    EXPECT_EQ(Grid().Text(3, 2), QString());
    EXPECT_EQ(Messages.Errors.size(), 1);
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
    EXPECT_EQ(Messages.Questions.last(), App.Lang[1100]);
    EXPECT_EQ(Row_Text(3), QStringLiteral("o|c2|"));
}

// ---------------------------------------------------------------------------------
// Main window

TEST_F(Table_Forms, Main_Window_Creates_Both_Tables_And_Relabels_Them)
{
    QTemporaryDir app_dir;
    App.Set_App_Dir(app_dir.path());
    TFTessaraFirmWare main_window(App);
    main_window.Create_Windows();
    auto* variables = main_window.findChild<TFIEC61850_Variables*>();
    auto* certificates = main_window.findChild<TFTLS_Server_Known_Cert*>();
    ASSERT_NE(variables, nullptr);
    ASSERT_NE(certificates, nullptr);
    App.Lang.Set(900, QStringLiteral("Variabili IEC61850"));
    App.Lang.Set(816, QStringLiteral("Certificato"));
    main_window.Change_Language();
    EXPECT_EQ(variables->windowTitle(), QStringLiteral("Variabili IEC61850"));
    EXPECT_EQ(certificates->Grid()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Certificato"));
}

} // namespace
