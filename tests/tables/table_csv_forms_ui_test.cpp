#include "lang/text_ids.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_form.h"
#include "tables/table_csv.h"
#include "tables/tls_server_known_cert_form.h"
#include "widgets/grid_view_ui.h"
#include "widgets/message_box_ui.h"

#include "session/app_state.h"
#include "support/test_support.h"
#include "widgets/mnemonics_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Lets the event loop run three short rounds, so that events posted while handling earlier ones
// are handled too.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QTest::qWait(5);
}

QPushButton* Button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(QString::fromLatin1(name));
}

// A failed ASSERT leaves this helper but not the calling test. The click is delivered
// synchronously: if the button opens a modal dialog, this call returns after that dialog has
// closed, so whatever is to operate the dialog must be scheduled beforehand.
void Click(QWidget* window, const char* name)
{
    QPushButton* b = Button(window, name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Runs act on the next file dialog that shows, looking for it for two seconds.
void On_File_Dialog(const std::function<void(QFileDialog*)>& act)
{
    // A polling timer is used because the caller is about to block in the dialog's own event loop,
    // where timers still fire. It has no parent and therefore deletes itself on both ways out.
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(2000);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                // Deletion is deferred because this lambda, with its copy of act, belongs to the
                // timer's connection and is still running. The timer is stopped before act, so a
                // nested event loop in act cannot start it a second time.
                timer->deleteLater();
                timer->stop();
                act(dialog);
                return;
            }
        }
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no file dialog showed";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close(); // rather a failure than a test that hangs
        }
    });
    timer->start(20);
}

// Types a file name as the user would; the name field has the focus, so selectFile()
// would leave it alone.
void Type_File_Name(QFileDialog* dialog, const QString& name)
{
    // This is the object name of the name field in Qt's own file dialog; a native dialog has no
    // such child.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
}

class Csv_Forms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(Dir.isValid());
        App.Messages = &Messages;
        App.Project_Dir = Dir.filePath(QStringLiteral("Substation"));
        // The folder is really created, since the import dialog is expected to open in it.
        QDir().mkpath(App.Project_Dir);
        App.Active_Config_Name = QStringLiteral("Substation");
        App.Set_Files();
    }

    // A CSV file of the test's folder.
    QString Csv(const char* name, const QByteArray& bytes)
    {
        const QString path = Dir.filePath(QString::fromLatin1(name));
        Write_File_Bytes(path, bytes);
        return path;
    }

    // Both functions read the paths when a button is clicked, so a test can change them between
    // clicks. An empty Import_Path stands for a cancelled dialog. Exports use a semicolon whatever
    // separator was offered; the offered one is just recorded.
    template <typename TForm> void Replace_Dialogs(TForm& form)
    {
        form.Choose_Import_File = [this] { return Import_Path; };
        form.Choose_Export_File = [this](QChar separator) {
            Offered_Separators << separator;
            return TCsv_Export_Choice{Export_Path, u';'};
        };
    }

    // The windows live in the derived fixtures, whose members are destroyed before these, so App
    // is still there when a window goes away.
    QTemporaryDir Dir;
    TFake_Messages Messages;
    TApp_State App;
    QString Import_Path;
    QString Export_Path;
    QList<QChar> Offered_Separators;
};

// ---------------------------------------------------------------------------------
// Variables

class Variables_Csv : public Csv_Forms {
protected:
    void Open()
    {
        Form = std::make_unique<TFIEC61850_Variables>(App);
        Replace_Dialogs(*Form);
        Form->show();
        Settle();
    }
    // Joins the twelve columns from Enable up to, but not including, Count; the row-number column
    // is left out.
    QString Row_Text(int row)
    {
        QStringList cells;
        for (int c = IEC61850_Col::Enable; c < IEC61850_Col::Count; ++c)
            cells << Form->Grid()->Text(row, c);
        return cells.join(u'|');
    }

    std::unique_ptr<TFIEC61850_Variables> Form;
};

// The headings are in lower case and cover seven of the twelve columns. The byte FC is "ü" in
// Latin-1 and not valid UTF-8, so the import has to cope with a single-byte encoding. The literal
// is split after it because "d" is a hex digit and would become part of the escape. The quoted
// mnemonic contains the separator itself.
const QByteArray Points = "name;type;length;position;conversion;multiplicationfactor;mnemonic\r\n"
                          "Feeder S\xFC"
                          "d;Float;4;100;Int to Float;0,1;MW\r\n"
                          "Breaker;Int;2;7;None;None;\"open; closed\"\r\n";

