#include "params/tls_inspection.h"

#include "lang/lang_strings.h"
#include "lang/text_ids.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace {

// Owners of OpenSSL objects.
struct TBio_Free {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct TX509_Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct TPkey_Free {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct TStore_Free {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct TStore_Ctx_Free {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct TStack_Free {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
struct TDecoder_Free {
    void operator()(OSSL_DECODER_CTX* d) const { OSSL_DECODER_CTX_free(d); }
};
struct TPkcs8_Free {
    void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
struct TSig_Free {
    void operator()(X509_SIG* s) const { X509_SIG_free(s); }
};
using TBio = std::unique_ptr<BIO, TBio_Free>;
using TX509 = std::unique_ptr<X509, TX509_Free>;
using TPkey = std::unique_ptr<EVP_PKEY, TPkey_Free>;

// Whatever fails inside OpenSSL leaves its reasons queued on this thread; none of them
// may reach the next caller.
class TClear_Errors {
public:
    // Clears at both ends: old errors from other code must not be mixed with ours, and ours must
    // not stay behind. Declare it first in a function, so that it is destroyed last, after the
    // OpenSSL objects.
    TClear_Errors() { ERR_clear_error(); }
    ~TClear_Errors() { ERR_clear_error(); }
    TClear_Errors(const TClear_Errors&) = delete;
    TClear_Errors& operator=(const TClear_Errors&) = delete;
};

// Bytes of a secret, wiped when they go.
class TSecret_Bytes {
public:
    explicit TSecret_Bytes(const QString& text)
        : Bytes(text.toUtf8())
    {
    }
    ~TSecret_Bytes()
    {
        // data() detaches a shared array, so the wipe reaches the real bytes only while nobody
        // holds a copy of them. Use Data() by reference and do not store it.
        if (!Bytes.isEmpty())
            OPENSSL_cleanse(Bytes.data(), size_t(Bytes.size()));
    }
    TSecret_Bytes(const TSecret_Bytes&) = delete;
    TSecret_Bytes& operator=(const TSecret_Bytes&) = delete;
    const QByteArray& Data() const { return Bytes; }

private:
    QByteArray Bytes;
};

// A read-only memory BIO over bytes that outlive it. Texts beyond what OpenSSL can
// address are no PEM anyway.
TBio Memory_Bio(const QByteArray& bytes)
{
    // The length goes to OpenSSL as an int, so a larger size would be cut by the cast below. An
    // empty BIO makes such a text read as one without any PEM block.
    if (bytes.size() > INT_MAX)
        return TBio(BIO_new_mem_buf("", 0));
    // The BIO points into the array and copies nothing, so passing a temporary here would leave it
    // dangling.
    return TBio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

// The password callback: hands over the key password and never asks anyone. An empty
// password opens nothing.
int Give_Password(char* buffer, int size, int, void* user)
{
    const auto* password = static_cast<const QByteArray*>(user);
    // A password longer than OpenSSL's buffer is refused, not shortened: a cut password would be a
    // different one.
    if (!password || password->isEmpty() || password->size() > size)
        return 0;
    // The length is returned separately, so no terminating zero is written.
    std::memcpy(buffer, password->constData(), size_t(password->size()));
    return int(password->size());
}

// Never asks either: for texts that need no password.
int No_Password(char*, int, int, void*)
{
    // Passing no callback at all would make OpenSSL use its default one, which prompts on the
    // terminal and would block the program.
    return 0;
}

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// Prints a name into a memory BIO and copies it out. A name with C=DE, O=Lab, CN=plc becomes
// "CN=plc,O=Lab,C=DE". Empty when there is no name or printing fails.
QString Name_Text(const X509_NAME* name)
{
    TBio out(BIO_new(BIO_s_mem()));
    if (!out || !name)
        return {};
    // Most specific part first, UTF-8 kept as it is.
    if (X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    // The data belongs to the BIO and is not terminated, so it is copied by length before the BIO
    // goes.
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    return length > 0 ? QString::fromUtf8(data, qsizetype(length)) : QString();
}

// Converts a certificate time to UTC. An unreadable time gives an invalid QDateTime, which the
// date findings test for and the text functions turn into an empty string.
QDateTime Time_Of(const ASN1_TIME* time)
{
    struct tm t {};
    if (!time || ASN1_TIME_to_tm(time, &t) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0: 125, 0, 5 is 5 January 2025.
    const QDate date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    const QTime clock(t.tm_hour, t.tm_min, t.tm_sec);
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock, Qt::UTC);
}

// The readable kind of a key, such as "RSA 2048" or "EC P-256". The result is also what tells an
// opened key from a locked one later, so it is not empty for any key that exists.
QString Key_Kind(const EVP_PKEY* key)
{
    if (!key)
        return {};
    const int bits = EVP_PKEY_get_bits(key);
    if (EVP_PKEY_is_a(key, "RSA"))
        return QStringLiteral("RSA %1").arg(bits);
    if (EVP_PKEY_is_a(key, "RSA-PSS"))
        return QStringLiteral("RSA-PSS %1").arg(bits);
    if (EVP_PKEY_is_a(key, "EC")) {
        char group[80] = {};
        size_t length = 0;
        if (EVP_PKEY_get_group_name(key, group, sizeof group, &length) == 1 && length > 0) {
            // The group may come as a short or a long object name, so both are looked up.
            // "prime256v1" becomes "P-256"; a curve without a NIST name, such as secp256k1, keeps
            // its own.
            int nid = OBJ_sn2nid(group);
            if (nid == NID_undef)
                nid = OBJ_ln2nid(group);
            const char* nist = nid == NID_undef ? nullptr : EC_curve_nid2nist(nid);
            return QStringLiteral("EC ") + QString::fromLatin1(nist ? nist : group);
        }
        // A key with explicit curve parameters may have no group name; its size is then all there
        // is to show.
        return QStringLiteral("EC %1").arg(bits);
    }
    if (EVP_PKEY_is_a(key, "ED25519"))
        return QStringLiteral("Ed25519");
    if (EVP_PKEY_is_a(key, "ED448"))
        return QStringLiteral("Ed448");
    if (EVP_PKEY_is_a(key, "DSA"))
        return QStringLiteral("DSA %1").arg(bits);
    const char* name = EVP_PKEY_get0_type_name(key);
    const QString kind = name ? QString::fromLatin1(name) : QStringLiteral("?");
    return bits > 0 ? kind + QStringLiteral(" %1").arg(bits) : kind;
}

// Limits exist for RSA below 2048 bits and EC below 256, so P-224 is weak and P-256 is not. Other
// kinds are not measured and give false.
bool Weak_Key(const EVP_PKEY* key)
{
    if (!key)
        return false;
    const int bits = EVP_PKEY_get_bits(key);
    if (EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "RSA-PSS"))
        return bits < 2048;
    if (EVP_PKEY_is_a(key, "EC"))
        return bits < 256;
    return false;
}

// Splits the signature algorithm into digest and key type and judges the digest:
// sha1WithRSAEncryption yields SHA-1 and is weak. Ed25519 names no separate digest, so it yields
// NID_undef and is not reported.
bool Weak_Signature(const X509* cert)
{
    int digest = NID_undef;
    int public_key = NID_undef;
    if (!OBJ_find_sigid_algs(X509_get_signature_nid(cert), &digest, &public_key))
        return false;
    return digest == NID_md5 || digest == NID_sha1 || digest == NID_md4 || digest == NID_md2
           || digest == NID_md5_sha1;
}

// Hashes the DER form of the public half. The result therefore does not depend on how the private
// key was packed or encrypted. It is not comparable with a certificate's fingerprint, which covers
// the whole certificate.
QString Public_Key_Sha256(EVP_PKEY* key)
{
    // Must start as null: only then does i2d_PUBKEY allocate the buffer, which is freed below once
    // it has been hashed.
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    if (length <= 0)
        return {};
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(der), length), QCryptographicHash::Sha256);
    OPENSSL_free(der);
    return Hex(hash);
}

// Every certificate of a text, in order, up to the first block that is no certificate
// or cannot be read. Blocks of other kinds before the first certificate are skipped.
std::vector<TX509> Read_Certificates(const QByteArray& bytes)
{
    std::vector<TX509> certs;
    TBio in = Memory_Bio(bytes);
    if (!in)
        return certs;
    // The loop also ends by an error when the text simply runs out; the error stays queued until
    // the caller's TClear_Errors goes. Each certificate passes to a TX509 at once.
    while (X509* cert = PEM_read_bio_X509(in.get(), nullptr, No_Password, nullptr))
        certs.emplace_back(cert);
    return certs;
}

// Copies the facts out of the certificate as plain values, so the item may outlive it. Each fact
// is read on its own: one that cannot be read stays empty and does not undo Present.
void Fill_Certificate(TTLS_Item& item, const X509* cert)
{
    item.Present = true;
    item.Subject = Name_Text(X509_get_subject_name(cert));
    item.Issuer = Name_Text(X509_get_issuer_name(cert));
    item.Not_Before = Time_Of(X509_get0_notBefore(cert));
    item.Not_After = Time_Of(X509_get0_notAfter(cert));
    item.Key = Key_Kind(X509_get0_pubkey(cert));
    const char* signature = OBJ_nid2ln(X509_get_signature_nid(cert));
    item.Signature = signature ? QString::fromLatin1(signature) : QString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(cert, EVP_sha256(), digest, &length) == 1)
        item.Sha256 = Hex(QByteArray(reinterpret_cast<const char*>(digest), int(length)));
}

// The label must match exactly. An "EC PARAMETERS" block, which often stands before an EC key, is
// therefore passed over and the search goes on.
bool Is_Key_Block(const char* name)
{
    for (const char* kind :
         {"PRIVATE KEY", "ENCRYPTED PRIVATE KEY", "RSA PRIVATE KEY", "EC PRIVATE KEY", "DSA PRIVATE KEY"})
        if (std::strcmp(name, kind) == 0)
            return true;
    return false;
}

struct TKey_Read {
    TPkey Key;
    bool Block = false;     // a private-key block was found and decoded from base64
    bool Encrypted = false; // the block is encrypted
    // Encrypted: how its password becomes its key, read before anything is derived.
    TKey_Derivation Derivation;
};

// What OpenSSL's key reader needs to know of a private-key block beforehand: the type of
// its key. Told the type, the reader sets up only that type's decoders instead of all of
// them, which cost more than the reading. Empty: the type is not known without opening
// the block (an encrypted one), so the reader has to try them all; none: no reader makes a
// key of the block, since under its label it has to hold a PKCS#8 structure, and it does not.
struct TKey_Type {
    bool Readable = true;
    std::string Name;
};

TKey_Type Key_Type(const char* name, const char* header, const unsigned char* data, long length)
{
    // These older labels name the key type themselves, so the type is known even when the content
    // is encrypted.
    for (const auto& [label, type] : {std::pair{"RSA PRIVATE KEY", "RSA"}, std::pair{"EC PRIVATE KEY", "EC"},
                                      std::pair{"DSA PRIVATE KEY", "DSA"}})
        if (std::strcmp(name, label) == 0)
            return {true, type};
    // What is left is encrypted or has another label, so its content cannot be examined. The
    // default result, readable with an empty name, sends it to the general reader.
    if (std::strcmp(name, "PRIVATE KEY") != 0 || std::strstr(header, "ENCRYPTED") != nullptr)
        return {};
    // The parser moves the pointer it is given, so it gets a copy; Read_Key still needs the
    // original to write and free the block.
    const unsigned char* at = data;
    const std::unique_ptr<PKCS8_PRIV_KEY_INFO, TPkcs8_Free> info(
        d2i_PKCS8_PRIV_KEY_INFO(nullptr, &at, length));
    const ASN1_OBJECT* algorithm = nullptr;
    if (!info || PKCS8_pkey_get0(&algorithm, nullptr, nullptr, nullptr, info.get()) != 1 || !algorithm)
        return {false, {}};
    // The algorithm's name, as OpenSSL itself names it when it reads a PKCS#8 key.
    char text[128];
    const int size = OBJ_obj2txt(text, int(sizeof text), algorithm, 0);
    // OBJ_obj2txt returns the full length the name needs, so 128 or more means it was cut. A cut
    // name would select the wrong decoder; the type then counts as unknown.
    if (size <= 0 || size >= int(sizeof text))
        return {};
    return {true, std::string(text, size_t(size))};
}

// A private key of the given type from a plain PEM block, as PEM_read_bio_PrivateKey
// reads it.
TPkey Read_Typed_Key(BIO* block, const std::string& type)
{
    EVP_PKEY* key = nullptr;
    const std::unique_ptr<OSSL_DECODER_CTX, TDecoder_Free> decoder(OSSL_DECODER_CTX_new_for_pkey(
        &key, "PEM", nullptr, type.c_str(), EVP_PKEY_KEYPAIR, nullptr, nullptr));
    if (!decoder || OSSL_DECODER_CTX_set_pem_password_cb(decoder.get(), No_Password, nullptr) != 1)
        return nullptr;
    OSSL_DECODER_from_bio(decoder.get(), block);
    return TPkey(key);
}

// The key of a block that is not (or no longer) encrypted. The readers get no password:
// whatever they would derive, they cannot, so nothing here costs more than the reading.
TPkey Read_Plain_Key(const char* name, const char* header, const unsigned char* data, long length)
{
    // This block alone goes to the key reader, so what stands around it in the field (a
    // certificate above all) cannot change which key is read.
    const auto block = [&] {
        TBio b(BIO_new(BIO_s_secmem()));
        if (b && PEM_write_bio(b.get(), name, header, data, length) <= 0)
            b.reset();
        return b;
    };
    TPkey key;
    const TKey_Type type = Key_Type(name, header, data, length);
    if (type.Readable && !type.Name.empty())
        if (const TBio typed = block())
            key = Read_Typed_Key(typed.get(), type.Name);
    // A key the typed reader missed (a kind only the general reader knows) is left to the
    // general reader, which decides as it always did.
    if (type.Readable && !key)
        if (const TBio general = block())
            key.reset(PEM_read_bio_PrivateKey(general.get(), nullptr, No_Password, nullptr));
    return key;
}

// The key of an EncryptedPrivateKeyInfo, decrypted once with the password, when its
// derivation is one to do.
TPkey Read_Pkcs8_Key(const unsigned char* data, long length, const QByteArray& password,
                     TKey_Derivation& derivation)
{
    derivation = Read_Key_Derivation(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(qMax(0L, length))));
    if (!derivation.Derivable() || password.isEmpty() || password.size() > INT_MAX)
        return nullptr;
    const unsigned char* at = data;
    const std::unique_ptr<X509_SIG, TSig_Free> sig(d2i_X509_SIG(nullptr, &at, length));
    if (!sig)
        return nullptr;
    const std::unique_ptr<PKCS8_PRIV_KEY_INFO, TPkcs8_Free> info(
        PKCS8_decrypt(sig.get(), password.constData(), int(password.size())));
    if (!info)
        return nullptr;
    unsigned char* plain = nullptr;
    const int plain_length = i2d_PKCS8_PRIV_KEY_INFO(info.get(), &plain);
    if (plain_length <= 0)
        return nullptr;
    TPkey key = Read_Plain_Key("PRIVATE KEY", "", plain, plain_length);
    OPENSSL_clear_free(plain, size_t(plain_length));
    return key;
}

// The first private-key block of the text, opened with the password when it is locked.
// The password is turned into the block's key at most once, and only after the cost of
// doing so has been read from the block.
TKey_Read Read_Key(const QByteArray& bytes, const QByteArray& password)
{
    TKey_Read read;
    TBio in = Memory_Bio(bytes);
    if (!in)
        return read;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        if (PEM_read_bio(in.get(), &name, &header, &data, &length) != 1)
            break;
        const long stored = length;
        const bool key_block = Is_Key_Block(name);
        if (key_block) {
            read.Block = true;
            const bool pkcs8 = std::strcmp(name, "ENCRYPTED PRIVATE KEY") == 0;
            read.Encrypted = pkcs8 || std::strstr(header, "ENCRYPTED") != nullptr;
            // The older form: the block itself encrypted, its key from one MD5 round.
            EVP_CIPHER_INFO cipher{};
            bool readable = PEM_get_EVP_CIPHER_INFO(header, &cipher) == 1;
            if (readable && cipher.cipher) {
                read.Derivation.Kind = TKey_Derivation_Kind::Legacy_Pem;
                // Nothing writes a PKCS#8 structure inside the older form; it would be
                // derived twice.
                readable = !pkcs8 && !password.isEmpty()
                           && PEM_do_header(&cipher, data, &length, Give_Password,
                                            const_cast<QByteArray*>(&password))
                                  == 1;
            }
            if (readable && pkcs8) {
                read.Key = Read_Pkcs8_Key(data, length, password, read.Derivation);
                // A plain key under the label, as OpenSSL's general reader takes it.
                if (!read.Key && read.Derivation.Kind == TKey_Derivation_Kind::Unknown) {
                    read.Key = Read_Plain_Key("PRIVATE KEY", "", data, length);
                    read.Encrypted = !read.Key;
                }
            } else if (readable) {
                read.Key = Read_Plain_Key(name, cipher.cipher ? "" : header, data, length);
            }
        }
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_clear_free(data, size_t(qMax(0L, stored)));
        if (key_block)
            break;
    }
    return read;
}

bool Has_Text(const QString& text)
{
    return !text.trimmed().isEmpty();
}

// Copies kind and row from the item, the pair by which Findings_Of and Item match the two later.
// The item itself need not be in the inspection yet.
void Add(TTLS_Inspection& inspection, TTLS_Code code, const TTLS_Item& item, int other_row = 0,
         const QString& detail = {})
{
    inspection.Findings.append({code, item.What, item.Row, other_row, detail});
}

// Findings of one certificate on its own.
void Certificate_Findings(TTLS_Inspection& inspection, const TTLS_Item& item, const X509* cert)
{
    // Text without a certificate ends here. An empty field passes this test and returns at the
    // next one without a finding; whether it counts as missing is decided in Inspect_TLS.
    if (item.Has_Text && !item.Present) {
        Add(inspection, TTLS_Code::Not_Pem, item);
        return;
    }
    if (!cert)
        return;
    const QDateTime& at = inspection.At;
    // At most one date finding is given, the most serious first. At the exact end of validity the
    // certificate is not expired but expiring soon. Were the window 30 days, then on 1 June an end
    // on 20 June would be reported and one on 15 July would not.
    if (item.Not_After.isValid() && at > item.Not_After)
        Add(inspection, TTLS_Code::Expired, item);
    else if (item.Not_Before.isValid() && at < item.Not_Before)
        Add(inspection, TTLS_Code::Not_Yet_Valid, item);
    else if (item.Not_After.isValid() && at.addDays(TLS_Expires_Soon_Days) >= item.Not_After)
        Add(inspection, TTLS_Code::Expires_Soon, item);
    if (Weak_Key(X509_get0_pubkey(cert)))
        Add(inspection, TTLS_Code::Weak_Key, item);
    if (Weak_Signature(cert))
        Add(inspection, TTLS_Code::Weak_Signature, item);
}

// Empty when the server certificate verifies against the roots, else OpenSSL's reason.
// Validity dates are findings of their own, so they do not count here; certificates after
// the first in the server field are taken as intermediates.
std::optional<QString> Chain_Failure(const std::vector<TX509>& server, const std::vector<TX509>& roots)
{
    // Needs at least one server certificate, since it takes the first. The context refers to the
    // store and the stack, so it is declared last and destroyed before them.
    std::unique_ptr<X509_STORE, TStore_Free> store(X509_STORE_new());
    std::unique_ptr<STACK_OF(X509), TStack_Free> intermediates(sk_X509_new_null());
    std::unique_ptr<X509_STORE_CTX, TStore_Ctx_Free> context(X509_STORE_CTX_new());
    if (!store || !intermediates || !context)
        return QStringLiteral("out of memory");
    // The store takes its own reference to each root, so the vector keeps its ownership.
    for (const TX509& root : roots)
        X509_STORE_add_cert(store.get(), root.get());
    // Index 0 is the certificate under test. The rest only help to build the path: they are not
    // trusted, so a chain must still end in the root field.
    for (size_t i = 1; i < server.size(); ++i)
        sk_X509_push(intermediates.get(), server[i].get());
    if (X509_STORE_CTX_init(context.get(), store.get(), server.front().get(), intermediates.get()) != 1)
        return QStringLiteral("out of memory");
    // Belongs to the context and is not freed here.
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // The root field may hold an intermediate authority that the device trusts as given.
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_NO_CHECK_TIME | X509_V_FLAG_PARTIAL_CHAIN);
    if (X509_verify_cert(context.get()) == 1)
        return std::nullopt;
    return QString::fromLatin1(X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
}

// Parses a certificate field and describes its first certificate, while certs receives all of them
// for the chain check. Text that holds none leaves Has_Text true and Present false, which becomes
// Not_Pem. For blank text certs is left as it was.
TTLS_Item Certificate_Item(TTLS_What what, int row, const QString& text, std::vector<TX509>& certs)
{
    TTLS_Item item;
    item.What = what;
    item.Row = row;
    item.Has_Text = Has_Text(text);
    if (!item.Has_Text)
        return item;
    certs = Read_Certificates(text.toUtf8());
    if (!certs.empty())
        Fill_Certificate(item, certs.front().get());
    return item;
}

TTLS_Item Key_Item(const QString& text, const QString& password, TPkey& key)
{
    TTLS_Item item;
    item.What = TTLS_What::Key;
    item.Has_Text = Has_Text(text);
    if (!item.Has_Text)
        return item;
    const TSecret_Bytes bytes(text);
    const TSecret_Bytes secret(password);
    TKey_Read read = Read_Key(bytes.Data(), secret.Data());
    item.Present = read.Block && (read.Key || read.Encrypted);
    item.Encrypted = read.Encrypted;
    item.Derivation = read.Derivation;
    if (read.Key) {
        item.Key = Key_Kind(read.Key.get());
        item.Sha256 = Public_Key_Sha256(read.Key.get());
    }
    key = std::move(read.Key);
    return item;
}

} // namespace

// The pointer leads into Items and is good only until Items changes. Null is an ordinary answer: a
// finding about the known list as a whole, row 0, has no item.
const TTLS_Item* TTLS_Inspection::Item(TTLS_What what, int row) const
{
    for (const TTLS_Item& item : Items)
        if (item.What == what && item.Row == row)
            return &item;
    return nullptr;
}

// Keeps the order in which the findings were added, which is also the order in the report.
QVector<TTLS_Finding> TTLS_Inspection::Findings_Of(TTLS_What what, int row) const
{
    QVector<TTLS_Finding> found;
    for (const TTLS_Finding& f : Findings)
        if (f.What == what && f.Row == row)
            found << f;
    return found;
}

// Facts of one certificate text, without findings. The kind is set to server certificate whatever
// the text is used for; only the first certificate is described.
TTLS_Item Inspect_Certificate_Text(const QString& text)
{
    const TClear_Errors errors;
    std::vector<TX509> certs;
    return Certificate_Item(TTLS_What::Server_Certificate, 0, text, certs);
}

// Without the right password a locked key still comes back as Present and Encrypted, but with no
// kind or fingerprint. The key object is freed on return.
TTLS_Item Inspect_Key_Text(const QString& text, const QString& password)
{
    const TClear_Errors errors;
    TPkey key;
    return Key_Item(text, password, key);
}

TTLS_Inspection Inspect_TLS(const TPar_Gen& par, const QVector<TTLS_Known_Cert_Row>& known,
                            const QDateTime& at)
{
    const TClear_Errors errors;
    TTLS_Inspection inspection;
    inspection.TLS_Enable = par.TLS_Server_Enable;
    inspection.Known_Only = par.TLS_Server_Enable_Known_Cert;
    inspection.At = at.toUTC();

    TPkey key;
    const TTLS_Item key_item = Key_Item(par.TLS_Server_Key, par.TLS_Server_Key_Password, key);
    std::vector<TX509> server;
    const TTLS_Item server_item =
        Certificate_Item(TTLS_What::Server_Certificate, 0, par.TLS_Server_Server_Certificate, server);
    std::vector<TX509> roots;
    const TTLS_Item root_item =
        Certificate_Item(TTLS_What::Root_Certificate, 0, par.TLS_Server_Root_Certificate, roots);
    inspection.Items << key_item << server_item << root_item;

    // The key.
    if (!key_item.Has_Text) {
        if (par.TLS_Server_Enable)
            Add(inspection, TTLS_Code::Missing, key_item);
    } else if (!key_item.Present) {
        Add(inspection, TTLS_Code::Not_Pem, key_item);
    } else if (key_item.Derivation.Refused()) {
        // Left unopened: nothing can be said of the key itself.
        Add(inspection, TTLS_Code::Key_Kdf_Cost, key_item);
    } else if (!key) {
        Add(inspection, TTLS_Code::Key_Password, key_item);
    } else {
        if (!server.empty() && EVP_PKEY_eq(key.get(), X509_get0_pubkey(server.front().get())) != 1)
            Add(inspection, TTLS_Code::Key_Mismatch, key_item);
        if (Weak_Key(key.get()))
            Add(inspection, TTLS_Code::Weak_Key, key_item);
    }

    // The server certificate.
    if (!server_item.Has_Text && par.TLS_Server_Enable)
        Add(inspection, TTLS_Code::Missing, server_item);
    if (!server.empty() && !roots.empty()) {
        if (const std::optional<QString> failure = Chain_Failure(server, roots))
            Add(inspection, TTLS_Code::Chain, server_item, 0, *failure);
    }
    Certificate_Findings(inspection, server_item, server.empty() ? nullptr : server.front().get());

    // The root certificate.
    Certificate_Findings(inspection, root_item, roots.empty() ? nullptr : roots.front().get());

    // The known certificates.
    int enabled_present = 0;
    for (qsizetype i = 0; i < known.size(); ++i) {
        std::vector<TX509> certs;
        TTLS_Item item =
            Certificate_Item(TTLS_What::Known_Certificate, int(i + 1), known[i].Certificate, certs);
        item.Enabled = known[i].Enable;
        Certificate_Findings(inspection, item, certs.empty() ? nullptr : certs.front().get());
        if (item.Enabled && item.Present) {
            ++enabled_present;
            for (const TTLS_Item& earlier : inspection.Items) {
                if (earlier.What == TTLS_What::Known_Certificate && earlier.Enabled && earlier.Present
                    && earlier.Sha256 == item.Sha256) {
                    Add(inspection, TTLS_Code::Duplicate, item, earlier.Row);
                    break;
                }
            }
        }
        inspection.Items << item;
    }
    if (par.TLS_Server_Enable && par.TLS_Server_Enable_Known_Cert && enabled_present == 0) {
        TTLS_Item list;
        list.What = TTLS_What::Known_Certificate;
        Add(inspection, TTLS_Code::Missing, list);
    }
    return inspection;
}

// A failed read does not stop the inspection: it goes on with no known certificates, so a Missing
// finding may then be due to the file. Callers should look at error first; it is set to empty on
// success and may be null.
TTLS_Inspection Inspect_TLS(const TPar_Gen& par, const QString& known_cert_path, const QDateTime& at,
                            QString* error)
{
    const TTLS_Known_Cert_Read read = Read_TLS_Known_Cert(known_cert_path);
    if (error)
        *error = read.Error;
    return Inspect_TLS(par, read.Error.isEmpty() ? read.Rows : QVector<TTLS_Known_Cert_Row>{}, at);
}

TTLS_Inspection Inspect_TLS_Files(const QString& par_gen_path, const QString& known_cert_path,
                                  const QDateTime& at, QString* error)
{
    const TPar_Gen_Read par = Read_ParGen(par_gen_path);
    QString known_error;
    TTLS_Inspection inspection = Inspect_TLS(par.Values, known_cert_path, at, &known_error);
    // Only one error can be returned, and the one from the parameters wins. The inspection is made
    // in either case, from the values the reader returned.
    if (error)
        *error = !par.Error.isEmpty() ? par.Error : known_error;
    return inspection;
}

const char* TLS_Code_Name(TTLS_Code code)
{
    switch (code) {
    case TTLS_Code::Not_Pem:
        return "not_pem";
    case TTLS_Code::Key_Password:
        return "key_password";
    case TTLS_Code::Key_Kdf_Cost:
        return "key_kdf_cost";
    case TTLS_Code::Key_Mismatch:
        return "key_mismatch";
    case TTLS_Code::Chain:
        return "chain";
    case TTLS_Code::Expired:
        return "expired";
    case TTLS_Code::Not_Yet_Valid:
        return "not_yet_valid";
    case TTLS_Code::Expires_Soon:
        return "expires_soon";
    case TTLS_Code::Weak_Key:
        return "weak_key";
    case TTLS_Code::Weak_Signature:
        return "weak_signature";
    case TTLS_Code::Duplicate:
        return "duplicate";
    case TTLS_Code::Missing:
        return "missing";
    }
    return "?";
}

const char* TLS_What_Name(TTLS_What what)
{
    switch (what) {
    case TTLS_What::Key:
        return "key";
    case TTLS_What::Server_Certificate:
        return "server_certificate";
    case TTLS_What::Root_Certificate:
        return "root_certificate";
    case TTLS_What::Known_Certificate:
        return "known_certificate";
    }
    return "?";
}

// The day is taken in UTC: 30 June 23:30 at two hours behind UTC reads 2025-07-01 for the year
// 2025. Empty for an invalid time.
QString TLS_Date_Text(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().date().toString(Qt::ISODate) : QString();
}

// T and Z are quoted so that they are written as they stand and not read as format letters.
QString TLS_Time_Text(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")) : QString();
}

QByteArray TLS_Inspection_Json(const TTLS_Inspection& inspection)
{
    // QJsonObject sorts its keys; these objects keep the order in which people read them.
    const auto value = [](const QJsonValue& v) {
        const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    // An empty text means the fact is not known and is written as null, as is row 0 below.
    const auto text_or_null = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
    const auto row_or_null = [](int row) { return row > 0 ? QJsonValue(row) : QJsonValue(); };
    const auto object = [&](const std::initializer_list<std::pair<const char*, QJsonValue>>& members) {
        QByteArrayList parts;
        for (const auto& [name, v] : members)
            parts << value(QString::fromLatin1(name)) + ": " + value(v);
        return "{" + parts.join(", ") + "}";
    };
    QByteArrayList items;
    for (const TTLS_Item& item : inspection.Items) {
        // Decides null by kind, not by content: a certificate with an empty subject gives "",
        // while a key or an unreadable field gives null.
        const bool certificate = item.Present && item.What != TTLS_What::Key;
        items << object({{"what", QString::fromLatin1(TLS_What_Name(item.What))},
                         {"row", row_or_null(item.Row)},
                         {"present", item.Present},
                         {"subject", certificate ? QJsonValue(item.Subject) : QJsonValue()},
                         {"issuer", certificate ? QJsonValue(item.Issuer) : QJsonValue()},
                         {"not_before", text_or_null(TLS_Time_Text(item.Not_Before))},
                         {"not_after", text_or_null(TLS_Time_Text(item.Not_After))},
                         {"key", text_or_null(item.Key)},
                         {"sha256", text_or_null(item.Sha256)}});
    }
    QByteArrayList findings;
    // Only code, kind and row are written. The other row of a duplicate and OpenSSL's chain reason
    // stay out.
    for (const TTLS_Finding& f : inspection.Findings)
        findings << object({{"code", QString::fromLatin1(TLS_Code_Name(f.Code))},
                            {"what", QString::fromLatin1(TLS_What_Name(f.What))},
                            {"row", row_or_null(f.Row)}});
    const auto list = [](const QByteArrayList& entries) -> QByteArray {
        if (entries.isEmpty())
            return "[]";
        return "[\n    " + entries.join(",\n    ") + "\n  ]";
    };
    return "{\n  \"items\": " + list(items) + ",\n  \"findings\": " + list(findings) + "\n}\n";
}

QString TLS_Finding_Text(const TTLS_Finding& finding, const TTLS_Inspection& inspection,
                         const TLang_Strings& t)
{
    const TTLS_Item* item = inspection.Item(finding.What, finding.Row);
    const QString key = item ? item->Key : QString();
    switch (finding.Code) {
    case TTLS_Code::Not_Pem:
        return t[finding.What == TTLS_What::Key ? Txt::ParGen_TLS_Not_Pem_Key : Txt::ParGen_TLS_Not_Pem_Cert];
    case TTLS_Code::Key_Password:
        return t[Txt::ParGen_TLS_Key_Password_Wrong];
    case TTLS_Code::Key_Kdf_Cost: {
        const TKey_Derivation derivation = item ? item->Derivation : TKey_Derivation{};
        if (derivation.Kind == TKey_Derivation_Kind::Scrypt) {
            const quint64 work = derivation.Scrypt_Work();
            const QString mib = work == Key_Derivation_Beyond ? QStringLiteral("≥ %1").arg(work >> 20)
                                                              : QString::number(work >> 20);
            return t[Txt::ParGen_TLS_Key_Kdf_Cost_Scrypt].arg(Key_Derivation_Number(derivation.N),
                                                              Key_Derivation_Number(derivation.R),
                                                              Key_Derivation_Number(derivation.P), mib);
        }
        if (derivation.Count_Below_One)
            return t[Txt::ParGen_TLS_Key_Kdf_Count_Below_One];
        return t[Txt::ParGen_TLS_Key_Kdf_Cost_Rounds].arg(Key_Derivation_Number(derivation.Iterations));
    }
    case TTLS_Code::Key_Mismatch:
        return t[Txt::ParGen_TLS_Key_Mismatch];
    case TTLS_Code::Chain:
        return t[Txt::ParGen_TLS_Chain];
    case TTLS_Code::Expired:
        return t[Txt::ParGen_TLS_Expired].arg(item ? TLS_Date_Text(item->Not_After) : QString());
    case TTLS_Code::Not_Yet_Valid:
        return t[Txt::ParGen_TLS_Not_Yet_Valid].arg(item ? TLS_Date_Text(item->Not_Before) : QString());
    case TTLS_Code::Expires_Soon:
        return t[Txt::ParGen_TLS_Expires_Soon]
            .arg(item ? TLS_Date_Text(item->Not_After) : QString())
            .arg(item ? inspection.At.daysTo(item->Not_After) : 0);
    case TTLS_Code::Weak_Key:
        return t[Txt::ParGen_TLS_Weak_Key].arg(key);
    case TTLS_Code::Weak_Signature:
        return t[Txt::ParGen_TLS_Weak_Signature].arg(item ? item->Signature : QString());
    case TTLS_Code::Duplicate:
        return t[Txt::ParGen_TLS_Duplicate].arg(finding.Other_Row);
    case TTLS_Code::Missing:
        switch (finding.What) {
        case TTLS_What::Key:
            return t[Txt::ParGen_TLS_Missing_Key];
        case TTLS_What::Known_Certificate:
            return t[Txt::ParGen_TLS_Missing_Known_Cert];
        default:
            return t[Txt::ParGen_TLS_Missing_Server_Cert];
        }
    }
    return {};
}

QString TLS_Item_Summary(const TTLS_Item& item, const TLang_Strings& t)
{
    if (!item.Present)
        return {};
    // A locked key is present but has no kind, so it has no summary; its finding tells the reader
    // why.
    if (item.What == TTLS_What::Key)
        return item.Key.isEmpty() ? QString() : t[Txt::ParGen_TLS_Key_Summary].arg(item.Key);
    // Both values go in with one call, so a "%2" inside a subject is left alone and not replaced
    // by the date.
    return t[Txt::ParGen_TLS_Cert_Summary].arg(item.Subject, TLS_Date_Text(item.Not_After));
}

QString TLS_Item_Facts(const TTLS_Item& item, const TLang_Strings& t)
{
    return TLS_Item_Facts(item, t, QDateTime());
}

QString TLS_Item_Facts(const TTLS_Item& item, const TLang_Strings& t, const QDateTime& at)
{
    if (!item.Present)
        return {};
    QStringList lines;
    const auto line = [&](Txt::Id label, const QString& value) {
        if (!value.isEmpty())
            lines << t[label] + QStringLiteral(": ") + value;
    };
    if (item.What != TTLS_What::Key) {
        line(Txt::ParGen_TLS_Subject, item.Subject);
        line(Txt::ParGen_TLS_Issuer, item.Issuer);
        QString until = TLS_Date_Text(item.Not_After);
        if (!until.isEmpty() && at.isValid()) {
            // Whole days left, counted down to the second of the end.
            const qint64 seconds = at.secsTo(item.Not_After);
            const qint64 days = seconds / 86400;
            QString left;
            if (seconds < 0)
                left = t[Txt::Certs_Expired];
            else if (days == 0)
                left = t[Txt::Certs_Expires_Today];
            else if (days == 1)
                left = t[Txt::Certs_Expires_In_One_Day];
            else
                left = t[Txt::Certs_Expires_In_Days].arg(days);
            until += QStringLiteral(" (") + left + u')';
        }
        line(Txt::ParGen_TLS_Valid_Until, until);
    }
    line(Txt::ParGen_TLS_Fingerprint, item.Sha256);
    return lines.join(u'\n');
}

// Writes one section per item, facts first and its findings after them, each closed by an empty
// line. The total of findings comes last.
QString TLS_Inspection_Report(const TTLS_Inspection& inspection, const TLang_Strings& t)
{
    QStringList out;
    const auto title = [&](const TTLS_Item& item) {
        switch (item.What) {
        case TTLS_What::Key:
            return t[Txt::ParGen_TLS_Key];
        case TTLS_What::Server_Certificate:
            return t[Txt::ParGen_TLS_Server_Cert];
        case TTLS_What::Root_Certificate:
            return t[Txt::ParGen_TLS_Root_Cert];
        // Leaves the switch for the return below, the only title that needs a row number.
        case TTLS_What::Known_Certificate:
            break;
        }
        return t[Txt::ParGen_TLS_Known_Cert_Row].arg(item.Row);
    };
    const auto findings = [&](TTLS_What what, int row) {
        for (const TTLS_Finding& f : inspection.Findings_Of(what, row))
            out << QStringLiteral("  ! ") + TLS_Finding_Text(f, inspection, t);
    };
    for (const TTLS_Item& item : inspection.Items) {
        out << title(item);
        // Three cases: blank text gets a line saying so, a present item gets its facts, and text
        // that could not be read gets neither, only its Not_Pem finding.
        if (!item.Has_Text) {
            out << QStringLiteral("  ") + t[Txt::ParGen_TLS_Not_Present];
        } else if (item.Present) {
            const auto line = [&](Txt::Id label, const QString& value) {
                if (!value.isEmpty())
                    out << QStringLiteral("  ") + t[label] + QStringLiteral(": ") + value;
            };
            if (item.What != TTLS_What::Key) {
                line(Txt::ParGen_TLS_Subject, item.Subject);
                line(Txt::ParGen_TLS_Issuer, item.Issuer);
                line(Txt::ParGen_TLS_Valid_From, TLS_Time_Text(item.Not_Before));
                line(Txt::ParGen_TLS_Valid_Until, TLS_Time_Text(item.Not_After));
            }
            line(Txt::ParGen_TLS_Public_Key, item.Key);
            line(Txt::ParGen_TLS_Signature, item.Signature);
            // Said only of a key that was opened. For one that was not, the password finding
            // already covers it.
            if (item.What == TTLS_What::Key && item.Encrypted && !item.Key.isEmpty())
                out << QStringLiteral("  ") + t[Txt::ParGen_TLS_Encrypted];
            line(Txt::ParGen_TLS_Fingerprint, item.Sha256);
        }
        findings(item.What, item.Row);
        out << QString();
    }
    // The list as a whole (no enabled known certificate).
    const QVector<TTLS_Finding> list = inspection.Findings_Of(TTLS_What::Known_Certificate, 0);
    if (!list.isEmpty()) {
        out << t[Txt::Certs_Title];
        findings(TTLS_What::Known_Certificate, 0);
        out << QString();
    }
    out << (inspection.Findings.isEmpty() ? t[Txt::ParGen_TLS_No_Findings]
                                          : t[Txt::ParGen_TLS_Findings].arg(inspection.Findings.size()));
    return out.join(u'\n');
}

TTLS_Save_Findings TLS_Findings_Before_Save(const TPar_Gen& par, const TPar_Gen& before, const QDateTime& at)
{
    TTLS_Save_Findings out;
    if (!par.TLS_Server_Enable)
        return out;
    const bool same = par.TLS_Server_Key == before.TLS_Server_Key
                      && par.TLS_Server_Key_Password == before.TLS_Server_Key_Password
                      && par.TLS_Server_Server_Certificate == before.TLS_Server_Server_Certificate
                      && par.TLS_Server_Root_Certificate == before.TLS_Server_Root_Certificate;
    // Turning TLS on puts the material to use: asked about as if it were new.
    if (same && before.TLS_Server_Enable)
        return out;
    out.Inspection = Inspect_TLS(par, QVector<TTLS_Known_Cert_Row>{}, at);
    for (const TTLS_Finding& f : out.Inspection.Findings)
        if (f.What != TTLS_What::Known_Certificate)
            out.Findings << f;
    return out;
}
