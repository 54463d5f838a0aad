// How many times the inspection turns a key password into its key: an encrypted PKCS#8 key
// with 2^18 PBKDF2 rounds inspected with the right and with a wrong password, against one
// derivation of the same rounds alone. Each inspection should cost one derivation and
// little more ("derivations" is the ratio); OpenSSL's own reader derives twice for a
// wrong password. The same key with its count raised to 2^28 is refused unopened.
#include "params/tls_inspection.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace {

constexpr int Rounds = 1 << 18;
const char Password[] = "Bay-1 key pass";

// PBES2 with PBKDF2-HMAC-SHA256 and AES-256-CBC, as OpenSSL writes it, but with Rounds.
QString Key_Text(int rounds)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
    X509_ALGOR* pbe = PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), rounds, nullptr, 0, nullptr, NID_hmacWithSHA256);
    X509_SIG* sig = PKCS8_set0_pbe(Password, int(strlen(Password)), info, pbe);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8(bio, sig);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    const QString text = QString::fromLatin1(data, qsizetype(length));
    BIO_free(bio);
    X509_SIG_free(sig);
    PKCS8_PRIV_KEY_INFO_free(info);
    EVP_PKEY_free(key);
    return text;
}

double Derivation_Seconds()
{
    static const double seconds = [] {
        unsigned char out[32];
        const auto start = std::chrono::steady_clock::now();
        PKCS5_PBKDF2_HMAC(Password, int(strlen(Password)), reinterpret_cast<const unsigned char*>("saltsalt"),
                          8, Rounds, EVP_sha256(), 32, out);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }();
    return seconds;
}

void Inspect(benchmark::State& state, const QString& text, const char* password)
{
    const QString pass = QString::fromLatin1(password);
    const double derivation = Derivation_Seconds();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const TTLS_Item item = Inspect_Key_Text(text, pass);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(item.Key);
    }
    state.counters["derivations"] = total / double(state.iterations()) / derivation;
}

void BM_Key_Right_Password(benchmark::State& state)
{
    static const QString text = Key_Text(Rounds);
    Inspect(state, text, Password);
}
BENCHMARK(BM_Key_Right_Password)->Unit(benchmark::kMillisecond);

void BM_Key_Wrong_Password(benchmark::State& state)
{
    static const QString text = Key_Text(Rounds);
    Inspect(state, text, "not the password");
}
BENCHMARK(BM_Key_Wrong_Password)->Unit(benchmark::kMillisecond);

void BM_One_Derivation(benchmark::State& state)
{
    unsigned char out[32];
    for (auto _ : state)
        PKCS5_PBKDF2_HMAC(Password, int(strlen(Password)), reinterpret_cast<const unsigned char*>("saltsalt"),
                          8, Rounds, EVP_sha256(), 32, out);
}
BENCHMARK(BM_One_Derivation)->Unit(benchmark::kMillisecond);

// The count raised in the DER after the key was written: refused before any derivation.
void BM_Key_Raised_To_2_28(benchmark::State& state)
{
    static const QString text = [] {
        const QString written = Key_Text(2048);
        const QByteArray pem = written.toLatin1();
        BIO* in = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        X509_SIG* sig = PEM_read_bio_PKCS8(in, nullptr, nullptr, nullptr);
        BIO_free(in);
        X509_ALGOR* algorithm = nullptr;
        X509_SIG_getm(sig, &algorithm, nullptr);
        auto* pbes2 = static_cast<PBE2PARAM*>(
            ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter));
        auto* kdf = static_cast<PBKDF2PARAM*>(
            ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbes2->keyfunc->parameter));
        ASN1_INTEGER_set_int64(kdf->iter, int64_t(1) << 28);
        ASN1_TYPE_free(pbes2->keyfunc->parameter);
        pbes2->keyfunc->parameter = nullptr;
        ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), kdf, &pbes2->keyfunc->parameter);
        ASN1_TYPE_free(algorithm->parameter);
        algorithm->parameter = nullptr;
        ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), pbes2, &algorithm->parameter);
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PKCS8(out, sig);
        char* data = nullptr;
        const long length = BIO_get_mem_data(out, &data);
        const QString raised = QString::fromLatin1(data, qsizetype(length));
        BIO_free(out);
        PBKDF2PARAM_free(kdf);
        PBE2PARAM_free(pbes2);
        X509_SIG_free(sig);
        return raised;
    }();
    const QString pass = QString::fromLatin1(Password);
    for (auto _ : state) {
        const TTLS_Item item = Inspect_Key_Text(text, pass);
        benchmark::DoNotOptimize(item.Derivation);
    }
}
BENCHMARK(BM_Key_Raised_To_2_28)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
