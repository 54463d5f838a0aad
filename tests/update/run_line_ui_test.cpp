// The update dialog's run line with a stand-in updater built from
// tests/helpers/fake_updater.cpp: the clock while the updater runs, the line after it and
// the boxes for a failed or timed-out updater. Echoes go to 127.0.0.1 only.

#include "common/start_program.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "update/boot_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Run_Line : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path() + QStringLiteral("/Program"));
        App.Create_App_Folders();
        App.Project_Dir = App.Projects_Dir + QStringLiteral("/Demo");
        ASSERT_TRUE(QDir().mkpath(App.Project_Dir + QStringLiteral("/bin")));
        App.Messages = &Messages;
        Write_File_Bytes(App.Master_Dir + QStringLiteral("/Sim52018.sim"), "image");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_TEST_HELPERS "/helper_fake_updater"), Updater()));
    }
    QString Updater() const { return App.App_Dir + QStringLiteral("/Ethernet_Update.exe"); }
    QString Starts() const { return App.App_Dir + QStringLiteral("/updater_starts.txt"); }
    void Updater_Takes(int delay_ms, int exit_status)
    {
        Write_File_Bytes(App.App_Dir + QStringLiteral("/updater_delay_ms"), QByteArray::number(delay_ms));
        Write_File_Bytes(App.App_Dir + QStringLiteral("/updater_exit_status"),
                         QByteArray::number(exit_status));
    }

    QTemporaryDir Dir;
    TApp_State App;
    TFake_Messages Messages;
};

// What the dialog shows at one moment of the run, and whether a key typed then got
// through to the address field.
struct TMoment {
    QString Line;
    bool Bar_Visible = false;
    bool Key_Blocked = false;
};

// Watches the dialog every 20 ms while Btn_UpdateClick runs (the run's waits hand timer
// events on, input excepted).
std::vector<TMoment> Watch_Run(TFBoot& dialog)
{
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("L_Run"));
    auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("PB_Run"));
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("E_IP4"));
    std::vector<TMoment> moments;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString before = field->text();
        QTest::keyClicks(field, "9");
        moments.push_back({line->text(), bar->isVisible(), field->text() == before});
    });
    watch.start();
    dialog.Btn_UpdateClick();
    watch.stop();
    return moments;
}

// The seconds of "Updater ended after N s", -1 when the line says something else.
int Ended_Seconds(const QString& line)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Updater ended after (\\d+) s$")).match(line);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(Run_Line, Clock_Runs_While_Input_Is_Blocked_And_The_Outcome_Stays)
{
    struct TCase {
        const char* Name;
        int Exit_Status;
        QStringList Errors;
    };
    const TCase cases[] = {
        {"ends 0", 0, {}},
        {"ends 3",
         3,
         {QStringLiteral("Error!!! The updater %1 ended with status 3: the device may not hold this update")
              .arg(Updater())}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages = {};
        QFile::remove(Starts());
        Updater_Takes(1300, c.Exit_Status);
        TProcess_Starter starter(20000);
        App.Program_Starter = &starter;
        TFBoot dialog(App);
        dialog.show();
        for (int k = 0; k < 4; ++k)
            dialog.findChild<QLineEdit*>(QStringLiteral("E_IP%1").arg(k + 1))
                ->setText(QStringList{"127", "0", "0", "1"}[k]);
        auto* line = dialog.findChild<QLabel*>(QStringLiteral("L_Run"));
        EXPECT_EQ(line->text(), QString()) << "nothing to tell before the first run";

        const std::vector<TMoment> moments = Watch_Run(dialog);

        QStringList running;
        for (const TMoment& m : moments) {
            if (!m.Line.startsWith(QStringLiteral("Updater running")))
                continue;
            if (running.isEmpty() || running.last() != m.Line)
                running << m.Line;
            EXPECT_TRUE(m.Bar_Visible) << m.Line.toStdString();
            EXPECT_TRUE(m.Key_Blocked) << m.Line.toStdString();
        }
        EXPECT_EQ(running.mid(0, 2), (QStringList{"Updater running: 0:00 of at most 0:20",
                                                  "Updater running: 0:01 of at most 0:20"}))
            << "the clock moved during the wait";
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("E_IP4"))->text(), QStringLiteral("1"));

        const int seconds = Ended_Seconds(line->text());
        EXPECT_GE(seconds, 1) << line->text().toStdString();
        EXPECT_LE(seconds, 10) << line->text().toStdString();
        EXPECT_FALSE(dialog.findChild<QProgressBar*>(QStringLiteral("PB_Run"))->isVisible());
        EXPECT_EQ(Messages.Errors, c.Errors);
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->isEnabled());
        EXPECT_EQ(Read_File_Bytes(Starts()), QByteArray("started\n"));

        // The line stays until the dialog is opened anew.
        QTest::qWait(300);
        EXPECT_EQ(Ended_Seconds(line->text()), seconds);
        dialog.hide();
        dialog.show();
        EXPECT_EQ(line->text(), QString());
        App.Program_Starter = nullptr;
    }
}

// An updater still running at its limit is left running: the box says so, and Execute
// stays off until it has ended, so that no second updater starts beside it.
TEST_F(Run_Line, Timed_Out_Updater_Keeps_Execute_Off_Until_It_Ends)
{
    Updater_Takes(3500, 0);
    TProcess_Starter starter(1200);
    App.Program_Starter = &starter;
    TFBoot dialog(App);
    dialog.show();
    for (int k = 0; k < 4; ++k)
        dialog.findChild<QLineEdit*>(QStringLiteral("E_IP%1").arg(k + 1))
            ->setText(QStringList{"127", "0", "0", "1"}[k]);
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("L_Run"));
    auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("PB_Run"));
    auto* update = dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"));
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("Btn_Cancel"));

    Watch_Run(dialog);

    EXPECT_EQ(
        Messages.Errors,
        QStringList{QStringLiteral("Error!!! The updater %1 is still running after 0:01 and has been left "
                                   "running: the device may not hold this update yet. A new update can "
                                   "start once it has ended")
                        .arg(Updater())});
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Updater running: 0:01 of at most 0:01")))
        << line->text().toStdString();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(update->isEnabled());
    EXPECT_TRUE(cancel->isEnabled()) << "the dialog can be closed meanwhile";
    QTest::mouseClick(update, Qt::LeftButton);
    dialog.Btn_UpdateClick();

    // The clock goes on past the limit, now with input taken.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return line->text().startsWith(QStringLiteral("Updater running: 0:02")); }, 3000))
        << line->text().toStdString();
    EXPECT_FALSE(update->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ended_Seconds(line->text()) >= 0; }, 8000))
        << line->text().toStdString();
    EXPECT_GE(Ended_Seconds(line->text()), 3);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(update->isEnabled());
    EXPECT_EQ(Read_File_Bytes(Starts()), QByteArray("started\n")) << "no second updater beside the first";
    EXPECT_EQ(Messages.Errors.size(), 1);
}

} // namespace