TEST_F(Variables_Csv, Import_Fills_The_Table_And_Only_Ok_Writes_The_File)
{
    QFile::copy(Test_Data("compiler/full/IEC61850_Variables.xml"), App.Files.IEC61850_Variables);
    const QByteArray before = Read_File_Bytes(App.Files.IEC61850_Variables);
    Open();
    ASSERT_NE(Button(Form.get(), "Btn_Import"), nullptr);
    EXPECT_EQ(Plain_Caption(Button(Form.get(), "Btn_Import")->text()), QStringLiteral("Import…"));
    EXPECT_EQ(Plain_Caption(Button(Form.get(), "Btn_Export")->text()), QStringLiteral("Export…"));

    // The table holds the file's rows: the user is asked, and Cancel keeps them.
    Import_Path = Csv("points.csv", Points);
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Messages.Choices,
              QStringList{App.Lang[Txt::Msg_Csv_Replace_Or_Append].arg(4) + "|Replace|Append"});
    EXPECT_EQ(Form->Grid()->Text(1, IEC61850_Col::Name), QStringLiteral("Temperature"));

    Messages.Choice_Answers = {0};
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Row_Text(1), QStringLiteral("Y|Feeder Süd|Float|4|N|100||Int to Float|0,1|N|N|MW"));
    EXPECT_EQ(Row_Text(2), QStringLiteral("Y|Breaker|Int|2|N|7||None|None|N|N|open; closed"));
    EXPECT_EQ(Row_Text(3), QStringLiteral("Y|||||||||||"));
    EXPECT_EQ(Read_File_Bytes(App.Files.IEC61850_Variables), before) << "nothing written before OK";
    EXPECT_TRUE(Messages.Errors.isEmpty());

    Click(Form.get(), "Btn_OK");
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(
        Read_File_Bytes(App.Files.IEC61850_Variables).toStdString(),
        "<IEC61850_Variables>"
        "<row Enable=\"Y\" Name=\"Feeder S\xC3\xBC"
        "d\" Type=\"Float\" Length=\"4\" ReadOnly=\"N\" Position=\"100\" StartBit=\"\" "
        "Conversion=\"Int to Float\" MultiplicationFactor=\"0,1\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"MW\"/>"
        "<row Enable=\"Y\" Name=\"Breaker\" Type=\"Int\" Length=\"2\" ReadOnly=\"N\" Position=\"7\" "
        "StartBit=\"\" Conversion=\"None\" MultiplicationFactor=\"None\" Swap=\"N\" SwapWord=\"N\" "
        "Mnemonic=\"open; closed\"/>"
        "</IEC61850_Variables><!--SW_VERSION = 1.004-->");
}

TEST_F(Variables_Csv, Imported_Rows_Pass_The_Same_Checks_As_Typed_Ones)
{
    Open();
    // An empty table is filled without a question; the rows after an empty Name are
    // shown, and the user is told OK will not save them.
    Import_Path = Csv("points.csv", "Name,Length,Position,Conversion\r\nA,9,0,None\r\n,,,\r\nC,1,1,None\r\n");
    Click(Form.get(), "Btn_Import");
    EXPECT_TRUE(Messages.Questions.isEmpty());
    // This row number counts data rows without the heading: A is row 1, the empty one is row 2. C
    // is still put into the grid, as the next check shows.
    EXPECT_EQ(Messages.Warnings,
              QStringList{QStringLiteral("Row 2 of the file has an empty Name, which ends the list: OK saves "
                                         "only the rows above it.")});
    EXPECT_EQ(Form->Grid()->Text(3, IEC61850_Col::Name), QStringLiteral("C"));

    Click(Form.get(), "Btn_OK");
    // The message carries row number 1, so it is the row of A that OK refuses. The import accepted
    // that row; the check comes with OK, which then writes no file and leaves the window open.
    EXPECT_EQ(Messages.Errors, QStringList{App.Lang[929] + u'1' + App.Lang[941]});
    EXPECT_FALSE(QFile::exists(App.Files.IEC61850_Variables));
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(Variables_Csv, A_Refused_File_Changes_Nothing)
{
    Open();
    Form->Grid()->Set_Text(4, IEC61850_Col::Name, QStringLiteral("typed"));
    Import_Path = Csv("points.csv", "Name,Mnemonic\r\nA,a\r\nB,\"b\r\n");
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Messages.Errors, QStringList{QDir::toNativeSeparators(Import_Path)
                                           + QStringLiteral(": Line 3: a quoted field is not closed")});
    EXPECT_TRUE(Messages.Questions.isEmpty());
    EXPECT_EQ(Form->Grid()->Text(1, IEC61850_Col::Name), QString());
    EXPECT_EQ(Form->Grid()->Text(4, IEC61850_Col::Name), QStringLiteral("typed"));

    // A cancelled dialog does nothing at all.
    const qsizetype shown = Messages.Shown.size();
    Import_Path.clear();
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Messages.Shown.size(), shown);
}

