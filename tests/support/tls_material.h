#pragma once

// Keys and certificates made with OpenSSL while the tests run, so no key is ever kept
// in the repository. Elliptic-curve keys wherever the size does not matter: they are
// made in an instant, also in the sanitizer build.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace Tls_Material {

using TKey = std::shared_ptr<EVP_PKEY>;

inline TKey Own(EVP_PKEY* key)
{
    if (!key)
        throw std::runtime_error("key generation failed");
    return TKey(key, EVP_PKEY_free);
}

inline TKey Ec_Key()
{
    return Own(EVP_EC_gen("P-256"));
}

inline TKey Rsa_Key(unsigned bits)
{
    return Own(EVP_RSA_gen(bits));
}

inline QString Bio_Text(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    const QString text = QString::fromLatin1(data, qsizetype(length));
    BIO_free(bio);
    return text;
}

// PKCS#8 PEM; encrypted with AES-256 when a password is given.
inline QString Key_Pem(const TKey& key, const char* password = nullptr)
{
    BIO* bio = BIO_new(BIO_s_mem());
    const EVP_CIPHER* cipher = password ? EVP_aes_256_cbc() : nullptr;
    PEM_write_bio_PKCS8PrivateKey(bio, key.get(), cipher, password, password ? int(strlen(password)) : 0,
                                  nullptr, nullptr);
    return Bio_Text(bio);
}

// Encrypted PKCS#8 PEM under an algorithm of OpenSSL's own choosing: pbe_nid one of the
// PKCS#5 v1.5 or PKCS#12 ids (2048 rounds, as OpenSSL writes them).
inline QString Pbe_Key_Pem(const TKey& key, int pbe_nid, const char* password)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8PrivateKey_nid(bio, key.get(), pbe_nid, password, int(strlen(password)), nullptr,
                                      nullptr);
    return Bio_Text(bio);
}

// Encrypted PKCS#8 PEM with PBES2, AES-256 and scrypt; by default with the parameters
// `openssl pkcs8 -scrypt` writes.
inline QString Scrypt_Key_Pem(const TKey& key, const char* password, uint64_t n = 16384, uint64_t r = 8,
                              uint64_t p = 1)
{
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key.get());
    X509_ALGOR* pbe = PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), nullptr, 0, nullptr, n, r, p);
    X509_SIG* sig = PKCS8_set0_pbe(password, int(strlen(password)), info, pbe);
    if (!sig)
        throw std::runtime_error("scrypt key failed");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8(bio, sig);
    X509_SIG_free(sig);
    PKCS8_PRIV_KEY_INFO_free(info);
    return Bio_Text(bio);
}

// An "ENCRYPTED PRIVATE KEY" text with the parameters of its key derivation changed in
// the DER: change gets the algorithm identifier that holds them (the key function of
// PBES2, or the PBE algorithm itself) and rewrites it; the DER is re-encoded and
// re-wrapped as PEM. The encrypted bytes stay as they were.
inline QString With_Derivation(const QString& pem, const std::function<void(X509_ALGOR*)>& change)
{
    const QByteArray text = pem.toLatin1();
    BIO* in = BIO_new_mem_buf(text.constData(), int(text.size()));
    X509_SIG* sig = PEM_read_bio_PKCS8(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    if (!sig)
        throw std::runtime_error("no encrypted PKCS#8 key");
    X509_ALGOR* algorithm = nullptr;
    X509_SIG_getm(sig, &algorithm, nullptr);
    if (OBJ_obj2nid(algorithm->algorithm) == NID_pbes2) {
        auto* pbes2 = static_cast<PBE2PARAM*>(
            ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter));
        change(pbes2->keyfunc);
        ASN1_TYPE_free(algorithm->parameter);
        algorithm->parameter = nullptr;
        ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), pbes2, &algorithm->parameter);
        PBE2PARAM_free(pbes2);
    } else {
        change(algorithm);
    }
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8(out, sig);
    X509_SIG_free(sig);
    return Bio_Text(out);
}

// An integer from its decimal text, any size and sign.
inline void Set_Integer(ASN1_INTEGER* integer, const char* decimal)
{
    BIGNUM* bn = nullptr;
    if (!BN_dec2bn(&bn, decimal) || !BN_to_ASN1_INTEGER(bn, integer))
        throw std::runtime_error("bad number");
    BN_free(bn);
}

