#pragma once

#include "lang/language_change.h"
#include "params/tls_inspector.h"
#include "tables/table_file.h"
#include "tables/tls_known_cert_file.h"
#include "widgets/csv_file_dialog_ui.h"
#include "widgets/table_form_ui.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <QVector>
#include <functional>

struct TApp_State;
class TGrid_Model;
class TGrid_Undo;
class TGrid_View;

// The client certificates the converter's TLS server accepts (TLS_Known_Cert.xml of the
// open configuration). Loaded at every showing; OK saves.
class TFTLS_Server_Known_Cert : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFTLS_Server_Known_Cert(TApp_State& app, QWidget* parent = nullptr);

    void Init_Table();
    void Set_Lang() override;
    // Resets every row and loads the file; problems with the file are reported once the
    // window shows.
    void Form_Show();
    // There is nothing to check in a certificate list.
    bool Controllo_dati() { return true; }

    QVector<TTLS_Known_Cert_Row> Table_Rows() const;

    // True when the rows differ from those the opening loaded.
    bool Is_Change() const;

    void Btn_OKClick();
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();
    // Fills the table from a CSV file (asking first when it holds data); OK saves it.
    void Btn_ImportClick();
    // Writes the rows OK would save to a CSV file (asking first when they are not saved).
    void Btn_ExportClick();
    // Fills the Certificate cell of the row from a PEM file the user picks.
    void Load_Certificate_File(int row);

    // Asks for the PEM file to load; empty when the user cancels. Tests replace it.
    std::function<QString()> Choose_Pem_File;
    // The CSV file dialogs; tests replace them.
    std::function<QString()> Choose_Import_File;
    std::function<TCsv_Export_Choice(QChar default_separator)> Choose_Export_File;

    // The time the certificates are judged at; tests fix it.
    std::function<QDateTime()> TLS_Clock = [] { return QDateTime::currentDateTimeUtc(); };
    // Renews each certificate cell's hint (what the certificate is) and each row's
    // warning mark (what is wrong with it) from the cells. The certificates are read on
    // the inspector's thread; the hints and marks follow when it is done.
    void Renew_TLS_Inspection();
    TTLS_Inspector TLS_Inspector{
        [this](const TTLS_Inspection& inspection) { Show_TLS_Inspection(inspection); }};

    TGrid_Model* Grid() const { return Grid_Data; }
    // The edits since the opening, to undo and redo.
    TGrid_Undo* Undo = nullptr;
    TGrid_View* ASG = nullptr;
    QPushButton* Btn_Load_Pem = nullptr;
    QStringList Hint_List;
    bool Do_Copy = false;

public slots:
    // Cancel, Escape and the close box: with changes, the user is asked first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Report_Load_Problems();
    void Show_Rows(const QVector<TTLS_Known_Cert_Row>& rows);
    void Schedule_TLS_Inspection();
    void Show_TLS_Inspection(const TTLS_Inspection& inspection);

    TApp_State& App;
    TGrid_Model* Grid_Data = nullptr;
    TTable_Form_Widgets W;
    QString Load_Error;
    TTable_Save_Loss Load_Loss; // what OK would drop from the file just loaded
    // The table as loaded, to tell unsaved edits.
    QVector<TTLS_Known_Cert_Row> Loaded_Rows;
    bool TLS_Inspection_Pending = false;
};