TEST_F(Variables_Csv, Export_Writes_The_Saved_Rows_And_Asks_About_Unsaved_Edits)
{
    QFile::copy(Test_Data("compiler/full/IEC61850_Variables.xml"), App.Files.IEC61850_Variables);
    Open();
    Export_Path = Dir.filePath(QStringLiteral("out.csv"));
    Click(Form.get(), "Btn_Export");
    EXPECT_TRUE(Messages.Questions.isEmpty());
    EXPECT_EQ(Offered_Separators, QList<QChar>{Csv_Default_Separator()});
    // The expected bytes are made from the table file, not from the grid, which shows that without
    // edits the export equals the saved rows.
    const QVector<TIEC61850_Variable_Row> saved =
        IEC61850_Form_Rows(Read_IEC61850_Variables(App.Files.IEC61850_Variables, IEC61850_Table_Rows));
    EXPECT_EQ(Read_File_Bytes(Export_Path), IEC61850_To_Csv(saved, u';'));
    const QByteArray text = Read_File_Bytes(Export_Path);
    // The first three bytes are the UTF-8 byte order mark. The literal is split after them because
    // the "E" of Enable is a hex digit and would extend the last escape.
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF"
                                "Enable;Name;Type;Length;ReadOnly;Position;StartBit;Conversion;"
                                "MultiplicationFactor;Swap;SwapWord;Mnemonic\r\n"
                                "Y;Temperature;Float;4;Y;0;;Int to Float;0.1;Y;N;boiler\r\n"))
        << text.toStdString();
    // One heading and four rows, each ended by a line break.
    EXPECT_EQ(text.count("\r\n"), 5);

    // With an edit on screen the user is asked first; No writes nothing.
    QFile::remove(Export_Path);
    // A single changed cell is enough to make the export ask. No leaves the target file absent;
    // Yes exports the grid as shown, with "edited" in row 2.
    Form->Grid()->Set_Text(2, IEC61850_Col::Mnemonic, QStringLiteral("edited"));
    Click(Form.get(), "Btn_Export");
    EXPECT_EQ(Messages.Questions, QStringList{App.Lang[1110]});
    EXPECT_FALSE(QFile::exists(Export_Path));
    Messages.Answers = {true};
    Click(Form.get(), "Btn_Export");
    EXPECT_TRUE(Read_File_Bytes(Export_Path)
                    .contains("\r\nY;Breaker;Digital (Bit);4;N;12;3;None;None;N;N;edited\r\n"));
    // Exporting unsaved edits must not save them: the table file still equals the fixture.
    EXPECT_EQ(Read_File_Bytes(App.Files.IEC61850_Variables),
              Read_File_Bytes(Test_Data("compiler/full/IEC61850_Variables.xml")));
}

