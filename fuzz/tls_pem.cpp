// The TLS inspection over any text in the key and certificate fields and the known
// certificates. The input is split into up to three parts (fuzz/fuzz_support.h): the
// field text, the key password, a second certificate text for the root.
#include "fuzz/fuzz_support.h"
#include "params/tls_inspection.h"

#include <QJsonDocument>
#include <openssl/err.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = Fuzz_Split_Files(data, size);
    const QString text = QString::fromUtf8(parts[0]);
    const QString password = parts.size() > 1 ? QString::fromUtf8(parts[1]) : QString();
    const QString root = parts.size() > 2 ? QString::fromUtf8(parts[2]) : text;

    // Nothing OpenSSL reports may stay queued for the next caller.
    const TTLS_Item cert = Inspect_Certificate_Text(text);
    const TTLS_Item key = Inspect_Key_Text(text, password);
    if (ERR_peek_error() != 0)
        __builtin_trap();
    for (const TTLS_Item* item : {&cert, &key}) {
        if (item->Present && !item->Has_Text)
            __builtin_trap();
        if (!item->Sha256.isEmpty() && item->Sha256.size() != 64)
            __builtin_trap();
    }
    // Only a read certificate has dates; only an opened key has a kind.
    if (!cert.Present && (cert.Not_After.isValid() || !cert.Subject.isEmpty()))
        __builtin_trap();
    if (!key.Key.isEmpty() && !key.Present)
        __builtin_trap();

    TPar_Gen par;
    par.TLS_Server_Enable = true;
    par.TLS_Server_Enable_Known_Cert = true;
    par.TLS_Server_Key = text;
    par.TLS_Server_Key_Password = password;
    par.TLS_Server_Server_Certificate = text;
    par.TLS_Server_Root_Certificate = root;
    const QVector<TTLS_Known_Cert_Row> known = {{true, text, {}}, {true, text, {}}};
    const TTLS_Inspection inspection =
        Inspect_TLS(par, known, QDateTime(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC));
    if (ERR_peek_error() != 0)
        __builtin_trap();
    if (inspection.Items.size() != 5)
        __builtin_trap();
    // The same certificate twice, both enabled: the second is its duplicate.
    bool duplicate = false;
    for (const TTLS_Finding& f : inspection.Findings)
        duplicate = duplicate || (f.Code == TTLS_Code::Duplicate && f.Row == 2 && f.Other_Row == 1);
    if (duplicate != inspection.Items[3].Present)
        __builtin_trap();
    // An item without text has no finding but missing.
    for (const TTLS_Finding& f : inspection.Findings) {
        const TTLS_Item* item = inspection.Item(f.What, f.Row);
        if (item && !item->Has_Text && f.Code != TTLS_Code::Missing)
            __builtin_trap();
    }

    QJsonParseError error;
    QJsonDocument::fromJson(TLS_Inspection_Json(inspection), &error);
    if (error.error != QJsonParseError::NoError)
        __builtin_trap();
    return 0;
}
