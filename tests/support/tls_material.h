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
#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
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
