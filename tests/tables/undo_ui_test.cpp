#include "lang/text_ids.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/table_csv.h"
#include "tables/tls_known_cert_file.h"
#include "tables/tls_server_known_cert_form.h"
#include "widgets/grid_undo_ui.h"
#include "widgets/grid_view_ui.h"
#include "widgets/message_box_ui.h"

#include "session/app_state.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <random>

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QTest::qWait(5);
}

class Undo_Tables : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Messages = &Messages;
        App.Project_Dir = Dir.path();
        App.Set_Files();
    }
    QString Write(const char* name, const QByteArray& bytes)
    {
        const QString path = Dir.filePath(QString::fromLatin1(name));
        Write_File_Bytes(path, bytes);
        return path;
    }
    // The user's undo and redo keys, on the table.
    static void Undo_Key(QWidget* view) { QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); }
    static void Redo_Key(QWidget* view, bool y)
    {
        if (y)
            QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }

    QTemporaryDir Dir;
    TFake_Messages Messages;
    TApp_State App;
};

// ---------------------------------------------------------------------------------
// Certificates: a long seeded run of every kind of edit, undone and redone by keys.

class Undo_Certificates : public Undo_Tables {
protected:
    void Open()
    {
        Form = std::make_unique<TFTLS_Server_Known_Cert>(App);
        Form->Choose_Pem_File = [] { return Test_Data("tables/client_cert.pem"); };
        Form->Choose_Import_File = [this] { return Import_Path; };
        Form->show();
        Form->activateWindow();
        Form->ASG->setFocus();
        Settle();
    }

    // Runs the seeded edits; returns the number of steps that changed the table.
    int Replay(unsigned seed, int count)
    {
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        TGrid_Model& grid = *Form->Grid();
        int changed = 0;
        for (int i = 0; i < count; ++i) {
            const auto before = Form->Table_Rows();
            const int row = 1 + pick(10);
            Messages.Answers = {true};
            switch (pick(8)) {
            case 0:
            case 1:
                grid.setData(grid.index(row - 1, 2 + pick(2)), QStringLiteral("text %1\nline").arg(i),
                             Qt::EditRole);
                break;
            case 2:
                grid.setData(grid.index(row - 1, 1), grid.Checked(row, 1) ? Qt::Unchecked : Qt::Checked,
                             Qt::CheckStateRole);
                break;
            case 3:
                Form->ASG->Set_Current(row, 1);
                Form->Btn_InsRowClick();
                break;
            case 4:
                Form->ASG->Set_Current(row, 1);
                Form->Btn_DelRowClick();
                break;
            case 5:
                Form->ASG->Set_Current(row, 1);
                Form->Btn_CopyRowClick();
                Form->ASG->Set_Current(1 + pick(10), 1);
                Form->Btn_PasteRowClick();
                break;
            case 6:
                Form->Load_Certificate_File(row);
                break;
            case 7:
                Import_Path = Write("rows.csv", QByteArrayLiteral("Enable;Certificate;Mnemonic\r\nN;imp")
                                                    + QByteArray::number(i) + ";m\r\nY;second;\r\n");
                Messages.Choice_Answers = {pick(2)};
                Form->Btn_ImportClick();
                break;
            }
            QCoreApplication::processEvents(); // the step ends
            changed += Form->Table_Rows() != before;
        }
        return changed;
    }

    std::unique_ptr<TFTLS_Server_Known_Cert> Form;
    QString Import_Path;
};

