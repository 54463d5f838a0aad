// Pictures of the windows for a person to look at, in English and Deutsch: run with
// TESSARA_SHOTS_DIR set (under Xvfb for the real fonts and window frames).
#include "app/main_window.h"
#include "params/par_gen_form.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_server_known_cert_form.h"
#include "widgets/grid_view_ui.h"
#include "widgets/message_box_ui.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// A value with line breaks, to show how the certificate grid and its cell editor handle several
// lines.
const QString Pem = QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ2xpZW50\n"
                                   "-----END CERTIFICATE-----");

// Runs the event loop in four short turns instead of one, because handling one event, such as a
// resize, can post others like layout and paint. Grabbing at once could catch a half-drawn window.
void Settle()
{
    for (int i = 0; i < 4; ++i)
        QTest::qWait(10);
}

// The parameter is the language name. It serves as the language setting and as the ending of each
// picture's file name, so runs do not overwrite each other.
class Screenshots : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        Shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
        // A skip in SetUp also leaves SetUp and bypasses the test body, so ordinary runs write no
        // pictures and open no windows.
        if (Shots.isEmpty())
            GTEST_SKIP() << "TESSARA_SHOTS_DIR not set";
        QDir().mkpath(Shots);
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path());
        App.Create_App_Folders();
        for (const char* file : {"Deutsch.lng", "Deutsch.bmp", "English.lng", "Italiano.lng", "Italiano.bmp"})
            QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/") + QString::fromLatin1(file),
                        App.Language_Dir + u'/' + QString::fromLatin1(file));
        // The folder name must equal Project_Name below, so that the pictures show a project with
        // parameters.
        const QString project = App.Projects_Dir + QStringLiteral("/Bay 1");
        QDir().mkpath(project);
        QFile::copy(Test_Data(QStringLiteral("params/full.xml")), project + QStringLiteral("/ParGen.xml"));
        TApp_Settings settings;
        settings.Language = QString::fromLatin1(GetParam());
        settings.Project_Name = QStringLiteral("Bay 1");
        settings.Auto_Size_On_Double_Click = true;
        // Saved to disk rather than set in App, because the test body calls Start_Up, which takes
        // its settings from there.
        ASSERT_TRUE(Save_Settings(App.Settings_Path(), settings).isEmpty());
        // Real message boxes, not the fakes, since they are to be photographed. They block until
        // answered, so each one expected needs a timer set beforehand.
        Boxes = std::make_unique<TMessage_Boxes>(&App.Lang);
        App.Messages = Boxes.get();
    }

    QString Shot(const char* name) const
    {
        // For example, "step3" in the Deutsch run becomes step3_Deutsch.png in the shots folder.
        return Shots + u'/' + QString::fromLatin1(name) + u'_' + QString::fromLatin1(GetParam())
               + QStringLiteral(".png");
    }

    QString Shots;
    QTemporaryDir Dir;
    TApp_State App;
    std::unique_ptr<TMessage_Boxes> Boxes;
};

} // namespace

