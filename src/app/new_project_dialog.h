#pragma once

#include "lang/language_change.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TApp_State;
struct TCreate_Config_Outcome;
class TLang_Strings;

// The error box's text for a refused name or copy (of copy_of): the refusal, then after a
// blank line why.
QString New_Project_Refusal_Text(const TCreate_Config_Outcome& outcome, const TLang_Strings& t,
                                 const QString& copy_of = {});

// Creates a configuration: its folder under PROJECTS with the bin subfolder, empty or with
// the files of the configuration chosen in "Copy of". On OK the new configuration is the
// open one (ActiveConfigName, ProjectDir and the file paths).
class TFNew_Project : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFNew_Project(TApp_State& app, QWidget* parent = nullptr);

    void Set_Lang() override;
    // Refusals are error boxes; the dialog then stays open with the name in the field.
    void Btn_OKClick();
    // The configuration chosen to copy; empty for "none".
    QString Copy_Of() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // "none", then the configurations of PROJECTS; "none" chosen.
    void Load_Copy_Choices();

    TApp_State& App;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* E_New_Proj = nullptr;
    QLabel* L_Copy_Of = nullptr;
    QComboBox* CB_Copy_Of = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};
