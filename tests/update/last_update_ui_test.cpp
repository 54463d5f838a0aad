// Step 5 tells what changes on the device since the last update: after a first update
// with the stand-in updater nothing has, after an edit in Step 3 one thing has, and the
// link shows it. Echoes go to 127.0.0.1 only.

#include "app/main_window.h"
#include "common/start_program.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "update/bank_changes_dialog.h"
#include "update/boot_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Two variables of length 4, the second placed at position 4 right behind the first. Neither has a
// factor: the test of Step 3 gives Current one, and the difference shows as a single change.
const char Variables_File[] =
    "<IEC61850_Variables>"
    "<row Enable=\"Y\" Name=\"Voltage\" Type=\"Int\" Length=\"4\" ReadOnly=\"N\" Position=\"0\" "
    "StartBit=\"\" "
    "Conversion=\"None\" MultiplicationFactor=\"None\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"\"/>"
    "<row Enable=\"Y\" Name=\"Current\" Type=\"Int\" Length=\"4\" ReadOnly=\"N\" Position=\"4\" "
    "StartBit=\"\" "
    "Conversion=\"None\" MultiplicationFactor=\"None\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"\"/>"
    "</IEC61850_Variables><!--SW_VERSION = 1.004-->";

// Runs the steps through the real main window. Window is declared last and so is destroyed first,
// while App, Messages and Starter, which it works with, still exist.
class Last_Update : public ::testing::Test {
protected:
    // Order matters: Start_Up opens the project named in the settings file, so the project files,
    // that settings file, the message sink and the starter are all put in place before it. The
    // window is built on the state that results, and Create_Windows makes the dialogs that Step
    // looks up by name.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path() + QStringLiteral("/Program"));
        App.Create_App_Folders();
        const QString project = App.Projects_Dir + QStringLiteral("/Demo");
        ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/bin")));
        Write_File_Bytes(project + QStringLiteral("/IEC61850_Variables.xml"), Variables_File);
        // Step 2 confirmed and the firmware image in place: Step 5 asks nothing of its own.
        Write_File_Bytes(project + QStringLiteral("/ParGen.xml"),
                         Read_File_Bytes(Test_Data(QStringLiteral("compiler/full/ParGen.xml"))));
        Write_File_Bytes(App.Master_Dir + QStringLiteral("/Sim52018.sim"), "image");
        Write_File_Bytes(App.Settings_Path(),
                         "<Conf_Settings><lastproj><projectname>Demo</projectname></lastproj>"
                         "</Conf_Settings>");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_TEST_HELPERS "/helper_fake_updater"),
                                App.App_Dir + QStringLiteral("/Ethernet_Update.exe")));
        App.Messages = &Messages;
        App.Program_Starter = &Starter;
        App.Start_Up();
        ASSERT_TRUE(App.Is_Config_Open());
        Window = std::make_unique<TFTessaraFirmWare>(App);
        Window->show();
        Window->Create_Windows();
    }

    // Clicks a step button; act runs on the dialog it opens, which is then closed.
    void Step(const char* button, const char* dialog_name, const std::function<void(QDialog*)>& act)
    {
        auto* dialog = Window->findChild<QDialog*>(QString::fromLatin1(dialog_name));
        ASSERT_NE(dialog, nullptr) << dialog_name;
        bool acted = false;
        // Has to be queued before the click: the click returns only when the dialog has closed,
        // and act runs inside the dialog's event loop meanwhile.
        QTimer::singleShot(0, [&] {
            acted = true;
            act(dialog);
            // act may have closed the dialog itself, as Btn_OK does in Step 3; only an open one is
            // rejected.
            if (dialog->isVisible())
                dialog->reject();
        });
        Window->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        EXPECT_TRUE(acted) << button << " did not open " << dialog_name;
    }
    void Step_5(const std::function<void(QDialog*)>& act) { Step("Btn_CreateBin", "FBoot", act); }

    static QLabel* Line(QDialog* d) { return d->findChild<QLabel*>(QStringLiteral("L_Last_Update")); }
    static QLabel* Link(QDialog* d) { return d->findChild<QLabel*>(QStringLiteral("LL_Show_Changes")); }

    QTemporaryDir Dir;
    TApp_State App;
    TFake_Messages Messages;
    TProcess_Starter Starter{20000};
    std::unique_ptr<TFTessaraFirmWare> Window;
};

// Lines of the list as "section" and "  field | change".
QStringList List_Lines(QTreeWidget* tree)
{
    // Walks two levels, sections and their changes; child column 0 is the field and column 1 the
    // change. Deeper levels would not be listed.
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* section = tree->topLevelItem(i);
        lines << section->text(0);
        for (int k = 0; k < section->childCount(); ++k)
            lines << QStringLiteral("  ") + section->child(k)->text(0) + QStringLiteral(" | ")
                         + section->child(k)->text(1);
    }
    return lines;
}

