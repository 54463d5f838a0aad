#pragma once

#include "params/par_gen.h"
#include "params/tls_key_derivation.h"
#include "tables/tls_known_cert_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

class TLang_Strings;

// What the TLS material of a configuration holds, read with OpenSSL before it goes to
// the device: the server's key and certificates of ParGen.xml and the client
// certificates of TLS_Known_Cert.xml. Only facts come out of here (names, dates, key
// kind, fingerprints); no key, password or certificate text is ever copied into a
// result, so a result can be printed or shown as it is.

enum class TTLS_What { Key, Server_Certificate, Root_Certificate, Known_Certificate };

// Stable codes; the command line prints them.
enum class TTLS_Code {
    Not_Pem,        // text, but no readable object of the item's kind
    Key_Password,   // the key is encrypted and the password does not open it
    Key_Kdf_Cost,   // the key's password derivation asks for a cost no tool writes; not opened
    Key_Mismatch,   // the key is not the server certificate's key
    Chain,          // the server certificate does not verify against the root certificate
    Expired,        // not after lies before the time of the inspection
    Not_Yet_Valid,  // not before lies after it
    Expires_Soon,   // not after within TLS_Expires_Soon_Days
    Weak_Key,       // RSA under 2048 bits, EC under 256
    Weak_Signature, // signed with MD5 or SHA-1
    Duplicate,      // an enabled known certificate equal to an earlier enabled one
    Missing,        // TLS needs the key, the server certificate or a known certificate
};

inline constexpr int TLS_Expires_Soon_Days = 30;

// One key or certificate text.
struct TTLS_Item {
    TTLS_What What = TTLS_What::Key;
    int Row = 0;                // known certificates: the row in the file, from 1; 0 for the others
    bool Enabled = true;        // known certificates: the row's Enable
    bool Has_Text = false;      // more than blanks
    bool Present = false;       // a PEM object of the item's kind was read (a locked key too)
    bool Encrypted = false;     // key: stored encrypted
    TKey_Derivation Derivation; // key, when encrypted: how its password becomes its key
    QString Subject;            // certificates, RFC 2253 form
    QString Issuer;             // certificates
    QDateTime Not_Before;       // certificates, UTC; invalid otherwise
    QDateTime Not_After;        // certificates, UTC
    QString Key;                // "RSA 2048", "EC P-256", "Ed25519"; empty when unknown
    QString Signature;          // certificates: the signature algorithm
    // Lower-case hex SHA-256: of the certificate (DER); of a key, of its public key
    // (DER SubjectPublicKeyInfo), never of the private key itself.
    QString Sha256;
};

struct TTLS_Finding {
    TTLS_Code Code = TTLS_Code::Missing;
    TTLS_What What = TTLS_What::Key;
    int Row = 0;       // known certificates: the row in the file; 0 otherwise
    int Other_Row = 0; // Duplicate: the earlier row with the same certificate
    QString Detail;    // Chain: OpenSSL's reason (no secret in it)
};

struct TTLS_Inspection {
    bool TLS_Enable = false;
    bool Known_Only = false;
    QDateTime At;
    // Key, server certificate, root certificate, then the known certificates in file order.
    QVector<TTLS_Item> Items;
    QVector<TTLS_Finding> Findings;

    const TTLS_Item* Item(TTLS_What what, int row = 0) const;
    QVector<TTLS_Finding> Findings_Of(TTLS_What what, int row = 0) const;
};

// Inspects the TLS texts of par and the known certificates (rows numbered from 1 in the
// order given) at the time at. Missing is reported only while TLS is on (for the known
// certificates only while the list is enforced too); every other finding regardless.
TTLS_Inspection Inspect_TLS(const TPar_Gen& par, const QVector<TTLS_Known_Cert_Row>& known,
                            const QDateTime& at);

// The same with the known certificates read from TLS_Known_Cert.xml (every row of the
// file, as the compiler takes them). A missing file has no rows. error receives the
// reader's message when the file cannot be read; the certificates are then left out.
TTLS_Inspection Inspect_TLS(const TPar_Gen& par, const QString& known_cert_path, const QDateTime& at,
                            QString* error);

// ParGen.xml and TLS_Known_Cert.xml of a configuration. error: the first reader's
// message when a file exists and cannot be read.
TTLS_Inspection Inspect_TLS_Files(const QString& par_gen_path, const QString& known_cert_path,
                                  const QDateTime& at, QString* error);

// What Step 2's OK asks about before it saves par over before (the file as it is): the
// findings of the key, the server certificate and the root certificate (and so of the
// chain) while TLS is on, when any of those texts or the key password differs from
// before's. Nothing while TLS is off or that material is unchanged: it was saved so already.
struct TTLS_Save_Findings {
    TTLS_Inspection Inspection;
    QVector<TTLS_Finding> Findings;
};
TTLS_Save_Findings TLS_Findings_Before_Save(const TPar_Gen& par, const TPar_Gen& before, const QDateTime& at);

// One certificate or key text on its own (no findings): what the inspection reads from
// a field. Also what the fuzzing harness drives.
TTLS_Item Inspect_Certificate_Text(const QString& text);
TTLS_Item Inspect_Key_Text(const QString& text, const QString& password);

const char* TLS_Code_Name(TTLS_Code code); // "not_pem", "key_password"...
const char* TLS_What_Name(TTLS_What what); // "key", "server_certificate"...

// The whole inspection as the command line prints it with --json: one object,
// {"items": [...], "findings": [...]}, each item and finding an object on a line of its
// own with its keys in a fixed order.
QByteArray TLS_Inspection_Json(const TTLS_Inspection& inspection);

// Texts for people, from the interface texts.
// A finding as a sentence.
QString TLS_Finding_Text(const TTLS_Finding& finding, const TTLS_Inspection& inspection,
                         const TLang_Strings& t);
// One line for an item: its kind for the key, subject and expiry for a certificate;
// empty for an item without text.
QString TLS_Item_Summary(const TTLS_Item& item, const TLang_Strings& t);
// Subject, issuer, expiry and fingerprint, one per line; empty when nothing was read.
QString TLS_Item_Facts(const TTLS_Item& item, const TLang_Strings& t);
// The same, the end of validity told against at as well: "Expired", "Expires in N days".
QString TLS_Item_Facts(const TTLS_Item& item, const TLang_Strings& t, const QDateTime& at);
// Every item with all its facts and findings, then the findings that belong to no
// single item.
QString TLS_Inspection_Report(const TTLS_Inspection& inspection, const TLang_Strings& t);

// Dates as the texts show them: "2026-03-01".
QString TLS_Date_Text(const QDateTime& time);
// As the command line's JSON writes them: "2026-03-01T12:00:00Z".
QString TLS_Time_Text(const QDateTime& time);
