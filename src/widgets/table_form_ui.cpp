#include "widgets/table_form_ui.h"

#include "common/build_identity.h"
#include "widgets/button_row_ui.h"
#include "widgets/window_style_ui.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TTable_Form_Widgets Build_Table_Form(QDialog* form, QWidget* grid, int client_width, int client_height)
{
    TTable_Form_Widgets w;
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    form->setModal(true);
    Window_Style::Apply_Background(form);

    w.P_Title = Window_Style::Make_Title_Strip(form, w.L_SW_Code, w.L_SW_Desc);
    // The CSV file buttons sit at the right of the title strip: the button panel has no
    // room left in the narrower window.
    auto* title_row = new QWidget(form);
    title_row->setObjectName(QStringLiteral("P_Title_Row"));
    auto* title = new QHBoxLayout(title_row);
    title->setContentsMargins(0, 0, 16, 2);
    title->setSpacing(8);
    w.P_Title->setParent(title_row);
    title->addWidget(w.P_Title, 1);
    const auto file_button = [&](const char* name) {
        auto* b = new QPushButton(title_row);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumSize(100, 28);
        title->addWidget(b, 0, Qt::AlignBottom);
        return b;
    };
    w.Btn_Import = file_button("Btn_Import");
    w.Btn_Export = file_button("Btn_Export");

    w.P_Button = new QFrame(form);
    w.P_Button->setObjectName(QStringLiteral("P_Button"));
    const auto button = [&](const char* name) {
        auto* b = new QPushButton(w.P_Button);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumSize(100, 28);
        return b;
    };
    w.Btn_DelRow = button("Btn_DelRow");
    w.Btn_InsRow = button("Btn_InsRow");
    w.Btn_CopyRow = button("Btn_CopyRow");
    w.Btn_PasteRow = button("Btn_PasteRow");
    w.Btn_OK = button("Btn_OK");
    w.Btn_Cancel = button("Btn_Cancel");
    // On a narrow screen OK and Cancel take a line of their own below the row operations.
    auto* buttons = new TButton_Row_Layout(w.P_Button);
    buttons->setContentsMargins(10, 4, 10, 8);
    buttons->setSpacing(6);
    for (QPushButton* b : {w.Btn_DelRow, w.Btn_InsRow, w.Btn_CopyRow, w.Btn_PasteRow})
        buttons->Add_Left(b);
    buttons->Add_Right(w.Btn_OK);
    buttons->Add_Right(w.Btn_Cancel);

    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title_row);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(10, 0, 10, 0);
    middle->addWidget(grid);
    layout->addLayout(middle, 1);
    layout->addWidget(w.P_Button);

    form->resize(client_width, client_height);
    return w;
}

void Add_Table_Row_Button(const TTable_Form_Widgets& w, QPushButton* button)
{
    if (auto* buttons = dynamic_cast<TButton_Row_Layout*>(w.P_Button->layout()))
        buttons->Insert_Left_After(w.Btn_PasteRow, button);
}