TEST_F(Last_Update, Step_5_Tells_What_Changed_Since_The_Last_Update)
{
    const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
    const auto shoot = [&](QWidget* w, const char* name) {
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            EXPECT_TRUE(w->grab().save(shots + u'/' + QLatin1String(name)));
        }
    };

    Step_5([&](QDialog* d) {
        EXPECT_EQ(Line(d)->text(), QStringLiteral("First update of this configuration"));
        EXPECT_FALSE(Link(d)->isVisible());
        // The dialog keeps one size whatever the line says; the fixture's TLS fields hold no
        // PEM, so the warnings line stands above the buttons.
        EXPECT_EQ(d->size(), QSize(449, 306));
        EXPECT_TRUE(d->findChild<QWidget*>(QStringLiteral("P_Warnings"))->isVisible());
        shoot(d, "update_dialog_first.png");
        for (int k = 0; k < 4; ++k)
            d->findChild<QLineEdit*>(QStringLiteral("E_IP%1").arg(k + 1))
                ->setText(QStringList{"127", "0", "0", "1"}[k]);
        d->findChild<QPushButton*>(QStringLiteral("Btn_Update"))->click();
        // What was just handed over is now the last update.
        EXPECT_EQ(Line(d)->text(), QStringLiteral("No changes since the last update"));
    });
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();
    ASSERT_TRUE(QFile::exists(App.Project_Dir + QStringLiteral("/bin/sent/bank2.bin")));

    Step_5([&](QDialog* d) {
        EXPECT_EQ(Line(d)->text(), QStringLiteral("No changes since the last update"));
        EXPECT_FALSE(Link(d)->isVisible());
        shoot(d, "update_dialog_no_changes.png");
    });

    // Step 3: the second variable gets a factor.
    Step("Btn_IEC61850_Access", "FIEC61850_Variables", [&](QDialog* d) {
        auto* form = static_cast<TFIEC61850_Variables*>(d);
        ASSERT_EQ(form->Grid()->Text(2, IEC61850_Col::Name), QStringLiteral("Current"));
        form->Grid()->Set_Text(2, IEC61850_Col::Multiplication_Factor, QStringLiteral("0.5"));
        d->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
        EXPECT_FALSE(d->isVisible()) << Messages.Shown.join(u'|').toStdString();
    });

    Step_5([&](QDialog* d) {
        EXPECT_EQ(Line(d)->text(), QStringLiteral("1 change since the last update"));
        EXPECT_TRUE(Link(d)->isVisible());
        EXPECT_EQ(d->size(), QSize(449, 306));
        shoot(d, "update_dialog_one_change.png");

        bool listed = false;
        QTimer::singleShot(0, [&] {
            auto* list = d->findChild<QDialog*>(QStringLiteral("FBank_Changes"));
            ASSERT_NE(list, nullptr);
            listed = list->isVisible();
            EXPECT_EQ(list->windowTitle(), QStringLiteral("Changes since the last update"));
            EXPECT_EQ(List_Lines(list->findChild<QTreeWidget*>(QStringLiteral("TV_Changes"))),
                      (QStringList{"IEC 61850 variables", "  Current: Molt. Factor | 1 → 0.5"}));
            shoot(list, "update_changes_list.png");
            list->findChild<QPushButton*>(QStringLiteral("Btn_Close"))->click();
        });
        emit Link(d)->linkActivated(QStringLiteral("changes"));
        EXPECT_TRUE(listed) << "the link did not open the list";

        // The line follows a language change like every other text.
        ASSERT_TRUE(App.Lang.Apply_Language_File(
            QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Deutsch.lng")));
        App.Lang_Windows.Set_Lang();
        EXPECT_EQ(Line(d)->text(), QStringLiteral("1 Änderung seit dem letzten Update"));
        EXPECT_EQ(Link(d)->text(), QStringLiteral("<a href=\"changes\">Anzeigen…</a>"));

        // On a German system the list names the field as Step 3 does in Deutsch and writes
        // the factor with a comma, as it is typed there.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QStringList german;
        QTimer::singleShot(0, [&] {
            auto* list = d->findChild<QDialog*>(QStringLiteral("FBank_Changes"));
            ASSERT_NE(list, nullptr);
            german = List_Lines(list->findChild<QTreeWidget*>(QStringLiteral("TV_Changes")));
            shoot(list, "update_changes_list_Deutsch.png");
            list->findChild<QPushButton*>(QStringLiteral("Btn_Close"))->click();
        });
        // Reached with the keyboard: the link is one Tab stop and Return opens the list.
        auto* read_back = d->findChild<QWidget*>(QStringLiteral("CB_Update_Option_Read_Back"));
        read_back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(read_back, Qt::Key_Tab);
        ASSERT_EQ(d->focusWidget(), Link(d)) << d->focusWidget()->objectName().toStdString();
        QTest::keyClick(Link(d), Qt::Key_Return);
        QLocale::setDefault(before);
        EXPECT_EQ(german, (QStringList{"IEC-61850-Variablen", "  Current: Mult.-Faktor | 1 → 0,5"}));
    });
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();

    // The command line's comparison keeps the decoder's names and its numbers.
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(TESSARA_CLI), {QStringLiteral("diff"), App.Project_Dir});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardOutput()),
              QStringLiteral("variables:\n  Current: Multiplication_Factor: 1 → 0.5\n"));
}

