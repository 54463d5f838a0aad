#include "params/tls_key_derivation.h"

#include <climits>
#include <memory>
#include <optional>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

namespace {

template <class T, void (*Free)(T*)> struct TFree {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)> using TOwned = std::unique_ptr<T, TFree<T, Free>>;

// Decodes the parameter of an algorithm identifier when it is a SEQUENCE.
template <class T, T* (*Decode)(T**, const unsigned char**, long), void (*Free)(T*)>
TOwned<T, Free> Sequence_Parameter(const X509_ALGOR* algorithm)
{
    const ASN1_OBJECT* oid = nullptr;
    int type = 0;
    const void* value = nullptr;
    X509_ALGOR_get0(&oid, &type, &value, algorithm);
    if (type != V_ASN1_SEQUENCE || !value)
        return nullptr;
    const auto* sequence = static_cast<const ASN1_STRING*>(value);
    const unsigned char* at = ASN1_STRING_get0_data(sequence);
    return TOwned<T, Free>(Decode(nullptr, &at, ASN1_STRING_length(sequence)));
}

int Algorithm_Nid(const X509_ALGOR* algorithm)
{
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    return oid ? OBJ_obj2nid(oid) : NID_undef;
}

struct TNumber {
    bool Negative = false;
    quint64 Value = 0; // Key_Derivation_Beyond when it does not fit
};

std::optional<TNumber> Number(const ASN1_INTEGER* integer)
{
    if (!integer)
        return std::nullopt;
    TNumber number;
    if (ASN1_STRING_type(integer) == V_ASN1_NEG_INTEGER) {
        number.Negative = true;
        return number;
    }
    uint64_t value = 0;
    number.Value = ASN1_INTEGER_get_uint64(&value, integer) == 1 ? quint64(value) : Key_Derivation_Beyond;
    return number;
}

TKey_Derivation Counted(TKey_Derivation_Kind kind, const ASN1_INTEGER* iterations)
{
    const std::optional<TNumber> count = Number(iterations);
    if (!count)
        return {};
    TKey_Derivation derivation;
    derivation.Kind = kind;
    derivation.Count_Below_One = count->Negative || count->Value == 0;
    derivation.Iterations = count->Negative ? 0 : count->Value;
    return derivation;
}

TKey_Derivation Pbes2(const X509_ALGOR* algorithm)
{
    const auto params = Sequence_Parameter<PBE2PARAM, d2i_PBE2PARAM, PBE2PARAM_free>(algorithm);
    if (!params || !params->keyfunc)
        return {};
    switch (Algorithm_Nid(params->keyfunc)) {
    case NID_id_pbkdf2: {
        const auto kdf = Sequence_Parameter<PBKDF2PARAM, d2i_PBKDF2PARAM, PBKDF2PARAM_free>(params->keyfunc);
        return kdf ? Counted(TKey_Derivation_Kind::Pbkdf2, kdf->iter) : TKey_Derivation{};
    }
    case NID_id_scrypt: {
        const auto kdf =
            Sequence_Parameter<SCRYPT_PARAMS, d2i_SCRYPT_PARAMS, SCRYPT_PARAMS_free>(params->keyfunc);
        if (!kdf)
            return {};
        const std::optional<TNumber> n = Number(kdf->costParameter);
        const std::optional<TNumber> r = Number(kdf->blockSize);
        const std::optional<TNumber> p = Number(kdf->parallelizationParameter);
        // OpenSSL reads these as unsigned 64-bit numbers and refuses a negative one.
        if (!n || !r || !p || n->Negative || r->Negative || p->Negative)
            return {};
        TKey_Derivation derivation;
        derivation.Kind = TKey_Derivation_Kind::Scrypt;
        derivation.N = n->Value;
        derivation.R = r->Value;
        derivation.P = p->Value;
        return derivation;
    }
    default:
        return {};
    }
}

// The PKCS#5 v1.5 and PKCS#12 ids OpenSSL derives with, each with a salt and a count.
bool Counted_Pbe(int nid)
{
    switch (nid) {
    case NID_pbeWithMD2AndDES_CBC:
    case NID_pbeWithMD5AndDES_CBC:
    case NID_pbeWithMD2AndRC2_CBC:
    case NID_pbeWithMD5AndRC2_CBC:
    case NID_pbeWithSHA1AndDES_CBC:
    case NID_pbeWithSHA1AndRC2_CBC:
    case NID_pbe_WithSHA1And128BitRC4:
    case NID_pbe_WithSHA1And40BitRC4:
    case NID_pbe_WithSHA1And3_Key_TripleDES_CBC:
    case NID_pbe_WithSHA1And2_Key_TripleDES_CBC:
    case NID_pbe_WithSHA1And128BitRC2_CBC:
    case NID_pbe_WithSHA1And40BitRC2_CBC:
        return true;
    default:
        return false;
    }
}

quint64 Times(quint64 a, quint64 b)
{
    quint64 product = 0;
    return __builtin_mul_overflow(a, b, &product) ? Key_Derivation_Beyond : product;
}

} // namespace

quint64 TKey_Derivation::Scrypt_Work() const
{
    return Times(Times(Times(128, N), R), P);
}

bool TKey_Derivation::Refused() const
{
    switch (Kind) {
    case TKey_Derivation_Kind::Pbe:
    case TKey_Derivation_Kind::Pbkdf2:
        return Count_Below_One || Iterations > Key_Rounds_Limit;
    case TKey_Derivation_Kind::Scrypt:
        return Scrypt_Work() > Scrypt_Work_Limit;
    case TKey_Derivation_Kind::Unknown:
    case TKey_Derivation_Kind::Legacy_Pem:
        break;
    }
    return false;
}

TKey_Derivation Read_Key_Derivation(const QByteArray& der)
{
    // What a decoder refuses is queued on this thread; none of it may reach the next caller.
    struct TClear {
        ~TClear() { ERR_clear_error(); }
    } const clear;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(der.constData());
    const TOwned<X509_SIG, X509_SIG_free> sig(
        d2i_X509_SIG(nullptr, &at, der.size() > LONG_MAX ? LONG_MAX : long(der.size())));
    if (!sig)
        return {};
    const X509_ALGOR* algorithm = nullptr;
    X509_SIG_get0(sig.get(), &algorithm, nullptr);
    if (!algorithm)
        return {};
    const int nid = Algorithm_Nid(algorithm);
    if (nid == NID_pbes2)
        return Pbes2(algorithm);
    if (Counted_Pbe(nid)) {
        const auto params = Sequence_Parameter<PBEPARAM, d2i_PBEPARAM, PBEPARAM_free>(algorithm);
        return params ? Counted(TKey_Derivation_Kind::Pbe, params->iter) : TKey_Derivation{};
    }
    return {};
}

QString Key_Derivation_Number(quint64 value)
{
    return value == Key_Derivation_Beyond ? QStringLiteral("≥ %1").arg(value) : QString::number(value);
}
