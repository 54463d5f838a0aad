#pragma once

#include "lang/language_change.h"
#include "session/version_check.h"

#include <QDialog>
#include <QStringList>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
struct TApp_State;

// The Options dialog: interface language, internet and version check, table options.
// A language chosen here applies at once (through change_language, which makes every
// window apply its texts again); the other choices reach the settings on OK.
class TFSoftOptions : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFSoftOptions(TApp_State& app, QWidget* parent = nullptr);

    void Set_Lang() override;

    void Create_Lang_List();
    void Update_Lang_Page(int page);
    void Update_CheckBox();
    // Slot k (1 to 6) of the page shown: asks, then switches the interface language.
    void LangClick(int k);
    void Btn_NextClick(QPushButton* sender);
    void Btn_OKClick();
    void Btn_Check_UpdateClick();
    // Asks the version service and waits for the answer.
    TVersion_Answer Check_Version();

    QStringList SL_Languages;
    int Show_Page = 1;
    QString Language_In_Use;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Show();
    void Show_Check_Answer();
    void Show_Page_Labels();
    QWidget* Make_Language_Tab();
    QWidget* Make_Connection_Tab();
    QWidget* Make_Settings_Tab();

    TApp_State& App;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PC_Options = nullptr;
    QWidget* TS_Language = nullptr;
    QWidget* TS_Con_Options = nullptr;
    QWidget* TS_Soft_Settings = nullptr;
    QLabel* L_Sel_Lang = nullptr;
    QLabel* L_Page_Lang = nullptr;
    QPushButton* Btn_Prev = nullptr;
    QPushButton* Btn_Next = nullptr;
    std::array<QLabel*, 6> I_L{};
    std::array<QLabel*, 6> L_L{};
    QCheckBox* CB_En_Con = nullptr;
    QCheckBox* CB_Update = nullptr;
    QPushButton* Btn_Check_Update = nullptr;
    QLabel* LL_Check_Update = nullptr;
    QCheckBox* CB_Soft_Set_Jump_Table = nullptr;
    QCheckBox* CB_DoubleClick_Auto_Size = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    // The last manual check's outcome, shown again in a new language.
    TVersion_Answer Check_Answer = TVersion_Answer::Not_Newer;
};