TEST_F(Last_Update, Damaged_Kept_Banks_Are_Said_And_Asked_Nothing)
{
    const QString sent = App.Project_Dir + QStringLiteral("/bin/sent");
    ASSERT_TRUE(QDir().mkpath(sent));
    // Both files exist but hold no bank, so there is something to compare with, unlike at a first
    // update, and the comparison itself fails. The line states that and the tool tip carries the
    // reason; no message box interrupts Step 5.
    Write_File_Bytes(sent + QStringLiteral("/bank1.bin"), "not a bank");
    Write_File_Bytes(sent + QStringLiteral("/bank2.bin"), "not a bank");
    Step_5([&](QDialog* d) {
        EXPECT_EQ(Line(d)->text(), QStringLiteral("The banks of the last update cannot be compared"));
        EXPECT_TRUE(Line(d)->toolTip().contains(QStringLiteral("not a first bank")))
            << Line(d)->toolTip().toStdString();
        EXPECT_FALSE(Link(d)->isVisible());
    });
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();
}

TEST_F(Last_Update, A_Pair_That_Cannot_Be_Kept_Is_A_Warning_After_The_Update)
{
    const QString elsewhere = Dir.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, App.Project_Dir + QStringLiteral("/bin/sent")));
    Step_5([&](QDialog* d) {
        for (int k = 0; k < 4; ++k)
            d->findChild<QLineEdit*>(QStringLiteral("E_IP%1").arg(k + 1))
                ->setText(QStringList{"127", "0", "0", "1"}[k]);
        d->findChild<QPushButton*>(QStringLiteral("Btn_Update"))->click();
    });
    // Neither the kept pair nor the run's record goes through the link; both are said.
    ASSERT_EQ(Messages.Warnings.size(), 2) << Messages.Shown.join(u'|').toStdString();
    for (const QString& warning : Messages.Warnings)
        EXPECT_TRUE(warning.contains(QStringLiteral("symbolic link"))) << warning.toStdString();
    EXPECT_TRUE(Messages.Warnings[1].contains(QStringLiteral("not recorded")))
        << Messages.Warnings[1].toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // The updater ran all the same.
    EXPECT_TRUE(QFile::exists(App.App_Dir + QStringLiteral("/updater_record.txt")));
}

// Every section of a comparison, each under its heading in a fixed order, fingerprints
// cut to fit with the whole one in the hint.
TEST(Bank_Changes_List, Groups_The_Changes_By_Section)
{
    // name is the common start of two files, so full stands for full_bank1.bin and full_bank2.bin;
    // the third member stays empty.
    const auto pair = [](const char* name) {
        const QString base = Test_Data(QStringLiteral("banks/")) + QLatin1String(name);
        return TBank_Pair{Read_File_Bytes(base + QStringLiteral("_bank1.bin")),
                          Read_File_Bytes(base + QStringLiteral("_bank2.bin")),
                          {}};
    };
    const TBank_Diff diff = Compare_Bank_Pairs(pair("fallbacks"), pair("full"));
    ASSERT_TRUE(diff.Ok()) << diff.Error.toStdString();
    TApp_State app;
    TFBank_Changes list(app);
    list.Set_Changes(diff.Changes);
    list.show();
    auto* tree = list.findChild<QTreeWidget*>(QStringLiteral("TV_Changes"));
    QStringList sections;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        sections << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(sections,
              (QStringList{"Parameter block", "NTP and IEC 61850 server", "Key, passwords and certificates",
                           "IEC 61850 variables", "TLS known certificates"}));
    // Adding up the children of all sections catches a change that was dropped or listed twice,
    // which the headings alone would not show.
    std::size_t rows = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        rows += std::size_t(tree->topLevelItem(i)->childCount());
    EXPECT_EQ(rows, diff.Changes.size());
    if (const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        EXPECT_TRUE(list.grab().save(shots + QStringLiteral("/update_changes_list_sections.png")));
    }
}

} // namespace
