// Step 1's "Copy of" and the open dialog's columns beside the names.
#include "app/new_project_dialog.h"
#include "app/open_conf_dialog.h"
#include "compiler/bank_compiler.h"
#include "lang/text_ids.h"
#include "params/par_gen.h"
#include "session/app_state.h"
#include "update/sent_banks.h"
#include "update/update_record.h"
#include "widgets/mnemonics_ui.h"

#include "support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

const char* const Files[] = {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"};

unsigned Mode_Of(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// Columns of the open dialog's list.
enum { Col_Name, Col_Device, Col_Address, Col_Last_Sent, Col_Since };

class Copy_And_Overview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        App.Set_App_Dir(Tmp.path());
        App.Create_App_Folders();
        App.Messages = &Messages;
    }
    QString Dir(const QString& name) const { return App.Projects_Dir + u'/' + name; }
    // A configuration with the files of the compiler's full fixture.
    void Make_Config(const QString& name)
    {
        ASSERT_TRUE(QDir().mkpath(Dir(name) + QStringLiteral("/bin")));
        for (const char* file : Files)
            ASSERT_TRUE(QFile::copy(Test_Data(QStringLiteral("compiler/full/") + QLatin1String(file)),
                                    Dir(name) + u'/' + QLatin1String(file)));
    }
    // Its banks kept as sent, as a finished update keeps them.
    TBank_Pair Send(const QString& name)
    {
        const TCompiled_Banks banks = Compile_Configuration(
            {Dir(name) + QStringLiteral("/ParGen.xml"), Dir(name) + QStringLiteral("/IEC61850_Variables.xml"),
             Dir(name) + QStringLiteral("/TLS_Known_Cert.xml")},
            u'.');
        EXPECT_TRUE(banks.Ok()) << banks.Error.toStdString();
        TBank_Pair pair{banks.Bank1, banks.Bank2, {}};
        EXPECT_EQ(Keep_Last_Sent_Pair(Dir(name), pair), QString());
        return pair;
    }
    void Edit_Par_Gen(const QString& name, const std::function<void(TPar_Gen&)>& edit)
    {
        TPar_Gen_Read read = Read_ParGen(Dir(name) + QStringLiteral("/ParGen.xml"));
        ASSERT_EQ(read.Error, QString());
        edit(read.Values);
        ASSERT_EQ(Write_ParGen(Dir(name) + QStringLiteral("/ParGen.xml"), read.Values), QString());
    }

    QTemporaryDir Tmp;
    TApp_State App;
    TFake_Messages Messages;
};