TEST_F(Variables_Csv, The_Replace_Or_Append_Question_Defaults_To_Cancel)
{
    TMessage_Boxes boxes(&App.Lang);
    App.Messages = &boxes;
    Open();
    Form->Grid()->Set_Text(1, IEC61850_Col::Name, QStringLiteral("typed"));
    Import_Path = Csv("points.csv", Points);
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QString default_button;
        QStringList captions;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            default_button = box->defaultButton() ? Plain_Caption(box->defaultButton()->text()) : QString();
            for (QAbstractButton* b : box->buttons())
                captions << Plain_Caption(b->text());
            QTest::keyClick(box, Qt::Key(key));
        });
        Click(Form.get(), "Btn_Import");
        captions.sort();
        EXPECT_EQ(captions, (QStringList{"Append", "Cancel", "Replace"}));
        EXPECT_EQ(default_button, QStringLiteral("Cancel"));
        EXPECT_EQ(Form->Grid()->Text(1, IEC61850_Col::Name), QStringLiteral("typed")) << key;
    }
}

// The real file dialogs: they open where the last one left off, and Export offers the
// separator of this system's spreadsheets first.
TEST_F(Variables_Csv, The_File_Dialogs_Remember_The_Folder)
{
    // Opened without Replace_Dialogs, so the window's own file choosers run.
    Form = std::make_unique<TFIEC61850_Variables>(App);
    Form->show();
    Settle();
    const QString elsewhere = Dir.filePath(QStringLiteral("lists"));
    QDir().mkpath(elsewhere);
    const QString points = elsewhere + QStringLiteral("/points.csv");
    Write_File_Bytes(points, Points);

    QString opened_in;
    On_File_Dialog([&](QFileDialog* dialog) {
        opened_in = dialog->directory().absolutePath();
        Type_File_Name(dialog, points);
        // QFileDialog declares done() as protected, while it is public in QDialog. The function is
        // virtual, so the call through the base class still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(opened_in, QDir(App.Project_Dir).absolutePath());
    EXPECT_EQ(Form->Grid()->Text(1, IEC61850_Col::Name), QStringLiteral("Feeder Süd"));
    EXPECT_EQ(App.Csv_Folder, elsewhere);

    // The imported rows are not saved yet, so the export will ask.
    Messages.Answers = {true}; // export what is on screen
    QString offered_file;
    QString offered_filter;
    On_File_Dialog([&](QFileDialog* dialog) {
        opened_in = dialog->directory().absolutePath();
        // The offered name and filter are read before the next lines change them.
        offered_file = dialog->selectedFiles().value(0);
        offered_filter = dialog->selectedNameFilter();
        dialog->selectNameFilter(App.Lang[1107]);
        // The name is typed without an ending; the file expected below is out.csv, so the export
        // has to add it.
        Type_File_Name(dialog, elsewhere + QStringLiteral("/out"));
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    Click(Form.get(), "Btn_Export");
    EXPECT_EQ(opened_in, elsewhere);
    EXPECT_EQ(QFileInfo(offered_file).fileName(), QStringLiteral("Substation_IEC61850_Variables.csv"));
    // The first offer depends on the system's separator. The test then picks filter 1107 in either
    // case, and the commas in the written file show that the user's choice counts.
    EXPECT_EQ(offered_filter, App.Lang[Csv_Default_Separator() == u';' ? 1106 : 1107]);
    EXPECT_TRUE(Read_File_Bytes(elsewhere + QStringLiteral("/out.csv"))
                    .contains("\r\nY,Feeder S\xC3\xBC"
                              "d,Float,"));
}

// The export dialog's "Formulas as text": off at first, kept for the next dialog of
// either kind; without it the message after export names the cells a spreadsheet
// evaluates, with it the file carries a quote before them and nothing is said.
TEST_F(Variables_Csv, The_Export_Dialog_Offers_Formulas_As_Text)
{
    Form = std::make_unique<TFIEC61850_Variables>(App);
    Form->show();
    Settle();
    Form->Choose_Import_File = [this] { return Import_Path; };
    Import_Path = Csv("points.csv", "Name;Type;Length;Position;Conversion;MultiplicationFactor;Mnemonic\r\n"
                                    "=Feeder;Float;4;100;None;-0.5;MW\r\n"
                                    "Breaker;Int;2;7;None;None;@open\r\n");
    Click(Form.get(), "Btn_Import");
    ASSERT_EQ(Form->Grid()->Text(1, IEC61850_Col::Name), QStringLiteral("=Feeder"));

    const QString out = Dir.filePath(QStringLiteral("out.csv"));
    bool offered = false;
    bool checked_at_first = true;
    const auto export_with = [&](bool formulas_as_text) {
        Messages.Answers = {true}; // export the table as it is shown
        On_File_Dialog([&, formulas_as_text](QFileDialog* dialog) {
            auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("Chk_Formulas_As_Text"));
            offered = check && check->isVisible()
                      && Plain_Caption(check->text()) == App.Lang[Txt::Msg_Csv_Formulas_Export];
            checked_at_first = check && check->isChecked();
            if (check)
                check->setChecked(formulas_as_text);
            dialog->selectNameFilter(App.Lang[Txt::Msg_Csv_Filter_Comma]);
            Type_File_Name(dialog, out);
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        Click(Form.get(), "Btn_Export");
    };

    export_with(false);
    EXPECT_TRUE(offered);
    EXPECT_FALSE(checked_at_first);
    EXPECT_FALSE(App.Csv_Formulas_As_Text);
    EXPECT_TRUE(Read_File_Bytes(out).contains("\r\nY,=Feeder,Float,4,N,100,,None,-0.5,N,N,MW\r\n"));
    EXPECT_EQ(
        Messages.Warnings,
        QStringList{QDir::toNativeSeparators(out)
                    + QStringLiteral(" is written. A spreadsheet evaluates these cells as formulas, since "
                                     "they begin with =, +, -, @, tab or CR: line 2 Name, line 2 "
                                     "MultiplicationFactor, line 3 Mnemonic. Export with \"Formulas as "
                                     "text\" to have them read as text.")});

    Messages.Warnings.clear();
    export_with(true);
    EXPECT_FALSE(checked_at_first);
    EXPECT_TRUE(App.Csv_Formulas_As_Text);
    EXPECT_TRUE(Read_File_Bytes(out).contains("\r\nY,'=Feeder,Float,4,N,100,,None,'-0.5,N,N,MW\r\n"
                                              "Y,Breaker,Int,2,N,7,,None,None,N,N,'@open\r\n"));
    EXPECT_TRUE(Messages.Warnings.isEmpty()) << Messages.Warnings.join(u'\n').toStdString();

    // The next export dialog starts checked, and so does the import dialog, which
    // takes the quotes away again.
    export_with(true);
    EXPECT_TRUE(checked_at_first);
    Form->Choose_Import_File = nullptr;
    Form = std::make_unique<TFIEC61850_Variables>(App);
    Form->show();
    Settle();
    Messages.Answers = {true};
    On_File_Dialog([&](QFileDialog* dialog) {
        auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("Chk_Formulas_As_Text"));
        offered = check && check->isVisible()
                  && Plain_Caption(check->text()) == App.Lang[Txt::Msg_Csv_Formulas_Import];
        checked_at_first = check && check->isChecked();
        Type_File_Name(dialog, out);
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    Click(Form.get(), "Btn_Import");
    EXPECT_TRUE(offered);
    EXPECT_TRUE(checked_at_first);
    EXPECT_EQ(Row_Text(1), QStringLiteral("Y|=Feeder|Float|4|N|100||None|-0.5|N|N|MW"));
    EXPECT_EQ(Row_Text(2), QStringLiteral("Y|Breaker|Int|2|N|7||None|None|N|N|@open"));
}

// The check boxes of the file as the window shows them, and a value that is neither.
TEST_F(Variables_Csv, Check_Box_Spellings_Are_Shown_As_Y_Or_N)
{
    Open();
    Import_Path =
        Csv("points.csv", "Enable,Name,ReadOnly,Swap,SwapWord\r\nyes,A,1, true ,n\r\n0,B,,No,FALSE\r\n");
    Click(Form.get(), "Btn_Import");
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'\n').toStdString();
    EXPECT_EQ(Row_Text(1), QStringLiteral("Y|A|||Y|||||Y|N|"));
    EXPECT_EQ(Row_Text(2), QStringLiteral("N|B|||N|||||N|N|"));

    Form->Grid()->Set_Text(4, IEC61850_Col::Name, QStringLiteral("typed"));
    Import_Path = Csv("points.csv", "Name,Enable\r\nA,Y\r\nB,\xEF\xBB\xBFY\r\n");
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Messages.Errors,
              QStringList{QDir::toNativeSeparators(Import_Path)
                          + QStringLiteral(": Line 3: Enable is \"<U+FEFF>Y\", not Y or N")});
    EXPECT_EQ(Form->Grid()->Text(4, IEC61850_Col::Name), QStringLiteral("typed"));
}

// ---------------------------------------------------------------------------------
// Certificates

class Certificates_Csv : public Csv_Forms {
protected:
    void Open()
    {
        Form = std::make_unique<TFTLS_Server_Known_Cert>(App);
        Replace_Dialogs(*Form);
        Form->show();
        Settle();
    }

    std::unique_ptr<TFTLS_Server_Known_Cert> Form;
};

TEST_F(Certificates_Csv, Export_Then_Import_And_Ok_Gives_The_Same_File)
{
    const QString fixture = Test_Data("tables/known_cert_multiline.xml");
    QFile::copy(fixture, App.Files.TLS_Known_Cert);
    Open();
    EXPECT_EQ(Button(Form.get(), "Btn_Export")->toolTip(), App.Lang[829]);
    Export_Path = Dir.filePath(QStringLiteral("certificates.csv"));
    Click(Form.get(), "Btn_Export");
    ASSERT_TRUE(QFile::exists(Export_Path));
    // A PEM text begins with "-", which a spreadsheet takes for a formula.
    EXPECT_EQ(Messages.Warnings,
              QStringList{App.Lang[Txt::Msg_Csv_Formulas_Exported].arg(
                  QDir::toNativeSeparators(Export_Path), QStringLiteral("line 2 Certificate"))});
    Messages.Shown.clear();

    // Another showing starts from an empty table file; the CSV brings every row back.
    Form->reject();
    QFile::remove(App.Files.TLS_Known_Cert);
    Form->show();
    Settle();
    Import_Path = Export_Path;
    Click(Form.get(), "Btn_Import");
    EXPECT_TRUE(Messages.Shown.isEmpty());
    EXPECT_EQ(Form->Grid()->Text(1, 2),
              QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIB\"x\";y,z\n-----END CERTIFICATE-----"));
    EXPECT_FALSE(Form->Grid()->Checked(3, 1));
    EXPECT_FALSE(QFile::exists(App.Files.TLS_Known_Cert));
    Click(Form.get(), "Btn_OK");
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Read_File_Bytes(App.Files.TLS_Known_Cert), Read_File_Bytes(fixture));
}

TEST_F(Certificates_Csv, Import_Asks_Before_Replacing_And_Refuses_Eleven_Rows)
{
    Open();
    Form->Grid()->Set_Checked(5, 1, false); // an unchecked empty row is data too
    QByteArray eleven = "Certificate\r\n";
    for (int i = 1; i <= 11; ++i)
        eleven += "c" + QByteArray::number(i) + "\r\n";
    Import_Path = Csv("eleven.csv", eleven);
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Messages.Errors,
              QStringList{QDir::toNativeSeparators(Import_Path)
                          + QStringLiteral(": Line 12: more than 10 rows; the table holds 10")});

    Import_Path = Csv("two.csv", "Enable;Certificate\r\nN;A\r\n;B\r\n");
    Messages.Choice_Answers = {0};
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Messages.Choices.size(), 1);
    EXPECT_FALSE(Form->Grid()->Checked(1, 1));
    EXPECT_FALSE(Form->Grid()->Checked(2, 1)) << "an empty Enable is N";
    EXPECT_TRUE(Form->Grid()->Checked(5, 1));
    EXPECT_EQ(Form->Grid()->Text(2, 2), QStringLiteral("B"));
}

