#pragma once

#include "lang/language_change.h"
#include "params/par_gen.h"
#include "params/tls_inspector.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QUndoStack;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWheelEvent;
class TCollapsible_Panel;
class TCollapsible_Panel_Group;
class TFTLS_Details;
struct TApp_State;

// The communication parameters of the open configuration: five collapsible panels in a
// scrolling group. Each opening reloads ParGen.xml; OK validates and writes it.
class TFParGen : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFParGen(TApp_State& app, QWidget* parent = nullptr);
    ~TFParGen() override;

    void Set_Lang() override;

    // The controls' values as a parameter set, and back.
    TPar_Gen Build_Par_Gen() const;
    void Fill_Controls(const TPar_Gen& par);

    // Re-lays the panels out after the TLS and DHCP boxes: heights, shown rows, enabling.
    void Move_GroupBoxs();

    bool Is_Change = false;

    // Undo and redo of the edits since the opening: a field's typing (until the focus
    // leaves it) or a check box is one step. Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y.
    QUndoStack* Undo_Stack = nullptr;
    QAction* Act_Undo = nullptr;
    QAction* Act_Redo = nullptr;
    // Takes the edits not yet taken as one step.
    void Undo_Commit();

    // The time the TLS certificates are judged at; tests fix it.
    std::function<QDateTime()> TLS_Clock = [] { return QDateTime::currentDateTimeUtc(); };
    // Renews the lines below the TLS key and certificate fields from their texts. The
    // texts are read on the inspector's thread; the lines follow when it is done.
    void Renew_TLS_Inspection();
    TTLS_Inspector TLS_Inspector{
        [this](const TTLS_Inspection& inspection) { Show_TLS_Inspection(inspection); }};
    // The whole inspection of this configuration (known certificates included), made on
    // a thread of its own: the button says it is at work, the form goes on answering, and
    // the report opens when the inspection is done. Edits meanwhile ask again; closing
    // the form drops it.
    void Btn_TLS_DetailsClick();
    TTLS_Inspector TLS_Details_Inspector{
        [this](const TTLS_Inspection& inspection) { Show_TLS_Details(inspection); }};

