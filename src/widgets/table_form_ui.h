#pragma once

#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The frame both table windows share: the title panel with the software code, the
// grid filling the middle, and the button panel (row operations left, OK and Cancel
// right). The CSV file buttons stand at the right of the title panel.
struct TTable_Form_Widgets {
    QWidget* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QFrame* P_Button = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_DelRow = nullptr;
    QPushButton* Btn_InsRow = nullptr;
    QPushButton* Btn_CopyRow = nullptr;
    QPushButton* Btn_PasteRow = nullptr;
    QPushButton* Btn_Import = nullptr;
    QPushButton* Btn_Export = nullptr;
};

TTable_Form_Widgets Build_Table_Form(QDialog* form, QWidget* grid, int client_width, int client_height);

// A button of the window's own after the row operations.
void Add_Table_Row_Button(const TTable_Form_Widgets& w, QPushButton* button);