// An import is an edit: Cancel, Escape and the close box ask, Export asks about the
// unsaved rows, and the baseline stays the file as loaded.
TEST_F(Certificates_Csv, An_Import_Is_An_Edit_Until_The_Loaded_Rows_Come_Back)
{
    const QString fixture = Test_Data("tables/known_cert_multiline.xml");
    QFile::copy(fixture, App.Files.TLS_Known_Cert);
    Open();
    Export_Path = Dir.filePath(QStringLiteral("loaded.csv"));
    Click(Form.get(), "Btn_Export");
    ASSERT_TRUE(QFile::exists(Export_Path));
    EXPECT_TRUE(Messages.Questions.isEmpty()) << "nothing unsaved yet";

    Import_Path = Csv("two.csv", "Enable;Certificate\r\nY;A\r\nN;B\r\n");
    Messages.Choice_Answers = {0};
    Click(Form.get(), "Btn_Import");
    ASSERT_EQ(Form->Grid()->Text(1, 2), QStringLiteral("A"));
    EXPECT_TRUE(Form->Is_Change());
    Messages.Questions.clear();

    const std::vector<std::pair<const char*, std::function<void()>>> closings = {
        {"Cancel", [&] { Click(Form.get(), "Btn_Cancel"); }},
        {"Escape", [&] { QTest::keyClick(Form.get(), Qt::Key_Escape); }},
        {"close box", [&] { Form->close(); }},
    };
    for (const auto& [name, close] : closings) {
        Messages.Questions.clear();
        Messages.Answers = {false};
        close();
        Settle();
        EXPECT_EQ(Messages.Questions, QStringList{App.Lang[Txt::ParGen_Exit_Question]}) << name;
        EXPECT_TRUE(Form->isVisible()) << name << ": No keeps the imported rows on screen";
    }

    Messages.Questions.clear();
    Messages.Answers = {false};
    Export_Path = Dir.filePath(QStringLiteral("imported.csv"));
    Click(Form.get(), "Btn_Export");
    EXPECT_EQ(Messages.Questions, QStringList{App.Lang[Txt::Msg_Csv_Unsaved_Question]});
    EXPECT_FALSE(QFile::exists(Export_Path)) << "No exports nothing";

    // The file's own rows imported again are no change: closing asks nothing.
    Import_Path = Dir.filePath(QStringLiteral("loaded.csv"));
    Messages.Questions.clear();
    Messages.Choice_Answers = {0};
    Click(Form.get(), "Btn_Import");
    EXPECT_FALSE(Form->Is_Change());
    Messages.Questions.clear();
    QTest::keyClick(Form.get(), Qt::Key_Escape);
    EXPECT_TRUE(Messages.Questions.isEmpty());
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Read_File_Bytes(App.Files.TLS_Known_Cert), Read_File_Bytes(fixture));
}

