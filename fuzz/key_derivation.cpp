// The reader of an encrypted private key's derivation parameters over any bytes taken as
// the DER of an EncryptedPrivateKeyInfo, and the inspection of those bytes as a key
// block (without a password, so that nothing is derived).
#include "params/tls_inspection.h"
#include "params/tls_key_derivation.h"

#include <openssl/err.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray der(reinterpret_cast<const char*>(data), qsizetype(size));
    const TKey_Derivation d = Read_Key_Derivation(der);
    if (ERR_peek_error() != 0)
        __builtin_trap();
    using K = TKey_Derivation_Kind;
    if (d.Kind == K::Legacy_Pem)
        __builtin_trap();
    const bool counted = d.Kind == K::Pbe || d.Kind == K::Pbkdf2;
    // Only the fields of its kind are set.
    if (!counted && (d.Iterations != 0 || d.Count_Below_One))
        __builtin_trap();
    if (d.Kind != K::Scrypt && (d.N != 0 || d.R != 0 || d.P != 0))
        __builtin_trap();
    if (d.Count_Below_One && d.Iterations != 0)
        __builtin_trap();
    // The bounds, worked out again without the reader's arithmetic.
    const unsigned __int128 work = static_cast<unsigned __int128>(128) * d.N * d.R;
    const bool work_beyond = (d.R != 0 && d.N > Key_Derivation_Beyond / 128 / d.R)
                             || (d.P != 0 && work > Key_Derivation_Beyond / d.P);
    const bool refused = counted ? d.Count_Below_One || d.Iterations > Key_Rounds_Limit
                                 : d.Kind == K::Scrypt && (work_beyond || work * d.P > Scrypt_Work_Limit);
    if (d.Refused() != refused || d.Derivable() != (d.Kind != K::Unknown && !refused))
        __builtin_trap();

    // The same bytes in a key field: the finding follows the reader.
    const QByteArray base64 = der.toBase64();
    QByteArray pem = "-----BEGIN ENCRYPTED PRIVATE KEY-----\n";
    for (qsizetype at = 0; at < base64.size(); at += 64)
        pem += base64.mid(at, 64) + '\n';
    pem += "-----END ENCRYPTED PRIVATE KEY-----\n";
    TPar_Gen par;
    par.TLS_Server_Key = QString::fromLatin1(pem);
    const TTLS_Inspection inspection =
        Inspect_TLS(par, {}, QDateTime(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC));
    if (ERR_peek_error() != 0)
        __builtin_trap();
    bool cost = false;
    for (const TTLS_Finding& f : inspection.Findings)
        cost = cost || f.Code == TTLS_Code::Key_Kdf_Cost;
    const TTLS_Item& key = inspection.Items[0];
    if (key.Present && cost != refused)
        __builtin_trap();
    if (cost && !key.Key.isEmpty())
        __builtin_trap();
    return 0;
}
