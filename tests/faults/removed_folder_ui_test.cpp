// The configuration folder disappears while its form is open (removed in a file
// manager, a network share gone): OK reports the error and keeps the window and its
// values; nothing crashes and the folder does not come back half-filled.
#include "params/par_gen_form.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_server_known_cert_form.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TForm_Case {
    const char* Name;
    // Creates and shows the form for the open configuration and enters valid values.
    std::function<std::unique_ptr<QDialog>(TApp_State&)> Open;
    // The value entered, as the window still shows it after the failed OK.
    std::function<QString(QDialog&)> Entered;
};

std::vector<TForm_Case> Form_Cases()
{
    return {
        {"parameters form",
         [](TApp_State& app) -> std::unique_ptr<QDialog> {
             auto form = std::make_unique<TFParGen>(app);
             form->show();
             auto* poll = form->findChild<QLineEdit*>(QStringLiteral("E_NTP_Poll_Time"));
             poll->selectAll();
             QTest::keyClicks(poll, "60");
             return form;
         },
         [](QDialog& form) { return form.findChild<QLineEdit*>(QStringLiteral("E_NTP_Poll_Time"))->text(); }},
        {"variables table",
         [](TApp_State& app) -> std::unique_ptr<QDialog> {
             auto form = std::make_unique<TFIEC61850_Variables>(app);
             form->show();
             TGrid_Model& grid = *form->Grid();
             grid.Set_Text(1, IEC61850_Col::Name, QStringLiteral("Temp"));
             grid.Set_Text(1, IEC61850_Col::Type, QStringLiteral("Int"));
             grid.Set_Text(1, IEC61850_Col::Length, QStringLiteral("4"));
             grid.Set_Text(1, IEC61850_Col::Position, QStringLiteral("0"));
             grid.Set_Text(1, IEC61850_Col::Conversion, QStringLiteral("None"));
             grid.Set_Text(1, IEC61850_Col::Multiplication_Factor, QStringLiteral("None"));
             return form;
         },
         [](QDialog& form) {
             return static_cast<TFIEC61850_Variables&>(form).Grid()->Text(1, IEC61850_Col::Name);
         }},
        {"known certificates table",
         [](TApp_State& app) -> std::unique_ptr<QDialog> {
             auto form = std::make_unique<TFTLS_Server_Known_Cert>(app);
             form->show();
             form->Grid()->Set_Text(
                 1, 2, QStringLiteral("-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----"));
             return form;
         },
         [](QDialog& form) { return static_cast<TFTLS_Server_Known_Cert&>(form).Grid()->Text(1, 2); }},
    };
}

TEST(Removed_Folder, Ok_Reports_The_Error_And_Keeps_The_Window)
{
    for (const TForm_Case& c : Form_Cases()) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir program;
        TFake_Messages messages;
        TApp_State app;
        app.Set_App_Dir(program.path());
        app.Messages = &messages;
        app.Active_Config_Name = QStringLiteral("Bay 1");
        app.Project_Dir = app.Projects_Dir + QStringLiteral("/Bay 1");
        ASSERT_TRUE(QDir().mkpath(app.Project_Dir + QStringLiteral("/bin")));
        app.Set_Files();

        std::unique_ptr<QDialog> form = c.Open(app);
        ASSERT_TRUE(form->isVisible());
        const QString entered = c.Entered(*form);
        ASSERT_FALSE(entered.isEmpty());
        ASSERT_TRUE(QDir(app.Project_Dir).removeRecursively());

        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
        ASSERT_EQ(messages.Errors.size(), 1) << messages.Shown.join(u'\n').toStdString();
        EXPECT_TRUE(messages.Errors[0].contains(QStringLiteral("Bay 1"))) << messages.Errors[0].toStdString();
        EXPECT_TRUE(form->isVisible());
        EXPECT_NE(form->result(), QDialog::Accepted);
        EXPECT_EQ(c.Entered(*form), entered);
        EXPECT_FALSE(QFileInfo::exists(app.Project_Dir));
    }
}

} // namespace