TEST_F(Variables_Csv, An_Import_Is_An_Edit_Until_The_Loaded_Rows_Come_Back)
{
    QFile::copy(Test_Data("compiler/full/IEC61850_Variables.xml"), App.Files.IEC61850_Variables);
    Open();
    Export_Path = Dir.filePath(QStringLiteral("loaded.csv"));
    Click(Form.get(), "Btn_Export");
    ASSERT_TRUE(QFile::exists(Export_Path));
    EXPECT_TRUE(Messages.Questions.isEmpty());

    Import_Path = Csv("points.csv", Points);
    Messages.Choice_Answers = {0};
    Click(Form.get(), "Btn_Import");
    ASSERT_EQ(Form->Grid()->Text(1, IEC61850_Col::Name), QStringLiteral("Feeder Süd"));
    Messages.Questions.clear();
    Messages.Answers = {false};
    QTest::keyClick(Form.get(), Qt::Key_Escape);
    EXPECT_EQ(Messages.Questions, QStringList{App.Lang[Txt::ParGen_Exit_Question]});
    EXPECT_TRUE(Form->isVisible());

    Messages.Questions.clear();
    Messages.Answers = {false};
    Click(Form.get(), "Btn_Export");
    EXPECT_EQ(Messages.Questions, QStringList{App.Lang[Txt::Msg_Csv_Unsaved_Question]});

    Import_Path = Dir.filePath(QStringLiteral("loaded.csv"));
    Messages.Choice_Answers = {0};
    Click(Form.get(), "Btn_Import");
    EXPECT_FALSE(Form->Is_Change());
    Messages.Questions.clear();
    Click(Form.get(), "Btn_Cancel");
    EXPECT_TRUE(Messages.Questions.isEmpty());
    EXPECT_FALSE(Form->isVisible());
}

