#include "widgets/table_form_ui.h"

#include "common/build_identity.h"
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

    w.P_Title = new QFrame(form);
    w.P_Title->setObjectName(QStringLiteral("P_Title"));
    w.L_SW_Code = Window_Style::Make_SW_Code(w.P_Title);
    w.L_SW_Desc = Window_Style::Make_SW_Desc(w.P_Title);
    auto* title = new QHBoxLayout(w.P_Title);
    title->setContentsMargins(16, 6, 16, 2);
    title->setSpacing(24);
    title->addWidget(w.L_SW_Code);
    title->addWidget(w.L_SW_Desc, 1, Qt::AlignLeft | Qt::AlignBottom);
    // The CSV file buttons sit in the title panel: the button panel has no room left in
    // the narrower window.
    const auto file_button = [&](const char* name) {
        auto* b = new QPushButton(w.P_Title);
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
    auto* buttons = new QHBoxLayout(w.P_Button);
    buttons->setContentsMargins(10, 4, 10, 8);
    for (QPushButton* b : {w.Btn_DelRow, w.Btn_InsRow, w.Btn_CopyRow, w.Btn_PasteRow})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(w.Btn_OK);
    buttons->addWidget(w.Btn_Cancel);

    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(w.P_Title);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(10, 0, 10, 0);
    middle->addWidget(grid);
    layout->addLayout(middle, 1);
    layout->addWidget(w.P_Button);

    form->resize(client_width, client_height);
    return w;
}