TEST_F(Undo_Certificates, Undo_All_Keeps_The_Loaded_File_And_Redo_All_Gives_The_Edited_One)
{
    const QString fixture = Test_Data("tables/known_cert_multiline.xml");
    QFile::copy(fixture, App.Files.TLS_Known_Cert);
    const QByteArray loaded_bytes = Read_File_Bytes(fixture);

    for (const bool redo_with_y : {false, true}) {
        Open();
        const auto loaded = Form->Table_Rows();
        const int steps = Replay(20270102u + redo_with_y, 120);
        ASSERT_GT(steps, 40);
        const auto edited = Form->Table_Rows();
        EXPECT_EQ(Form->Undo->Stack()->count(), steps) << "one entry a step that changed the table";

        int undone = 0;
        while (Form->Undo->Stack()->canUndo() && undone <= steps) {
            Undo_Key(Form->ASG);
            ++undone;
        }
        EXPECT_EQ(undone, steps);
        EXPECT_EQ(Form->Table_Rows(), loaded);
        EXPECT_FALSE(Form->Is_Change());
        for (int k = 0; k < steps; ++k)
            Redo_Key(Form->ASG, redo_with_y);
        EXPECT_EQ(Form->Table_Rows(), edited);
        EXPECT_FALSE(Form->Undo->Stack()->canRedo());

        if (!redo_with_y) {
            // Undone down to the file as loaded: OK asks nothing and writes the same bytes.
            while (Form->Undo->Stack()->canUndo())
                Undo_Key(Form->ASG);
            Messages.Questions.clear();
            Messages.Shown.clear();
            QTest::mouseClick(Form->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
            EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'\n').toStdString();
            EXPECT_EQ(Form->result(), QDialog::Accepted);
            EXPECT_EQ(Read_File_Bytes(App.Files.TLS_Known_Cert), loaded_bytes);
        } else {
            // Redone: OK writes what the edits made, as saving those rows does.
            const QString expected = Dir.filePath(QStringLiteral("expected.xml"));
            ASSERT_EQ(Save_TLS_Known_Cert(expected, edited), QString());
            Messages.Answers = {true}; // rows after an empty Certificate may be lost
            QTest::mouseClick(Form->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
            EXPECT_EQ(Form->result(), QDialog::Accepted);
            EXPECT_EQ(Read_File_Bytes(App.Files.TLS_Known_Cert), Read_File_Bytes(expected));
        }
        Form.reset();
        QFile::remove(App.Files.TLS_Known_Cert);
        QFile::copy(fixture, App.Files.TLS_Known_Cert);
    }
}

// Typed cells and check boxes by the keyboard, one step each; the context menu offers
// Undo and Redo; a new showing starts with nothing to undo.
TEST_F(Undo_Certificates, Keyboard_Steps_And_The_Context_Menu)
{
    Open();
    TGrid_View* view = Form->ASG;
    view->Set_Current(1, 3);
    QTest::keyClicks(view, QStringLiteral("a"));
    auto* text = view->findChild<QLineEdit*>(QStringLiteral("Cell_Text"));
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(text, QStringLiteral("bc"));
    QTest::keyClick(text, Qt::Key_Return);
    Settle();
    view->setFocus();
    view->Set_Current(2, 1);
    QTest::keyClick(view, Qt::Key_Space);
    Settle();
    ASSERT_EQ(Form->Grid()->Text(1, 3), QStringLiteral("abc"));
    ASSERT_FALSE(Form->Grid()->Checked(2, 1));
    EXPECT_EQ(Form->Undo->Stack()->count(), 2);

    Undo_Key(view);
    EXPECT_TRUE(Form->Grid()->Checked(2, 1));
    EXPECT_EQ(Form->Grid()->Text(1, 3), QStringLiteral("abc"));
    Undo_Key(view);
    EXPECT_EQ(Form->Grid()->Text(1, 3), QString());
    EXPECT_FALSE(Form->Is_Change());
    Redo_Key(view, false);
    EXPECT_EQ(Form->Grid()->Text(1, 3), QStringLiteral("abc"));

    QStringList offered;
    QTimer::singleShot(100, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    offered << a->text() + (a->isEnabled() ? "" : " (off)");
            menu->close();
        }
    });
    emit view->customContextMenuRequested(view->visualRect(Form->Grid()->index(0, 2)).center());
    EXPECT_EQ(offered,
              (QStringList{App.Lang[Txt::Msg_Undo], App.Lang[Txt::Msg_Redo], App.Lang[Txt::Certs_Load_Pem]}));

    Form->reject(); // asks; the fake says No
    Messages.Answers = {true};
    Form->reject();
    Form->show();
    Settle();
    EXPECT_FALSE(Form->Undo->Stack()->canUndo());
}

// ---------------------------------------------------------------------------------
// Variables: texts, Y/N check boxes, list choices, rows and imports.

class Undo_Variables : public Undo_Tables {
protected:
    std::unique_ptr<TFIEC61850_Variables> Form;
};

TEST_F(Undo_Variables, Undo_All_Keeps_The_Loaded_File_And_Redo_All_The_Edits)
{
    using namespace IEC61850_Col;
    const QString fixture = Test_Data("compiler/full/IEC61850_Variables.xml");
    // The file as this program writes it, so that an unchanged table gives its bytes back.
    ASSERT_EQ(Save_IEC61850_Variables(App.Files.IEC61850_Variables, Read_IEC61850_Variables(fixture).Rows),
              QString());
    const QByteArray loaded_bytes = Read_File_Bytes(App.Files.IEC61850_Variables);
    Form = std::make_unique<TFIEC61850_Variables>(App);
    QString import_path;
    Form->Choose_Import_File = [&] { return import_path; };
    Form->show();
    Form->activateWindow();
    Form->ACG->setFocus();
    Settle();
    TGrid_Model& grid = *Form->Grid();
    const auto loaded = Form->Table_Rows();

    std::mt19937 random(1127u);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int steps = 0;
    for (int i = 0; i < 150; ++i) {
        const auto before = Form->Table_Rows();
        const int row = 1 + pick(12);
        Messages.Answers = {true};
        switch (pick(7)) {
        case 0:
            grid.setData(grid.index(row - 1, pick(2) ? Name : Mnemonic), QStringLiteral("v%1").arg(i),
                         Qt::EditRole);
            break;
        case 1: {
            const int col = pick(2) ? Read_Only : Swap;
            grid.setData(grid.index(row - 1, col), grid.Text(row, col) == "Y" ? Qt::Unchecked : Qt::Checked,
                         Qt::CheckStateRole);
            break;
        }
        case 2: {
            const QStringList items = grid.Column(Type).Items;
            grid.setData(grid.index(row - 1, Type), items[pick(int(items.size()))], Qt::EditRole);
            break;
        }
        case 3:
            Form->ACG->Set_Current(row, 1);
            Form->Btn_InsRowClick();
            break;
        case 4:
            Form->ACG->Set_Current(row, 1);
            Form->Btn_DelRowClick();
            break;
        case 5:
            Form->ACG->Set_Current(row, 1);
            Form->Btn_CopyRowClick();
            Form->ACG->Set_Current(1 + pick(12), 1);
            Form->Btn_PasteRowClick();
            break;
        case 6:
            import_path = Write("points.csv", "Name;Type;Length;Position\r\nP" + QByteArray::number(i)
                                                  + ";Int;2;" + QByteArray::number(i) + "\r\n");
            Messages.Choice_Answers = {pick(2)};
            Form->Btn_ImportClick();
            break;
        }
        QCoreApplication::processEvents();
        steps += Form->Table_Rows() != before;
    }
    ASSERT_GT(steps, 60);
    const auto edited = Form->Table_Rows();
    EXPECT_EQ(Form->Undo->Stack()->count(), steps);

    for (int k = 0; k < steps; ++k)
        Undo_Key(Form->ACG);
    EXPECT_EQ(Form->Table_Rows(), loaded);
    for (int k = 0; k < steps; ++k)
        Redo_Key(Form->ACG, k % 2);
    EXPECT_EQ(Form->Table_Rows(), edited);
    for (int k = 0; k < steps; ++k)
        Undo_Key(Form->ACG);

    Messages.Shown.clear();
    QTest::mouseClick(Form->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'\n').toStdString();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Read_File_Bytes(App.Files.IEC61850_Variables), loaded_bytes);
}

} // namespace