// Append puts the file's rows after the last row that holds anything, gaps kept, and
// refuses rows beyond the table's end, leaving the table as it was.
TEST_F(Certificates_Csv, Append_Adds_After_The_Last_Used_Row_And_Refuses_Too_Many)
{
    Open();
    Form->Grid()->Set_Text(1, 2, QStringLiteral("first"));
    Form->Grid()->Set_Text(3, 2, QStringLiteral("third"));
    Import_Path = Csv("two.csv", "Enable;Certificate;Mnemonic\r\nN;A;a\r\nY;B;b\r\n");
    Messages.Choice_Answers = {1};
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Messages.Choices,
              QStringList{App.Lang[Txt::Msg_Csv_Replace_Or_Append].arg(3) + "|Replace|Append"});
    const QStringList texts = [&] {
        QStringList out;
        for (int r = 1; r <= 6; ++r)
            out << Form->Grid()->Text(r, 2) + (Form->Grid()->Checked(r, 1) ? "+" : "-");
        return out;
    }();
    EXPECT_EQ(texts, (QStringList{"first+", "+", "third+", "A-", "B+", "+"}));
    EXPECT_EQ(Form->Grid()->Text(4, 3), QStringLiteral("a"));
    EXPECT_TRUE(Messages.Errors.isEmpty());

    // Five rows used; six more do not fit in ten.
    QByteArray six = "Certificate\r\n";
    for (int i = 1; i <= 6; ++i)
        six += "c" + QByteArray::number(i) + "\r\n";
    Import_Path = Csv("six.csv", six);
    Messages.Choice_Answers = {1};
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Messages.Errors,
              QStringList{App.Lang[Txt::Msg_Csv_Append_Too_Many].arg(6).arg(5).arg(11).arg(10)});
    EXPECT_EQ(Form->Grid()->Text(6, 2), QString()) << "nothing imported";

    // Five fit exactly; Replace then takes the file's rows alone.
    Import_Path = Csv("five.csv", "Certificate\r\nc1\r\nc2\r\nc3\r\nc4\r\nc5\r\n");
    Messages.Choice_Answers = {1};
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Form->Grid()->Text(10, 2), QStringLiteral("c5"));
    Messages.Choice_Answers = {0};
    Click(Form.get(), "Btn_Import");
    EXPECT_EQ(Form->Grid()->Text(1, 2), QStringLiteral("c1"));
    EXPECT_EQ(Form->Grid()->Text(6, 2), QString());
    EXPECT_EQ(Messages.Errors.size(), 1);
}

