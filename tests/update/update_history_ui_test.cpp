// The update dialog's History… list of the update records, and the refusal while the
// updater of an earlier run still runs.

#include "lang/text_ids.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "update/boot_dialog.h"
#include "update/update_history_dialog.h"
#include "update/update_record.h"
#include "update/updater_guard.h"
#include "update/updater_params.h"
#include "update_fakes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class Update_History : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path());
        App.Create_App_Folders();
        App.Project_Dir = App.Projects_Dir + QStringLiteral("/Demo");
        ASSERT_TRUE(QDir().mkpath(App.Project_Dir + QStringLiteral("/bin")));
        App.Set_Files();
        App.Messages = &Messages;
        App.Program_Starter = &Starter;
        Write_File_Bytes(App.App_Dir + QStringLiteral("/Ethernet_Update.exe"), "#!/bin/sh\n");
        Write_File_Bytes(App.App_Dir + QStringLiteral("/MASTER/Sim52018.sim"), "image");
        Dialog = std::make_unique<TFBoot>(App, nullptr, &Client, &Clock);
        Dialog->show();
        for (int k = 0; k < 4; ++k)
            Dialog->findChild<QLineEdit*>(QStringLiteral("E_IP%1").arg(k + 1))
                ->setText(QStringList{"127", "0", "0", "1"}[k]);
    }

    TUpdate_Record Record(const char* time, const char* address, int option, const char* result,
                          std::optional<int> exit, std::optional<int> changes)
    {
        TUpdate_Record r;
        r.Time = QString::fromLatin1(time);
        r.User = QStringLiteral("anna");
        r.Host = QStringLiteral("bench");
        r.Program = QStringLiteral("tessara-cli 1.000");
        r.Address = QString::fromLatin1(address);
        r.Option = option;
        r.Result = QString::fromLatin1(result);
        r.Exit = exit;
        r.Changes = changes;
        r.Message = QStringLiteral("as it went");
        return r;
    }

    // Opens the list through the dialog's link and returns its rows, each as its
    // columns joined with " | ".
    QStringList Listed_Rows(QString* title = nullptr)
    {
        QStringList rows;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* list = Dialog->findChild<QDialog*>(QStringLiteral("FUpdate_History"));
            ASSERT_NE(list, nullptr);
            shown = list->isVisible();
            if (title)
                *title = list->windowTitle();
            auto* tree = list->findChild<QTreeWidget*>(QStringLiteral("TV_History"));
            QStringList heads;
            for (int c = 0; c < tree->columnCount(); ++c)
                heads << tree->headerItem()->text(c);
            rows << heads.join(QStringLiteral(" | "));
            for (int k = 0; k < tree->topLevelItemCount(); ++k) {
                QTreeWidgetItem* item = tree->topLevelItem(k);
                QStringList cells;
                for (int c = 0; c < (item->isFirstColumnSpanned() ? 1 : tree->columnCount()); ++c)
                    cells << item->text(c);
                rows << cells.join(QStringLiteral(" | "));
            }
            list->findChild<QPushButton*>(QStringLiteral("Btn_Close"))->click();
        });
        auto* link = Dialog->findChild<QLabel*>(QStringLiteral("LL_History"));
        EXPECT_TRUE(link->isVisible());
        emit link->linkActivated(QStringLiteral("history"));
        EXPECT_TRUE(shown);
        return rows;
    }

    static QString Local(const char* utc)
    {
        return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate)
            .toLocalTime()
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    QTemporaryDir Dir;
    TApp_State App;
    TFake_Messages Messages;
    TFake_Program_Starter Starter;
    TFake_Clock Clock;
    TFake_Echo_Client Client{Clock, [](int, qint64) { return Answered(); }};
    std::unique_ptr<TFBoot> Dialog;
};