namespace {

// Pictures for a person to look at, in English, Deutsch and Italiano: both tables with a
// marked row, the Replace/Append question and the context menu with Undo and Redo. Run
// with TESSARA_SHOTS_DIR set, under Xvfb with a window manager.
TEST_F(Undo_Tables, Screenshots)
{
    const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TESSARA_SHOTS_DIR not set";
    QDir().mkpath(shots);
    const QString cert = QString::fromUtf8(Read_File_Bytes(Test_Data("tables/client_cert.pem"))).trimmed();
    ASSERT_EQ(Save_TLS_Known_Cert(App.Files.TLS_Known_Cert, {{true, cert, QStringLiteral("scada")},
                                                             {true, cert, QStringLiteral("again")}}),
              QString());
    QFile::copy(Test_Data("map/overlap/IEC61850_Variables.xml"), App.Files.IEC61850_Variables);
    TMessage_Boxes boxes(&App.Lang);
    App.Messages = &boxes;
    const auto grab_menu = [&](QWidget* view, const QPoint& at, const QString& name) {
        QTimer::singleShot(300, [=] {
            if (QWidget* menu = QApplication::activePopupWidget()) {
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(shots + name);
                menu->close();
            }
        });
        emit static_cast<QAbstractItemView*>(view)->customContextMenuRequested(at);
    };
    for (const char* language : {"English", "Deutsch", "Italiano"}) {
        App.Lang.Reset_To_Defaults();
        ASSERT_TRUE(
            App.Lang.Apply_Language_File(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/%1.lng")
                                             .arg(QLatin1StringView(language))));
        const QString tag = QString::fromLatin1(language);

        TFTLS_Server_Known_Cert certificates(App);
        certificates.show();
        QTest::qWait(300);
        certificates.Grid()->Set_Text(3, 3, QStringLiteral("typed"));
        QCoreApplication::processEvents();
        ASSERT_TRUE(certificates.TLS_Inspector.Wait());
        QTest::qWait(100);
        certificates.grab().save(shots + "/certificates_" + tag + ".png");
        grab_menu(certificates.ASG, certificates.ASG->visualRect(certificates.Grid()->index(2, 2)).center(),
                  "/certificates_menu_" + tag + ".png");

        QString import_path = Write("rows.csv", "Certificate\r\nx\r\n");
        certificates.Choose_Import_File = [&] { return import_path; };
        QTimer::singleShot(300, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(shots + "/replace_append_" + tag + ".png");
                box->grab().save(shots + "/replace_append_box_" + tag + ".png");
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        certificates.Btn_ImportClick();
        certificates.Undo->Stack()->clear();
        App.Messages = &Messages;
        Messages.Answers = {true};
        certificates.reject();
        App.Messages = &boxes;

        TFIEC61850_Variables variables(App);
        variables.show();
        QTest::qWait(300);
        variables.Grid()->Set_Text(9, IEC61850_Col::Name, QStringLiteral("typed"));
        QTest::qWait(100);
        variables.grab().save(shots + "/variables_" + tag + ".png");
        grab_menu(variables.ACG,
                  variables.ACG->visualRect(variables.Grid()->index(1, IEC61850_Col::Name)).center(),
                  "/variables_menu_" + tag + ".png");
        App.Messages = &Messages;
        Messages.Answers = {true};
        variables.reject();
        App.Messages = &boxes;
    }
    App.Messages = &Messages;
}

} // namespace
