#pragma once

#include "lang/language_change.h"
#include "review/config_review.h"
#include "update/sent_banks.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;
struct TApp_State;
class TCheck_Clock;
class TKey_Label;
class TEcho_Client;
class TFBank_Changes;
class TFConfig_Warnings;
class TFUpdate_History;
class TPing_Check;

// The update dialog: the device address, what to update, the reachability check and
// the hand-over to the updater. Created once and reused; the texts are applied each
// time it is shown.
class TFBoot : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    // Without an echo client or clock of its own, the dialog uses the system's.
    TFBoot(TApp_State& app, QWidget* parent = nullptr, TEcho_Client* echo_client = nullptr,
           TCheck_Clock* clock = nullptr);
    ~TFBoot() override;

    void Set_Lang() override;
    // The reachability check on the address as typed in the four fields.
    bool Send_Ping();
    // The update run of the button "Execute Update Firmware".
    void Btn_UpdateClick();
    // The address of the four fields joined with ".", as typed.
    QString Address_Text() const;
    int ping_res() const;
    bool Is_Busy() const { return Busy; }
    // The list of the changes since the last update, behind the "Show…" link.
    void Show_Changes();
    // The records of the earlier updates, behind the "History…" link.
    void Show_History();
    // What check tells about the open configuration, behind the warnings' "Show…" link.
    void Show_Warnings();
    const TConfig_Warnings& Config_Warnings() const { return Warnings; }
    // "Report…": asks for a file and writes the commissioning report of the open
    // configuration into it, in the interface language.
    void Btn_ReportClick();
    // The file the report goes to; the default asks with a file dialog. Empty: cancelled.
    std::function<QString(const QString& suggested)> Choose_Report_File;

    // 1 = Ethernet, the only mode of this build.
    int Form_Type = 1;
    // The banks Step 5 has just compiled into bin/: the update hands the updater only
    // these (empty: whatever bin/ holds).
    std::optional<TBank_Pair> Compiled_Banks;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Show();
    void Set_Busy(bool busy);
    // Compares the banks of the update step with the last-sent pair, then shows the line.
    void Compare_With_Last_Update();
    void Set_Last_Update_Text();
    // The run line and the busy bar for the current phase; called by the run clock.
    void Show_Run();
    // Execute stays off during a run and while an updater left running still runs.
    void Set_Update_Enabled();
    void Add_Report_Button();
    // Reviews the open configuration as check does; the line above the buttons tells it.
    void Review_Configuration_Warnings();
    void Set_Warnings_Text();
    void Set_Report_Texts();
    void Place_Buttons();

    TApp_State& App;
    std::unique_ptr<TPing_Check> Check;
    bool Busy = false;
    // The comparison with the last update; none while no configuration is open.
    std::optional<TLast_Sent_Comparison> Last_Update;
    TFBank_Changes* FBank_Changes = nullptr;
    TFUpdate_History* FUpdate_History = nullptr;
    TConfig_Warnings Warnings;
    TFConfig_Warnings* FConfig_Warnings = nullptr;

    enum class TRun_Phase {
        None,         // nothing to tell
        Checking,     // the echo check
        Updater,      // the updater runs, within its limit
        Left_Running, // still running after its limit; Execute waits for it
        Ended,        // the updater has ended: Run_Ms tells after how long
    };
    TRun_Phase Run_Phase = TRun_Phase::None;
    // Fires during the run's waits (they hand timer events on), so the clock moves while
    // input stays blocked.
    QTimer* Run_Clock = nullptr;
    QElapsedTimer Run_Started;
    qint64 Run_Ms = 0;
    int Run_Limit_Ms = 0;

    QWidget* P_Title = nullptr;
    QWidget* P_IP_Address = nullptr;
    QWidget* P_Options = nullptr;
    QWidget* P_Warnings = nullptr;
    QWidget* P_Button = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_IP_Address = nullptr;
    QLineEdit* E_IP1 = nullptr;
    QLineEdit* E_IP2 = nullptr;
    QLineEdit* E_IP3 = nullptr;
    QLineEdit* E_IP4 = nullptr;
    QLabel* L_Update_Option = nullptr;
    QComboBox* CB_Update_Options = nullptr;
    QCheckBox* CB_Update_Option_Read_Back = nullptr;
    QLabel* L_Last_Update = nullptr;
    TKey_Label* LL_Show_Changes = nullptr;
    QWidget* P_Run = nullptr;
    QLabel* L_Run = nullptr;
    QProgressBar* PB_Run = nullptr;
    TKey_Label* LL_History = nullptr;
    QLabel* L_Warnings = nullptr;
    TKey_Label* LL_Show_Warnings = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Update = nullptr;
    QPushButton* Btn_Report = nullptr;
};
