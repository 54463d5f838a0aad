#pragma once

#include "fleet/device_list.h"
#include "fleet/fleet_create.h"
#include "fleet/fleet_run.h"
#include "lang/language_change.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct TApp_State;
class TCheck_Clock;
class TEcho_Client;
class TPing_Check;

// The Fleet window: a template and a device list, the units they make shown before
// anything is written, their making, then check, compile or update over every unit of
// the list with a result per row. The work is the fleet logic's; the window shows it.
class TFFleet : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    // Without an echo client or clock of its own, the update uses the system's.
    TFFleet(TApp_State& app, QWidget* parent = nullptr, TEcho_Client* echo_client = nullptr,
            TCheck_Clock* clock = nullptr);
    ~TFFleet() override;

    void Set_Lang() override;

    // The template: a configuration of PROJECTS by name, or any folder.
    void Set_Template_Config(const QString& name);
    void Set_Template_Folder(const QString& folder);
    void Set_List_File(const QString& path);
    // Reads the template and the list again and judges every row; nothing is written.
    void Refresh_Preview();

    void Btn_Template_FolderClick();
    void Btn_List_OpenClick();
    void Btn_CreateClick();
    void Btn_CheckClick();
    void Btn_CompileClick();
    void Btn_UpdateClick();
    void Btn_StopClick();
    bool Is_Busy() const { return Busy; }

    // The file choices; the defaults ask with file dialogs. Empty: cancelled.
    std::function<QString(const QString& start)> Choose_Template_Folder;
    std::function<QString(const QString& start)> Choose_List_File;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class TStage {
        Nothing, // no template or list yet, or one that cannot be used
        Judged,  // the preview: what Create would do
        Made,    // what Create did
    };

    void Fill_Templates();
    void Fill_Rows();
    void Show_Unit(QTreeWidgetItem* item, const TFleet_Unit& unit, bool made) const;
    void Show_Outcome(QTreeWidgetItem* item, const TFleet_Run_Outcome& outcome) const;
    void Show_Problem(const QString& text);
    void Set_Status();
    void Set_Busy(bool busy);
    void Set_Enabled();
    void Run(TFleet_Job job);

    TApp_State& App;
    std::unique_ptr<TPing_Check> Check;

    QString Template_Dir; // empty while none is chosen
    QString List_Path;
    TStage Stage = TStage::Nothing;
    QString Problem; // why the template or the list cannot be used
    TDevice_List List;
    QVector<TFleet_Unit> Units;
    QVector<std::optional<TFleet_Run_Outcome>> Outcomes; // per row, once a run reached it
    bool Busy = false;
    bool Stop = false;
    QPointer<QWidget> Focus_Before_Run;
    // The status line tells the run's progress while it runs, its tally once it ended,
    // else the stage's summary; kept as numbers so that a language change tells them anew.
    struct TRun_State {
        bool Running = false;
        int Index = 0;
        int Count = 0;
        QString Configuration;
        int Tally[4] = {0, 0, 0, 0}; // by TFleet_Result
    };
    std::optional<TRun_State> Run_State;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Template = nullptr;
    QComboBox* CB_Template = nullptr;
    QPushButton* Btn_Template_Folder = nullptr;
    QLabel* L_List = nullptr;
    QLineEdit* E_List = nullptr;
    QPushButton* Btn_List_Open = nullptr;
    QCheckBox* CB_Replace_Values = nullptr;
    QPushButton* Btn_Create = nullptr;
    QTreeWidget* TV_Units = nullptr;
    QLabel* L_Status = nullptr;
    QLabel* L_Update_Option = nullptr;
    QComboBox* CB_Update_Options = nullptr;
    QCheckBox* CB_Read_Back = nullptr;
    QCheckBox* CB_Keep_Going = nullptr;
    QPushButton* Btn_Check = nullptr;
    QPushButton* Btn_Compile = nullptr;
    QPushButton* Btn_Update = nullptr;
    QProgressBar* PB_Run = nullptr;
    QPushButton* Btn_Stop = nullptr;
    QPushButton* Btn_Close = nullptr;
};