TEST_P(Screenshots, Every_Window)
{
    App.Start_Up();
    TFTessaraFirmWare main_window(App);
    main_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
    // The dialogs and step windows are looked up as children of the main window below, so they
    // have to exist by then.
    main_window.Create_Windows();
    Settle();
    EXPECT_TRUE(main_window.grab().save(Shot("main_window")));
    // The keyboard on an icon button.
    QApplication::setActiveWindow(&main_window);
    // Seven Tab presses move the focus to the button named in the picture. Nothing checks where it
    // lands, so a changed tab order shows only in the image.
    for (int i = 0; i < 7 && QApplication::focusWidget(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    EXPECT_TRUE(main_window.grab().save(Shot("main_window_keyboard_on_options")));

    for (const char* name : {"FNew_Project", "FOpenConf", "FSoftOptions", "FBoot"}) {
        auto* dialog = main_window.findChild<QDialog*>(QString::fromLatin1(name));
        ASSERT_NE(dialog, nullptr) << name;
        dialog->show();
        Settle();
        EXPECT_TRUE(dialog->grab().save(Shot(name)));
        dialog->hide();
    }

    auto* par_gen = main_window.findChild<TFParGen*>();
    par_gen->show();
    Settle();
    EXPECT_TRUE(par_gen->grab().save(Shot("step2_top")));
    par_gen->findChild<QScrollArea*>(QStringLiteral("CPG"))
        ->ensureWidgetVisible(par_gen->findChild<QWidget*>(QStringLiteral("CB_TLS_Server_En_Known_Cert")));
    Settle();
    EXPECT_TRUE(par_gen->grab().save(Shot("step2_tls")));
    // The hint of a certificate field tells its lines.
    auto* key = par_gen->findChild<QPlainTextEdit*>(QStringLiteral("E_TLS_Server_Key"));
    QToolTip::showText(key->mapToGlobal(QPoint(20, 10)), key->toolTip(), key);
    Settle();
    // Qt shows a tooltip in a top-level window of a private class, so it can only be recognised by
    // class name. If none is visible, no picture is written and the test does not fail.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) {
            EXPECT_TRUE(top->grab().save(Shot("step2_key_hint")));
        }
    }
    QToolTip::hideText();
    // A refused OK: the field at fault is shown with the focus.
    auto* poll = par_gen->findChild<QLineEdit*>(QStringLiteral("E_NTP_Poll_Time"));
    // A poll time that OK must refuse. Scrolling to the top first means the later picture shows
    // whether the refusal brought the field back into view.
    poll->setText(QStringLiteral("99999999"));
    par_gen->findChild<QScrollArea*>(QStringLiteral("CPG"))->verticalScrollBar()->setValue(0);
    // Queued before the click on OK, which does not return while the message box is open. The box
    // is photographed, then closed so the test can go on.
    QTimer::singleShot(300, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->grab().save(Shot("step2_refusal_box"));
            box->button(QMessageBox::Ok)->click();
        }
    });
    par_gen->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
    Settle();
    EXPECT_TRUE(par_gen->grab().save(Shot("step2_after_refusal")));
    // The refused value is still in the form, and a real box raised while hiding would wait for an
    // answer that no timer is set to give. The boxes are put back at once, as the question at the
    // end needs them.
    App.Messages = nullptr;
    par_gen->hide();
    App.Messages = Boxes.get();

    auto* variables = main_window.findChild<TFIEC61850_Variables*>();
    variables->show();
    Settle();
    variables->Grid()->Set_Text(1, IEC61850_Col::Name, QStringLiteral("Power"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Type, QStringLiteral("Float"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Length, QStringLiteral("4"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Read_Only, QStringLiteral("N"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Swap, QStringLiteral("N"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Swap_Word, QStringLiteral("Y"));
    variables->ACG->Set_Current(1, IEC61850_Col::Name);
    Settle();
    EXPECT_TRUE(variables->grab().save(Shot("step3")));
    variables->hide();

    auto* certificates = main_window.findChild<TFTLS_Server_Known_Cert*>();
    certificates->show();
    Settle();
    certificates->Grid()->Set_Text(1, 2, Pem);
    certificates->Grid()->Set_Text(1, 3, QStringLiteral("Station client"));
    certificates->ASG->Set_Current(1, 2);
    Settle();
    EXPECT_TRUE(certificates->grab().save(Shot("step4")));
    // Opens the cell's editor without a mouse or key event, so the second picture shows the same
    // certificate while it is being edited.
    certificates->ASG->edit(certificates->Grid()->index(0, 2));
    Settle();
    EXPECT_TRUE(certificates->grab().save(Shot("step4_editor")));
    certificates->hide();

    // The question asked before edits are thrown away, as the real box shows it.
    QTimer::singleShot(200, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->grab().save(Shot("question"));
            box->button(QMessageBox::No)->click();
        }
    });
    App.Messages->Question(App.Lang[441]);
}

// The lambda puts the language in the test name in place of an index. GoogleTest allows only
// letters, digits and underscores there, and a further language also needs its file in the list
// copied by SetUp.
INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, ::testing::Values("English", "Deutsch"),
                         [](const auto& info) { return std::string(info.param); });
