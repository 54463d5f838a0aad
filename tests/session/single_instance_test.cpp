// One configurator per program folder: a second start on the same AppDir finds the first
// one, asks it to show its window and tells the user, in the user's language.
#include "session/app_settings.h"
#include "session/app_state.h"
#include "session/single_instance.h"
#include "support/test_support.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Single_Instance, The_Second_Start_On_A_Folder_Reaches_The_First)
{
    QTemporaryDir app_dir;
    QTemporaryDir other_dir;
    int shown = 0;
    {
        TSingle_Instance first(app_dir.path());
        ASSERT_TRUE(first.Is_First());
        first.Listen([&shown] { ++shown; });

        const TSingle_Instance second(app_dir.path());
        EXPECT_FALSE(second.Is_First());
        // The same folder by another spelling is the same program folder.
        const TSingle_Instance third(app_dir.path() + QStringLiteral("/./"));
        EXPECT_FALSE(third.Is_First());
        // Another program folder has a configurator of its own.
        const TSingle_Instance elsewhere(other_dir.path());
        EXPECT_TRUE(elsewhere.Is_First());

        EXPECT_TRUE(second.Ask_First_To_Show());
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));
    }
    // Once the first has ended (however it ended: the system drops its lock), the next
    // start is the first again.
    const TSingle_Instance next(app_dir.path());
    EXPECT_TRUE(next.Is_First());
    EXPECT_FALSE(next.Ask_First_To_Show(200));
}

// The lock holds across processes: a configurator started while another program holds
// the folder's lock file does not run beside it.
TEST(Single_Instance, A_Lock_Held_By_Another_Process_Counts)
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        GTEST_SKIP() << "no flock(1) to hold the lock from another process";
    QTemporaryDir app_dir;
    QProcess holder;
    // flock(1) holds the lock while cat runs; cat echoing a line shows it has it, and
    // ends (releasing the lock) when its input closes.
    holder.start(flock, {QStringLiteral("-n"), QStringLiteral("-o"),
                         TSingle_Instance::Lock_File_Path(app_dir.path()), QStringLiteral("cat")});
    holder.write("held\n");
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    {
        const TSingle_Instance instance(app_dir.path());
        EXPECT_FALSE(instance.Is_First());
    }
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    const TSingle_Instance instance(app_dir.path());
    EXPECT_TRUE(instance.Is_First());
}

TEST(Single_Instance, The_User_Is_Told_In_The_Language_Of_The_Settings)
{
    QTemporaryDir dir;
    TApp_State app;
    app.Set_App_Dir(dir.path());
    app.Create_App_Folders();
    TFake_Messages messages;
    app.Messages = &messages;
    TApp_Settings settings;
    settings.Language = QStringLiteral("Deutsch");
    ASSERT_EQ(Save_Settings(app.Settings_Path(), settings), QString());
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Deutsch.lng"),
                            app.Language_Dir + QStringLiteral("/Deutsch.lng")));

    TSingle_Instance first(app.App_Dir);
    int shown = 0;
    first.Listen([&shown] { ++shown; });
    const TSingle_Instance second(app.App_Dir);
    ASSERT_FALSE(second.Is_First());
    Tell_Already_Running(app, second);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(
        messages.Warnings.value(0),
        QStringLiteral("Der Konfigurator l\u00E4uft bereits mit diesem Programmordner. Verwenden Sie das "
                       "ge\u00F6ffnete Fenster.\n\n")
            + QDir::toNativeSeparators(app.App_Dir));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));
    // The second start writes nothing: the settings are the first one's.
    EXPECT_EQ(Read_Settings(app.Settings_Path()), settings);
}

} // namespace