TEST_F(Copy_And_Overview, Copy_Of_Takes_The_Files_Byte_For_Byte_With_Their_Modes_And_Never_Bin)
{
    Make_Config(QStringLiteral("Template"));
    const QString from = Dir(QStringLiteral("Template"));
    // ParGen.xml carries the passwords: the copy is its owner's only, whatever the source.
    ASSERT_EQ(::chmod(QFile::encodeName(from + QStringLiteral("/ParGen.xml")).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(from + QStringLiteral("/IEC61850_Variables.xml")).constData(), 0640),
              0);
    ASSERT_EQ(::chmod(QFile::encodeName(from + QStringLiteral("/TLS_Known_Cert.xml")).constData(), 0604), 0);
    Write_File_Bytes(from + QStringLiteral("/bin/bank1.bin"), "bank");
    Write_File_Bytes(from + QStringLiteral("/notes.txt"), "not ours");
    Send(QStringLiteral("Template"));
    // A source with only some of the files gives a copy with those only.
    ASSERT_TRUE(QDir().mkpath(Dir(QStringLiteral("Only Params"))));
    ASSERT_TRUE(
        QFile::copy(from + QStringLiteral("/ParGen.xml"), Dir(QStringLiteral("Only Params/ParGen.xml"))));
    const QStringList template_before = Tree_Summary(from);

    TFNew_Project dialog(App);
    dialog.show();
    auto* choices = dialog.findChild<QComboBox*>(QStringLiteral("CB_Copy_Of"));
    ASSERT_NE(choices, nullptr);
    QStringList offered;
    for (int k = 0; k < choices->count(); ++k)
        offered << choices->itemText(k);
    EXPECT_EQ(offered, (QStringList{App.Lang[Txt::New_Copy_Of_None], "Only Params", "Template"}));
    EXPECT_EQ(choices->currentIndex(), 0);

    const struct {
        const char* Source;
        const char* Name;
        QStringList Copied;
    } cases[] = {{"Template", "Unit 2", {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"}},
                 {"Only Params", "Unit 3", {"ParGen.xml"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        dialog.show();
        choices->setCurrentIndex(choices->findText(QString::fromLatin1(c.Source)));
        dialog.findChild<QLineEdit*>(QStringLiteral("E_New_Proj"))->setText(QString::fromLatin1(c.Name));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
        EXPECT_EQ(Messages.Errors, QStringList());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const QString made = Dir(QString::fromLatin1(c.Name));
        EXPECT_EQ(App.Project_Dir, made);
        QStringList expected = c.Copied;
        expected << "bin";
        EXPECT_EQ(QDir(made).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  [&] {
                      expected.sort();
                      return expected;
                  }());
        EXPECT_TRUE(QDir(made + QStringLiteral("/bin"))
                        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        for (const QString& file : c.Copied) {
            const QString source = Dir(QString::fromLatin1(c.Source)) + u'/' + file;
            EXPECT_EQ(Read_File_Bytes(made + u'/' + file), Read_File_Bytes(source)) << file.toStdString();
            EXPECT_EQ(Mode_Of(made + u'/' + file), file == "ParGen.xml" ? 0600u : Mode_Of(source))
                << file.toStdString();
        }
        // The next showing offers the new one and starts again from "none".
        dialog.show();
        EXPECT_NE(choices->findText(QString::fromLatin1(c.Name)), -1);
        EXPECT_EQ(choices->currentIndex(), 0);
    }
    EXPECT_EQ(Tree_Summary(from), template_before);
    // The label and the first entry follow a language change.
    App.Lang.Set(Txt::New_Copy_Of_Label, QStringLiteral("Kopie von"));
    App.Lang.Set(Txt::New_Copy_Of_None, QStringLiteral("keine"));
    dialog.Set_Lang();
    EXPECT_EQ(Plain_Caption(dialog.findChild<QLabel*>(QStringLiteral("L_Copy_Of"))->text()), QStringLiteral("Kopie von"));
    EXPECT_EQ(choices->itemText(0), QStringLiteral("keine"));
    // Nothing half-made stays behind, not even hidden.
    EXPECT_EQ(
        QDir(App.Projects_Dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"Only Params", "Template", "Unit 2", "Unit 3"}));
}

TEST_F(Copy_And_Overview, Copy_Of_A_Source_That_Cannot_Be_Read_Refuses_Naming_It_And_Makes_Nothing)
{
    const struct {
        const char* Source;
        const char* File;
        std::function<void(const QString&)> Spoil;
        bool Needs_Permissions = false;
    } cases[] = {
        {"Fifo", "IEC61850_Variables.xml", [](const QString& path) { Make_Fifo(path); }},
        {"Dangling", "TLS_Known_Cert.xml",
         [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/known"), path)); }},
        {"Folder", "ParGen.xml", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"Locked Away", "IEC61850_Variables.xml",
         [](const QString& path) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0); }, true},
    };
    for (const auto& c : cases) {
        const QString source = QString::fromLatin1(c.Source);
        Make_Config(source);
        const QString path = Dir(source) + u'/' + QLatin1String(c.File);
        if (!c.Needs_Permissions)
            QFile::remove(path);
        c.Spoil(path);
    }
    TFNew_Project dialog(App);
    dialog.show();
    auto* choices = dialog.findChild<QComboBox*>(QStringLiteral("CB_Copy_Of"));
    const QStringList before = Tree_Summary(App.Projects_Dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        if (c.Needs_Permissions && !Permission_Checks_Possible())
            continue;
        Messages.Errors.clear();
        choices->setCurrentIndex(choices->findText(QString::fromLatin1(c.Source)));
        dialog.findChild<QLineEdit*>(QStringLiteral("E_New_Proj"))->setText(QStringLiteral("New Unit"));
        {
            // As the file's owner meets it (root would read it anyway).
            std::optional<TPermission_Checks> as_owner;
            if (c.Needs_Permissions)
                as_owner.emplace();
            dialog.Btn_OKClick();
        }
        ASSERT_EQ(Messages.Errors.size(), 1);
        const QString file =
            QDir::toNativeSeparators(Dir(QString::fromLatin1(c.Source)) + u'/' + QLatin1String(c.File));
        EXPECT_TRUE(
            Messages.Errors[0].startsWith(App.Lang[Txt::New_Copy_Refused].arg(QString::fromLatin1(c.Source))
                                          + QStringLiteral("\n\n") + file + QStringLiteral(": ")))
            << Messages.Errors[0].toStdString();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(App.Project_Dir, QString());
        EXPECT_EQ(Tree_Summary(App.Projects_Dir).join(u'\n'), before.join(u'\n'));
    }
    // The English box says which configuration.
    EXPECT_EQ(App.Lang[Txt::New_Copy_Refused].arg("Fifo"),
              QStringLiteral("Error! The configuration \"Fifo\" cannot be copied"));
}

TEST_F(Copy_And_Overview, Open_Dialog_Shows_Device_Last_Sent_And_Changes_Since_Without_Writing)
{
    for (const char* name : {"A Never", "B Same", "C Changed", "D One", "E Broken", "F Dangling", "G Empty"})
        Make_Config(QString::fromLatin1(name));
    // Sent and unchanged; the history names the run that sent it.
    const TBank_Pair same = Send(QStringLiteral("B Same"));
    TUpdate_Record record;
    record.Time = QStringLiteral("2027-01-02T08:10:40Z");
    record.Address = QStringLiteral("127.0.0.1");
    record.Result = QString::fromLatin1(Update_Result::Ended);
    record.Exit = 0;
    record.Bank1_Sha256 = Sha256_Hex(same.Bank1);
    record.Bank2_Sha256 = Sha256_Hex(same.Bank2);
    ASSERT_EQ(Append_Update_Record(Dir(QStringLiteral("B Same")), record), QString());
    // Sent, then two fields changed; sent, then one.
    Send(QStringLiteral("C Changed"));
    Edit_Par_Gen(QStringLiteral("C Changed"), [](TPar_Gen& p) {
        p.Eth_Conn_Device_Name = QStringLiteral("substation-8");
        p.Ethernet_TCP_Port = QStringLiteral("10003");
    });
    Send(QStringLiteral("D One"));
    Edit_Par_Gen(QStringLiteral("D One"), [](TPar_Gen& p) { p.IEC61850_Server_IP4 = QStringLiteral("41"); });
    Send(QStringLiteral("E Broken"));
    Write_File_Bytes(Dir(QStringLiteral("E Broken/ParGen.xml")),
                     "<Par_Gen><Eth_Conn_Device_Name>x</Par_Gen>");
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/sent"), Dir(QStringLiteral("F Dangling/bin/sent"))));
    for (const char* file : Files)
        QFile::remove(Dir(QStringLiteral("G Empty/")) + QLatin1String(file));
    const QStringList before = Tree_Summary(App.Projects_Dir);

    TFOpenConf dialog(App);
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("ListBox1"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Rows_Read() == 7; }, 20000));
    const auto row = [&](int k) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(k)->text(c);
        return cells;
    };
    const QString none = QStringLiteral("–");
    const QString sent_at = QDateTime::fromString(record.Time, Qt::ISODate)
                                .toLocalTime()
                                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(row(0), (QStringList{"A Never", "substation-7", "10.20.30.40", none, "never sent"}));
    EXPECT_EQ(row(1), (QStringList{"B Same", "substation-7", "10.20.30.40", sent_at, "no changes"}));
    EXPECT_EQ(row(2).mid(0, 3), (QStringList{"C Changed", "substation-8", "10.20.30.40"}));
    EXPECT_EQ(row(2)[Col_Since], QStringLiteral("2 changes"));
    EXPECT_EQ(row(3)[Col_Address], QStringLiteral("10.20.30.41"));
    EXPECT_EQ(row(3)[Col_Since], QStringLiteral("1 change"));
    // Without a record of the run, the time the pair was kept.
    for (int k : {2, 3}) {
        const QDateTime shown =
            QDateTime::fromString(row(k)[Col_Last_Sent], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(shown.isValid()) << row(k)[Col_Last_Sent].toStdString();
        EXPECT_LE(qAbs(shown.secsTo(QDateTime::currentDateTime())), 600);
    }
    // Not XML: the row says so, naming the file within the configuration.
    EXPECT_TRUE(row(4)[Col_Device].startsWith(QStringLiteral("cannot be read: ParGen.xml: ")))
        << row(4)[Col_Device].toStdString();
    EXPECT_EQ(row(4)[Col_Address], QString());
    EXPECT_NE(row(4)[Col_Last_Sent], none);
    EXPECT_EQ(row(4)[Col_Since], none);
    // A link to nothing as bin/sent is not "never sent".
    EXPECT_EQ(row(5).mid(0, 4), (QStringList{"F Dangling", "substation-7", "10.20.30.40", none}));
    EXPECT_TRUE(row(5)[Col_Since].startsWith(
        QStringLiteral("cannot be compared: bin/sent: a symbolic link to nothing")))
        << row(5)[Col_Since].toStdString();
    // The tooltip keeps the whole path.
    EXPECT_TRUE(list->topLevelItem(5)->toolTip(Col_Since).contains(
        QDir::toNativeSeparators(Dir("F Dangling/bin/sent"))));
    // Nothing configured yet: no device to name.
    EXPECT_EQ(row(6), (QStringList{"G Empty", none, none, none, "never sent"}));
    // Reading wrote nothing, compiled banks included.
    EXPECT_EQ(Tree_Summary(App.Projects_Dir).join(u'\n'), before.join(u'\n'));

    // The columns follow a language change, the read rows too.
    App.Lang.Set(Txt::Open_Column_Since, QStringLiteral("Seitdem"));
    App.Lang.Set(Txt::Open_Never_Sent, QStringLiteral("nie gesendet"));
    dialog.Set_Lang();
    EXPECT_EQ(list->headerItem()->text(Col_Since), QStringLiteral("Seitdem"));
    EXPECT_EQ(row(0)[Col_Since], QStringLiteral("nie gesendet"));
}

// A read that waits for the test to let it go.
struct TGate {
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Open = false;
    std::atomic<int> Entered{0};
    void Release()
    {
        {
            const std::lock_guard<std::mutex> hold(Mutex);
            Open = true;
        }
        Wake.notify_all();
    }
    TConfig_Overview_Reader::TRead Read()
    {
        return [this](const QString& dir) {
            ++Entered;
            std::unique_lock<std::mutex> hold(Mutex);
            Wake.wait(hold, [this] { return Open; });
            hold.unlock();
            return Read_Config_Overview(dir, u'.');
        };
    }
};

TEST_F(Copy_And_Overview, Open_Dialog_Shows_The_Names_At_Once_And_Closes_While_Rows_Are_Read)
{
    constexpr int Count = 300;
    for (int k = 0; k < Count; ++k)
        ASSERT_TRUE(QDir().mkpath(Dir(QStringLiteral("Unit %1").arg(k, 3, 10, QChar(u'0')))));
    TGate gate;
    auto dialog = std::make_unique<TFOpenConf>(App);
    dialog->Set_Overview_Read(gate.Read());
    dialog->show();
    // Shown with every name while not one row has been read.
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("ListBox1"));
    ASSERT_EQ(list->topLevelItemCount(), Count);
    EXPECT_EQ(list->topLevelItem(Count - 1)->text(Col_Name), QStringLiteral("Unit 299"));
    EXPECT_EQ(list->topLevelItem(0)->text(Col_Device), App.Lang[Txt::Open_Reading]);
    EXPECT_EQ(dialog->Rows_Read(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Entered == 1; }, 5000));

    // Closed while a row is in hand: at once, and that row is dropped when it comes.
    QElapsedTimer clock;
    clock.start();
    dialog->reject();
    EXPECT_LT(clock.elapsed(), 1000);
    gate.Release();
    QTest::qWait(100);
    EXPECT_EQ(dialog->Rows_Read(), 0);
    EXPECT_EQ(gate.Entered, 1);

    // The next showing reads the list again, row by row.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Rows_Read() == Count; }, 30000));
    EXPECT_EQ(list->topLevelItem(Count - 1)->text(Col_Since), App.Lang[Txt::Open_Never_Sent]);

    // Ended while reading: no crash, and no wait for the rows left.
    TGate closed;
    dialog->hide();
    dialog->Set_Overview_Read(closed.Read());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.Entered == 1; }, 5000));
    // The window's thread waits in the destructor: the row is let go from elsewhere.
    std::thread releaser([&closed] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        closed.Release();
    });
    clock.restart();
    dialog.reset();
    EXPECT_LT(clock.elapsed(), 5000);
    releaser.join();
    EXPECT_EQ(closed.Entered, 1);
}

} // namespace
