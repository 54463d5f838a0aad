// The update dialog's "Report…" button: the file chosen gets the commissioning report
// of the open configuration in the interface language; a cancelled choice writes
// nothing, a file that cannot be written is said in an error box.

#include "lang/text_ids.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "update/boot_dialog.h"
#include "update_fakes.h"
#include "widgets/mnemonics_ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Pdf_Text(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

class Report_Button : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path());
        App.Create_App_Folders();
        App.Active_Config_Name = QStringLiteral("Feeder 3");
        App.Project_Dir = App.Projects_Dir + QStringLiteral("/Feeder 3");
        App.Set_Files();
        ASSERT_TRUE(QDir().mkpath(App.Project_Dir));
        for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
            ASSERT_TRUE(QFile::copy(Test_Data(QStringLiteral("compiler/full/") + QLatin1String(file)),
                                    App.Project_Dir + u'/' + QLatin1String(file)));
        App.Messages = &Messages;
        App.Program_Starter = &Starter;
        Dialog = std::make_unique<TFBoot>(App, nullptr, &Client, &Clock);
        Dialog->Choose_Report_File = [this](const QString& suggested) {
            Suggested = suggested;
            return Chosen;
        };
        Button = Dialog->findChild<QPushButton*>(QStringLiteral("Btn_Report"));
        ASSERT_NE(Button, nullptr);
    }
    void TearDown() override { Dialog->hide(); }

    void Use_Language(const char* language)
    {
        App.Lang.Reset_To_Defaults();
        if (QByteArray(language) != "English") {
            ASSERT_TRUE(App.Lang.Apply_Language_File(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/")
                                                     + QLatin1String(language) + QStringLiteral(".lng")));
        }
        // Each opening applies the texts.
        Dialog->hide();
        Dialog->show();
        QCoreApplication::processEvents();
    }

    QTemporaryDir Dir;
    TApp_State App;
    TFake_Messages Messages;
    TFake_Program_Starter Starter;
    TFake_Clock Clock;
    TFake_Echo_Client Client{Clock, [](int, qint64) { return Answered(); }};
    std::unique_ptr<TFBoot> Dialog;
    QPushButton* Button = nullptr;
    QString Chosen;
    QString Suggested;
};

} // namespace

TEST_F(Report_Button, Writes_The_Report_In_The_Interface_Language)
{
    struct TCase {
        const char* Language;
        const char* Title;
        const char* Button;
    };
    for (const TCase& c : {TCase{"English", "Commissioning Report", "Report…"},
                           TCase{"Deutsch", "Inbetriebnahmebericht", "Bericht…"}}) {
        Use_Language(c.Language);
        EXPECT_EQ(Plain_Caption(Button->text()), QString::fromUtf8(c.Button));
        EXPECT_TRUE(Button->isEnabled());
        Chosen = Dir.filePath(QStringLiteral("report_%1.pdf").arg(QLatin1String(c.Language)));
        Button->click();
        EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'\n').toStdString();
        ASSERT_TRUE(QFileInfo::exists(Chosen)) << c.Language;
        const QString text = Pdf_Text(Chosen);
        EXPECT_TRUE(text.contains(QLatin1String(c.Title))) << c.Language;
        EXPECT_TRUE(text.contains(QStringLiteral("Feeder 3"))) << c.Language;
        EXPECT_TRUE(text.contains(QStringLiteral("substation-7"))) << c.Language;
        // The suggestion lies in the configuration's folder and names it.
        EXPECT_TRUE(Suggested.startsWith(App.Project_Dir + QStringLiteral("/Feeder 3_report_")))
            << Suggested.toStdString();

        // Pictures for a person to look at: TESSARA_SHOTS_DIR (under Xvfb for the real look).
        if (const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            EXPECT_TRUE(Dialog->grab().save(
                QStringLiteral("%1/boot_report_%2.png").arg(shots, QLatin1String(c.Language))));
        }
    }
}

TEST_F(Report_Button, Cancelled_Writes_Nothing_And_A_Failure_Is_Said)
{
    Use_Language("English");
    Chosen.clear();
    Button->click();
    EXPECT_TRUE(Messages.Shown.isEmpty());
    EXPECT_EQ(QDir(Dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());

    // A folder in place of the file: nothing written, the reason in an error box.
    Chosen = Dir.filePath(QStringLiteral("taken.pdf"));
    ASSERT_TRUE(QDir().mkpath(Chosen));
    Button->click();
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Messages.Errors.first().contains(QStringLiteral("taken.pdf")))
        << Messages.Errors.first().toStdString();
    EXPECT_TRUE(QFileInfo(Chosen).isDir());
}

TEST_F(Report_Button, Disabled_Without_A_Configuration)
{
    App.Project_Dir.clear();
    App.Set_Files();
    Use_Language("English");
    EXPECT_FALSE(Button->isEnabled());
}