// Pictures of both windows and of a refused import for a person to look at: run with
// TESSARA_SHOTS_DIR set (under Xvfb for the picture of the whole screen).
TEST_F(Csv_Forms, screenshots)
{
    const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TESSARA_SHOTS_DIR not set";
    QDir().mkpath(shots);
    QFile::copy(Test_Data("compiler/full/IEC61850_Variables.xml"), App.Files.IEC61850_Variables);
    QFile::copy(Test_Data("tables/known_cert_multiline.xml"), App.Files.TLS_Known_Cert);
    TMessage_Boxes boxes;
    App.Messages = &boxes;

    TFIEC61850_Variables variables(App);
    variables.show();
    QTest::qWait(100);
    EXPECT_TRUE(variables.grab().save(shots + QStringLiteral("/csv_variables_window.png")));

    variables.Choose_Import_File = [&] {
        return Csv("points.csv", "Name;Type;Mnemonic\r\nA;Int;a\r\nB;Int;b\r\nC;\"Float;c\r\n");
    };
    QTimer::singleShot(200, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            EXPECT_TRUE(box->grab().save(shots + QStringLiteral("/csv_import_error_box.png")));
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(shots + QStringLiteral("/csv_import_error_screen.png"));
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    Click(&variables, "Btn_Import");
    variables.reject();

    TFTLS_Server_Known_Cert certificates(App);
    certificates.show();
    QTest::qWait(100);
    EXPECT_TRUE(certificates.grab().save(shots + QStringLiteral("/csv_certificates_window.png")));

    // The export dialog with its check box, and the message naming the formula cells.
    On_File_Dialog([&](QFileDialog* dialog) {
        EXPECT_TRUE(dialog->grab().save(shots + QStringLiteral("/csv_export_dialog.png")));
        Type_File_Name(dialog, Dir.filePath(QStringLiteral("certificates.csv")));
        QTimer::singleShot(200, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                EXPECT_TRUE(box->grab().save(shots + QStringLiteral("/csv_export_formulas_box.png")));
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(shots + QStringLiteral("/csv_export_formulas_screen.png"));
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    Click(&certificates, "Btn_Export");
}

} // namespace
