#pragma once

// A configuration's form opened on its folder, for the window tests that compare what a
// form says and does with what tessara-cli says and does to the same files.
#include "support/test_support.h"

#include "params/par_gen_form.h"
#include "session/app_state.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_server_known_cert_form.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// None: a case that opens no form.
enum class TForm { None, Par_Gen, Variables, Known_Cert };

inline std::unique_ptr<QDialog> Make_Form(TForm form, TApp_State& app)
{
    switch (form) {
    case TForm::Par_Gen:
        return std::make_unique<TFParGen>(app);
    case TForm::Variables:
        return std::make_unique<TFIEC61850_Variables>(app);
    case TForm::Known_Cert:
        return std::make_unique<TFTLS_Server_Known_Cert>(app);
    case TForm::None:
        break;
    }
    return {};
}

// The form on the folder, shown, with its message boxes recorded.
struct TForm_On_Folder {
    TForm_On_Folder(TForm form, const QString& folder)
    {
        App.Messages = &Messages;
        App.Project_Dir = folder;
        App.Set_Files();
        Window = Make_Form(form, App);
        Show();
    }
    // Shown again; the table forms tell about their file once they are on screen.
    void Show()
    {
        Window->show();
        QTest::qWait(20);
    }
    QPushButton* Button(const char* name) const
    {
        return Window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void Press_OK()
    {
        QPushButton* ok = Button("Btn_OK");
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    TFake_Messages Messages;
    TApp_State App;
    std::unique_ptr<QDialog> Window;
};
