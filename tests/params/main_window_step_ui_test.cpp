/*
 * Drives the parameters step of the main window as a user would: first without a configuration,
 * then with one, and finally through a language change. Messages go to a fake that records them,
 * and all paths lie in a temporary folder.
 */
#include "session/app_state.h"
#include "app/main_window.h"
#include "params/par_gen_form.h"
#include "support/test_support.h"
#include "lang/text_ids.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Main_Window_Step_2, opens_the_parameters_form_of_the_open_configuration)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFake_Messages messages;
    TApp_State app;
    app.Set_App_Dir(dir.path());
    // Set before Start_Up, so that messages go to the fake from the start.
    app.Messages = &messages;
    app.Start_Up();
    TFTessaraFirmWare main_window(app);
    auto* step = main_window.findChild<QPushButton*>(QStringLiteral("Btn_Prm_Gen"));
    ASSERT_NE(step, nullptr);

    // No configuration open: the step refuses.
    main_window.Btn_Click(step);
    EXPECT_EQ(messages.Errors, QStringList{"Error! Project not Valid"});

    app.Project_Dir = app.Projects_Dir + QStringLiteral("/Bay");
    ASSERT_TRUE(QDir().mkpath(app.Project_Dir));
    // Called after Project_Dir is set, because the next line writes to a path taken from
    // app.Files.
    app.Set_Files();
    Write_File_Bytes(app.Files.Par_Gen, "<Par_Gen><Ethernet_IP4>77</Ethernet_IP4></Par_Gen>");

    QString shown_ip;
    bool was_modal = false;
    // Queued before the click, because the form is modal and Btn_Click doesn't return until it
    // closes. The timer fires inside the form's own event loop, reads the field and presses
    // Cancel.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TFParGen*>(QApplication::activeModalWidget());
        // A failed assertion leaves just this lambda, so was_modal is checked again after the
        // click.
        ASSERT_NE(form, nullptr);
        was_modal = true;
        shown_ip = form->findChild<QLineEdit*>(QStringLiteral("E_Ethernet_IP4"))->text();
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Btn_Cancel")), Qt::LeftButton);
    });
    main_window.Btn_Click(step);
    EXPECT_TRUE(was_modal);
    EXPECT_EQ(shown_ip, "77");

    // A language change reaches the form.
    auto* form = main_window.findChild<TFParGen*>();
    ASSERT_NE(form, nullptr);
    app.Lang.Set(Txt::ParGen_Ethernet_UDP_Port, QStringLiteral("Porta UDP"));
    main_window.Change_Language();
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("L_Ethernet_UDP_Port"))->text(), "Porta UDP");
}
