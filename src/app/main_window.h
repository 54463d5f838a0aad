#pragma once

#include "lang/language_change.h"

#include <QMainWindow>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
struct TApp_State;
class TFAbout;
class TFNew_Project;
class TFOpenConf;
class TFSoftOptions;
class TFBoot;
class TFParGen;
class TFIEC61850_Variables;
class TFTLS_Server_Known_Cert;
class TFFleet;

// The main window: the numbered steps, the header of the active configuration, the
// header buttons (About, Options, Close) and the start-up sequence.
class TFTessaraFirmWare : public QMainWindow, public TLang_Window {
    Q_OBJECT

public:
    // Shows the state that TApp_State::Start_Up prepared; the other windows follow
    // (Create_Windows).
    explicit TFTessaraFirmWare(TApp_State& app, QWidget* parent = nullptr);
    ~TFTessaraFirmWare() override;

    void Set_Lang() override;
    // Every window applies its texts again after a language change.
    void Change_Language();
    // Builds the other windows once, in their fixed order (right after the first paint,
    // or at the first click or language change that needs them).
    void Create_Windows();
    // Writes the settings file; an error box with the system's message on failure.
    bool Save_Setting();
    // The header of the active configuration (texts 11 and the name, or 9 and 10).
    void Update_Header();
    // The update timer runs exactly while both internet options are on.
    void Evaluate_Update_Timer();

    void Open_Project();
    void Create_New_Project();
    // Compiles the configuration and writes its bank files; any failure is shown in an
    // error box and the update dialog stays closed.
    void Update_Device();
    // The automatic version check; its answer arrives later and shows or hides LL_Update.
    void Timer_UpdateTimer();
    // Opens the update dialog in its Ethernet mode (after the bank files are written).
    // Virtual so that tests see whether the update would go on.
    virtual void Open_Update_Dialog();
    // The Fleet window, made at its first use; no configuration needs to be open.
    void Open_Fleet();

    QTimer* Timer_Update = nullptr;

public slots:
    void Btn_Click(QPushButton* sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Create();
    QPushButton* Make_Step_Button(const char* name, int x, int y);
    QLabel* Make_Step_Label(const char* name, int y);

    TApp_State& App;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* LL_Update = nullptr;
    QPushButton* Btn_Info = nullptr;
    QPushButton* Btn_Opz = nullptr;
    QPushButton* Btn_Close = nullptr;
    QLabel* L_Begin = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* L_Name_Conf = nullptr;
    QLabel* L_Name_Conf_L2 = nullptr;
    QLabel* L_Step_1 = nullptr;
    QLabel* L_Step_2 = nullptr;
    QLabel* L_Step_3 = nullptr;
    QLabel* L_Step_4 = nullptr;
    QLabel* L_Step_5 = nullptr;
    QPushButton* Btn_New = nullptr;
    QPushButton* Btn_Open = nullptr;
    QPushButton* Btn_Prm_Gen = nullptr;
    QPushButton* Btn_IEC61850_Access = nullptr;
    QPushButton* Btn_TLS_List_Certificates = nullptr;
    QPushButton* Btn_CreateBin = nullptr;
    QPushButton* Btn_Fleet = nullptr;
    QLabel* L_Norvik = nullptr;
    QFrame* Shape1 = nullptr;

    // The other windows, created once after the start-up sequence and reused.
    TFAbout* FAbout = nullptr;
    TFNew_Project* FNew_Project = nullptr;
    TFOpenConf* FOpenConf = nullptr;
    TFSoftOptions* FSoftOptions = nullptr;

    // A version check sent by the timer and not answered yet.
    bool Update_Check_Pending = false;
    TFParGen* FParGen = nullptr;
    TFTLS_Server_Known_Cert* FTLS_Server_Known_Cert = nullptr;
    TFIEC61850_Variables* FIEC61850_Variables = nullptr;
    TFBoot* FBoot = nullptr;
    TFFleet* FFleet = nullptr;
};