TEST_F(Update_History, Lists_The_Records_Newest_First)
{
    const QString heads = QStringLiteral("Time | Address | Option | Result | Exit | Changes");
    EXPECT_EQ(Listed_Rows(), QStringList{heads}) << "never updated: an empty list";

    ASSERT_EQ(
        Append_Update_Record(App.Project_Dir, Record("2027-01-02T08:00:00Z", "10.0.0.7",
                                                     Firmware_And_Configuration, "ended", 0, std::nullopt)),
        QString());
    ASSERT_EQ(Append_Update_Record(App.Project_Dir, Record("2027-01-02T09:30:05Z", "10.0.0.7",
                                                           Configuration_Only, "timed_out", std::nullopt, 4)),
              QString());
    ASSERT_EQ(Append_Update_Record(App.Project_Dir, Record("2027-01-02T10:00:00Z", "10.0.0.8", Firmware_Only,
                                                           "not_reachable", std::nullopt, std::nullopt)),
              QString());
    QString title;
    EXPECT_EQ(Listed_Rows(&title),
              (QStringList{
                  heads, Local("2027-01-02T10:00:00Z") + " | 10.0.0.8 | Firmware | not_reachable |  | ",
                  Local("2027-01-02T09:30:05Z") + " | 10.0.0.7 | Configuration | timed_out |  | 4",
                  Local("2027-01-02T08:00:00Z") + " | 10.0.0.7 | Firmware + Configuration | ended | 0 | "}));
    EXPECT_EQ(title, QStringLiteral("Update history"));

    // A line cut short by a crash is named where it stands; the records around it stay.
    QFile file(Update_History_Path(App.Project_Dir));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("{\"time\":\"2027-01-02T11:");
    file.close();
    const QStringList rows = Listed_Rows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("#4: "))) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith(Local("2027-01-02T10:00:00Z"))) << rows[2].toStdString();
}

// The run just made is at the top of the list once it has ended.
TEST_F(Update_History, A_Run_Of_The_Dialog_Is_Listed_At_Once)
{
    Starter.Run.Exit_Status = 3;
    Dialog->Btn_UpdateClick();
    ASSERT_EQ(Messages.Errors.size(), 1);
    const QStringList rows = Listed_Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral(" | 127.0.0.1 | Firmware + Configuration | ended | 3 | ")))
        << rows[1].toStdString();

    // The list follows a change of language.
    App.Lang.Set(Txt::Boot_History_Heads, QStringLiteral("Verlauf;Zeit;Adresse;Option;Ergebnis;Status"));
    App.Lang_Windows.Set_Lang();
    QString title;
    EXPECT_EQ(Listed_Rows(&title).value(0), QStringLiteral("Zeit | Adresse | Option | Ergebnis | Status | "))
        << "a head the language leaves out stays empty";
    EXPECT_EQ(title, QStringLiteral("Verlauf"));
}

// The updater of a run from elsewhere (the command line) still runs: the dialog says so,
// starts nothing and tells no run.
TEST_F(Update_History, Earlier_Updater_Still_Running_Is_Refused)
{
    QProcess earlier;
    earlier.start(QStringLiteral(TESSARA_TEST_HELPERS "/helper_sleeper"), {QStringLiteral("20000")});
    ASSERT_TRUE(earlier.waitForStarted());
    const TProcess_Identity running = Running_Process(pid_t(earlier.processId()));
    ASSERT_NE(running.Pid, 0);
    Write_File_Bytes(App.App_Dir + u'/' + QLatin1String(Updater_Process_Name),
                     QByteArray::number(qint64(running.Pid)) + ' ' + QByteArray::number(running.Start_Time)
                         + '\n');

    Dialog->Btn_UpdateClick();
    EXPECT_EQ(
        Messages.Errors,
        QStringList{"Error!!! The updater of the earlier run is still running: nothing has been started"});
    EXPECT_TRUE(Starter.Calls.empty());
    EXPECT_EQ(Dialog->findChild<QLabel*>(QStringLiteral("L_Run"))->text(), QString());
    EXPECT_TRUE(Dialog->findChild<QPushButton*>(QStringLiteral("Btn_Update"))->isEnabled());
    earlier.kill();
    earlier.waitForFinished();
}

// A record that cannot be written (a folder where the history file goes) leaves the run as
// it went, and the dialog says that the history lacks it.
TEST_F(Update_History, A_Record_That_Cannot_Be_Written_Is_Told)
{
    ASSERT_TRUE(QDir().mkpath(Update_History_Path(App.Project_Dir)));
    Dialog->Btn_UpdateClick();
    EXPECT_EQ(Starter.Calls.size(), 1u);
    EXPECT_TRUE(Messages.Errors.isEmpty()) << Messages.Errors.join(u'\n').toStdString();
    ASSERT_EQ(Messages.Warnings.size(), 1) << Messages.Warnings.join(u'\n').toStdString();
    EXPECT_TRUE(Messages.Warnings[0].contains(QDir::toNativeSeparators(Update_History_Path(App.Project_Dir))))
        << Messages.Warnings[0].toStdString();
}

} // namespace