public slots:
    // Cancel and the close box end here: with changes, the user is asked first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TBinding {
        QWidget* Control;
        QString TPar_Gen::*Text;
        bool TPar_Gen::*Flag;
    };
    struct TAddress_Row {
        QLabel* Caption = nullptr;
        QCheckBox* Box = nullptr; // gateway rows: the box in place of the caption
        QLineEdit* Bytes[4] = {};
    };

    void Form_Create();
    void Form_Show();
    void Order_TAB_Panels();
    // The numbered panel titles in the language of this moment; renewed with every text.
    void Set_Panel_Titles();
    void Btn_OKClick();
    void Btn_CancelClick();
    void On_Change();
    void On_Click(QCheckBox* sender);
    // True when the dot moved the focus or was swallowed.
    bool Key_Press(QLineEdit* edit, QKeyEvent* event);
    bool Form_Mouse_Wheel(QWheelEvent* event);
    bool Controllo_Dati();
    // What OK tells after saving about the texts the banks store one byte per character
    // (device name, server password, NTP server): empty when they reach the device as typed.
    QString Byte_Text_Warning(const TPar_Gen& par) const;
    // Brings a field the user must correct into view and gives it the focus.
    void Show_Field(QWidget* field);

    // Row builders; row is counted from 0 at the top of the panel's body.
    QLabel* Caption(TCollapsible_Panel* panel, const char* name, int row);
    QLineEdit* Edit(TCollapsible_Panel* panel, const char* name, int row, int width,
                    QString TPar_Gen::*value);
    QPlainTextEdit* Memo(TCollapsible_Panel* panel, const char* name, int row, QString TPar_Gen::*value);
    QCheckBox* Box(TCollapsible_Panel* panel, const char* name, int row, bool TPar_Gen::*value,
                   bool with_click);
    TAddress_Row Address(TCollapsible_Panel* panel, const char* caption, const char* edit_prefix, int row,
                         const std::array<QString TPar_Gen::*, 4>& values);

    TApp_State& App;
    std::vector<TBinding> Bindings;
    std::vector<QWidget*> Tab_Chain;
    QHash<QLineEdit*, QLineEdit*> Dot_Successor; // a chain's last byte maps to nullptr
    int Wheel_Remainder = 0;
    bool Filling = false; // Fill_Controls at work

    void Create_Undo();
    void Undo_Apply(const TPar_Gen& state);
    TPar_Gen Undo_Last;  // the form after the last step
    TPar_Gen Loaded_Par; // the form at the opening
    bool Undo_Pending = false;
    bool Undo_Applying = false;
    QMetaObject::Connection Focus_Watch;
    friend class TPar_Gen_Step;

    // Controls; each carries its own name as objectName.
    QWidget* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QWidget* P_Button = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    TCollapsible_Panel_Group* CPG = nullptr;

    TCollapsible_Panel* CP_Ethernet_Connection = nullptr;
    QLabel* L_EthConn_Device_Name = nullptr;
    QLineEdit* E_EthConn_Device_Name = nullptr;
    QCheckBox* CB_EthConn_En_DHCP_Cable = nullptr;
    QCheckBox* CB_EthConn_En_DHCP_WiFi = nullptr;
    QCheckBox* CB_EthConn_Enable_DNS = nullptr;
    TAddress_Row EthConn_Primary_DNS;
    TAddress_Row EthConn_Secondary_DNS;

    TCollapsible_Panel* CP_IEC61850_Server = nullptr;
    TAddress_Row IEC61850_Server_IP;
    TAddress_Row IEC61850_Server_SM;
    TAddress_Row IEC61850_Server_GAT;
    QLabel* L_IEC61850_Server_Port = nullptr;
    QLineEdit* E_IEC61850_Server_Port = nullptr;
    QLabel* L_IEC61850_Server_Password = nullptr;
    QLineEdit* E_IEC61850_Server_Password = nullptr;

    TCollapsible_Panel* CP_TLS_Server = nullptr;
    QCheckBox* CB_TLS_Server_Enable = nullptr;
    QLabel* L_TLS_Server_Key = nullptr;
    QPlainTextEdit* E_TLS_Server_Key = nullptr;
    QLabel* L_TLS_Server_Key_Pass = nullptr;
    QLineEdit* E_TLS_Server_Key_Pass = nullptr;
    QLabel* L_TLS_Server_Server_Cert = nullptr;
    QPlainTextEdit* E_TLS_Server_Server_Cert = nullptr;
    QLabel* L_TLS_Server_Root_Cert = nullptr;
    QPlainTextEdit* E_TLS_Server_Root_Cert = nullptr;
    QCheckBox* CB_TLS_Server_En_Known_Cert = nullptr;
    // Below the key and certificate fields: what each holds, or what is wrong with it.
    void Add_TLS_Inspection();
    void Show_TLS_Inspection(const TTLS_Inspection& inspection);
    void Clear_TLS_Inspection();
    void Request_TLS_Details();
    void Show_TLS_Details(const TTLS_Inspection& inspection);
    void Show_TLS_Details_Busy(bool busy);
    QLabel* L_TLS_Server_Key_Info = nullptr;
    QLabel* L_TLS_Server_Server_Cert_Info = nullptr;
    QLabel* L_TLS_Server_Root_Cert_Info = nullptr;
    QLabel* L_TLS_Server_Known_Cert_Info = nullptr; // under the "only known certificates" box
    // Asks before TLS material with findings replaces what the file holds; true: save.
    bool Confirm_TLS_Findings(const TPar_Gen& par);
    QPushButton* Btn_TLS_Server_Details = nullptr;
    std::vector<QWidget*> TLS_Inspection_Widgets; // shown with the TLS rows
    TFTLS_Details* TLS_Details = nullptr;

    TCollapsible_Panel* CP_Ethernet = nullptr;
    TAddress_Row Ethernet_IP;
    TAddress_Row Ethernet_SM;
    TAddress_Row Ethernet_GAT;
    QLabel* L_Ethernet_TCP_Port = nullptr;
    QLineEdit* E_Ethernet_TCP_Port = nullptr;
    QLabel* L_Ethernet_UDP_Port = nullptr;
    QLineEdit* E_Ethernet_UDP_Port = nullptr;

    TCollapsible_Panel* CP_NTP = nullptr;
    QLabel* L_NTP_Server_URL = nullptr;
    QLineEdit* E_NTP_Server_URL = nullptr;
    QLabel* L_NTP_Poll_Time = nullptr;
    QLineEdit* E_NTP_Poll_Time = nullptr;
};