// The iteration count of a PBKDF2 or PKCS#5 v1.5 / PKCS#12 key raised (or lowered) to
// count, given in decimal.
inline QString With_Iterations(const QString& pem, const char* count)
{
    return With_Derivation(pem, [&](X509_ALGOR* algorithm) {
        const int nid = OBJ_obj2nid(algorithm->algorithm);
        if (nid == NID_id_pbkdf2) {
            auto* kdf = static_cast<PBKDF2PARAM*>(
                ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), algorithm->parameter));
            Set_Integer(kdf->iter, count);
            ASN1_TYPE_free(algorithm->parameter);
            algorithm->parameter = nullptr;
            ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), kdf, &algorithm->parameter);
            PBKDF2PARAM_free(kdf);
        } else {
            auto* pbe = static_cast<PBEPARAM*>(
                ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter));
            Set_Integer(pbe->iter, count);
            ASN1_TYPE_free(algorithm->parameter);
            algorithm->parameter = nullptr;
            ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBEPARAM), pbe, &algorithm->parameter);
            PBEPARAM_free(pbe);
        }
    });
}

// N, r and p of a scrypt key replaced, each given in decimal.
inline QString With_Scrypt(const QString& pem, const char* n, const char* r, const char* p)
{
    return With_Derivation(pem, [&](X509_ALGOR* algorithm) {
        auto* kdf = static_cast<SCRYPT_PARAMS*>(
            ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(SCRYPT_PARAMS), algorithm->parameter));
        Set_Integer(kdf->costParameter, n);
        Set_Integer(kdf->blockSize, r);
        Set_Integer(kdf->parallelizationParameter, p);
        ASN1_TYPE_free(algorithm->parameter);
        algorithm->parameter = nullptr;
        ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(SCRYPT_PARAMS), kdf, &algorithm->parameter);
        SCRYPT_PARAMS_free(kdf);
    });
}

// The DER SubjectPublicKeyInfo of a key, hashed.
inline QString Public_Key_Sha256(const TKey& key)
{
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key.get(), &der);
    const QByteArray hash = QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(der), length),
                                                     QCryptographicHash::Sha256);
    OPENSSL_free(der);
    return QString::fromLatin1(hash.toHex());
}

struct TCertificate {
    QString Subject = QStringLiteral("server.example"); // common name
    TKey Key = nullptr;                                 // its public key goes in
    QString Issuer = QString();                         // common name; empty: self-signed
    TKey Issuer_Key = nullptr;                          // signs; null: Key
    QDateTime Not_Before = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    QDateTime Not_After = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    const EVP_MD* Digest = EVP_sha256();
    bool Authority = false;
    long Serial = 1;
};

inline QString Certificate_Pem(const TCertificate& c)
{
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), c.Serial);
    ASN1_TIME_set(X509_getm_notBefore(x), time_t(c.Not_Before.toSecsSinceEpoch()));
    ASN1_TIME_set(X509_getm_notAfter(x), time_t(c.Not_After.toSecsSinceEpoch()));
    X509_set_pubkey(x, c.Key.get());
    const auto name = [](const QString& cn) {
        X509_NAME* n = X509_NAME_new();
        X509_NAME_add_entry_by_txt(n, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("Tessara Test"), -1, -1, 0);
        const QByteArray utf8 = cn.toUtf8();
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(utf8.constData()), -1, -1, 0);
        return n;
    };
    X509_NAME* subject = name(c.Subject);
    X509_NAME* issuer = name(c.Issuer.isEmpty() ? c.Subject : c.Issuer);
    X509_set_subject_name(x, subject);
    X509_set_issuer_name(x, issuer);
    X509_NAME_free(subject);
    X509_NAME_free(issuer);
    if (c.Authority) {
        X509_EXTENSION* ext =
            X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "critical,CA:TRUE");
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x, (c.Issuer_Key ? c.Issuer_Key : c.Key).get(), c.Digest);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x);
    X509_free(x);
    return Bio_Text(bio);
}

// SHA-256 of the DER that a PEM certificate's base64 lines carry.
inline QString Pem_Sha256(const QString& pem)
{
    QStringList lines = pem.split(u'\n', Qt::SkipEmptyParts);
    lines.removeFirst();
    lines.removeLast();
    const QByteArray der = QByteArray::fromBase64(lines.join(QString()).toLatin1());
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
}

// The base64 lines of a PEM text: none of them may ever be printed or shown.
inline QStringList Pem_Body_Lines(const QString& pem)
{
    QStringList body;
    for (const QString& line : pem.split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("-----")))
            body << line;
    return body;
}

} // namespace Tls_Material
