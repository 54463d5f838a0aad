#pragma once

#include "tables/table_file.h"

#include <QString>
#include <QVector>

// The client certificates the TLS server accepts (TLS_Known_Cert.xml).

inline constexpr int TLS_Known_Cert_Table_Rows = 10;
inline constexpr const char* TLS_Known_Cert_Root = "TLS_Server_Known_Cert";

struct TTLS_Known_Cert_Row {
    bool Enable = true;
    QString Certificate; // the certificate itself as text, line breaks kept
    QString Mnemonic;

    bool operator==(const TTLS_Known_Cert_Row&) const = default;
};

struct TTLS_Known_Cert_Read {
    QVector<TTLS_Known_Cert_Row> Rows;
    int File_Row_Count = 0;
    QString Error;
};

// Reads the first max_rows rows (all when negative). Enable is off only for exactly
// "N"; a missing Certificate or Mnemonic reads empty. A missing file gives no rows.
TTLS_Known_Cert_Read Read_TLS_Known_Cert(const QString& path, int max_rows = -1);
// One row from its values in attribute order (nullopt: the attribute is missing), with
// the same defaults as reading the file.
TTLS_Known_Cert_Row TLS_Known_Cert_Row_From_Values(const QVector<std::optional<QString>>& values);

// The table as the form holds it once the file is loaded: TLS_Known_Cert_Table_Rows
// rows, the file's first rows in order, fresh (enabled, empty) rows after them.
QVector<TTLS_Known_Cert_Row> TLS_Known_Cert_Form_Rows(const TTLS_Known_Cert_Read& file);

// What OK after loading this file would drop from it.
TTable_Save_Loss TLS_Known_Cert_Save_Loss(const TTLS_Known_Cert_Read& file);

// The cells of the rows a save keeps (up to the first empty Certificate), in file order.
QVector<QVector<QString>> TLS_Known_Cert_Values(const QVector<TTLS_Known_Cert_Row>& rows);
// Writes the rows up to the first whose Certificate is empty after trimming; Enable as
// "Y"/"N", texts unchanged. Returns an empty text on success, otherwise the message
// for an error box.
QString Save_TLS_Known_Cert(const QString& path, const QVector<TTLS_Known_Cert_Row>& rows);

// The rows that count: those before the first empty (trimmed) Certificate.
qsizetype TLS_Known_Cert_Used_Rows(const QVector<TTLS_Known_Cert_Row>& rows);

// The rows (numbered from 1) that saving would drop although they hold data: from the
// first row with an empty Certificate on, those whose Certificate or Mnemonic is not blank.
QVector<int> TLS_Known_Cert_Rows_Lost_On_Save(const QVector<TTLS_Known_Cert_Row>& rows);

struct TPem_Certificate {
    enum TStatus { Ok, Unreadable, No_Certificate };
    TStatus Status = No_Certificate;
    QString Text;   // Ok: the first certificate block, lines joined by "\n"
    QString Reason; // Unreadable: the system's reason
};

// The first "CERTIFICATE" block of a PEM file, from its BEGIN line to its END line.
// Anything else the file holds (a private key above all) is left out, so a combined
// key-and-certificate file never puts its key into the list.
TPem_Certificate Read_Pem_Certificate(const QString& path);
// The same on the bytes of such a file.
TPem_Certificate Extract_Pem_Certificate(const QByteArray& data);
