// Both programs need OpenSSL only once a key or certificate text is inspected, which most
// runs never do; loading and relocating libcrypto at every start cost more than any other
// library they do not use. So the programs link these definitions in place of libcrypto:
// each forwards to the system's libcrypto, which is loaded (by its soname, from the
// system's library path, as the dynamic loader would) at the first call. The tests other
// than test_common link libcrypto itself.
//
// These are exactly the functions tls_inspection.cpp and tls_key_derivation.cpp call; a
// call of another one makes the programs' link fail, never a wrong call.
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/opensslv.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/safestack.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

constexpr char Library_Name[] = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);

std::atomic<bool> Loaded{false};

// A program without its libcrypto cannot go on, as when the loader misses it at start.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, Library_Name,
                 what ? what : "cannot be loaded");
    std::abort();
}

void* Library()
{
    static void* const handle = [] {
        void* h = dlopen(Library_Name, RTLD_NOW | RTLD_LOCAL);
        if (!h)
            Fail(dlerror());
        Loaded.store(true);
        return h;
    }();
    return handle;
}

void* Symbol(const char* name)
{
    void* symbol = dlsym(Library(), name);
    if (!symbol)
        Fail(dlerror());
    return symbol;
}

} // namespace

// Each function looks its real one up once, at its first call.
#define TESSARA_ON_DEMAND(ret, name, params, args)                                                           \
    ret name params                                                                                          \
    {                                                                                                        \
        static const auto real = reinterpret_cast<decltype(&name)>(Symbol(#name));                           \
        return real args;                                                                                    \
    }

extern "C" {

// While no one in the process has loaded libcrypto, no thread has an error queue: there
// is nothing to clear, and no reason to load the library for it.
void ERR_clear_error(void)
{
    if (!Loaded.load()) {
        void* present = dlopen(Library_Name, RTLD_NOW | RTLD_NOLOAD);
        if (!present)
            return;
        dlclose(present);
    }
    static const auto real = reinterpret_cast<decltype(&ERR_clear_error)>(Symbol("ERR_clear_error"));
    real();
}

TESSARA_ON_DEMAND(int, ASN1_INTEGER_get_uint64, (uint64_t * pr, const ASN1_INTEGER* a), (pr, a))
TESSARA_ON_DEMAND(const unsigned char*, ASN1_STRING_get0_data, (const ASN1_STRING* x), (x))
TESSARA_ON_DEMAND(int, ASN1_STRING_length, (const ASN1_STRING* x), (x))
TESSARA_ON_DEMAND(int, ASN1_STRING_type, (const ASN1_STRING* x), (x))
TESSARA_ON_DEMAND(int, ASN1_TIME_to_tm, (const ASN1_TIME* s, struct tm* tm), (s, tm))
TESSARA_ON_DEMAND(long, BIO_ctrl, (BIO * bp, int cmd, long larg, void* parg), (bp, cmd, larg, parg))
TESSARA_ON_DEMAND(int, BIO_free, (BIO * a), (a))
TESSARA_ON_DEMAND(BIO*, BIO_new, (const BIO_METHOD* type), (type))
TESSARA_ON_DEMAND(BIO*, BIO_new_mem_buf, (const void* buf, int len), (buf, len))
TESSARA_ON_DEMAND(const BIO_METHOD*, BIO_s_mem, (void), ())
TESSARA_ON_DEMAND(const BIO_METHOD*, BIO_s_secmem, (void), ())
TESSARA_ON_DEMAND(void, CRYPTO_clear_free, (void* ptr, size_t num, const char* file, int line),
                  (ptr, num, file, line))
TESSARA_ON_DEMAND(void, CRYPTO_free, (void* ptr, const char* file, int line), (ptr, file, line))
TESSARA_ON_DEMAND(const char*, EC_curve_nid2nist, (int nid), (nid))
TESSARA_ON_DEMAND(int, EVP_PKEY_eq, (const EVP_PKEY* a, const EVP_PKEY* b), (a, b))
TESSARA_ON_DEMAND(void, EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))
TESSARA_ON_DEMAND(const char*, EVP_PKEY_get0_type_name, (const EVP_PKEY* key), (key))
TESSARA_ON_DEMAND(int, EVP_PKEY_get_bits, (const EVP_PKEY* pkey), (pkey))
TESSARA_ON_DEMAND(int, EVP_PKEY_get_group_name,
                  (const EVP_PKEY* pkey, char* name, size_t name_sz, size_t* gname_len),
                  (pkey, name, name_sz, gname_len))
TESSARA_ON_DEMAND(int, EVP_PKEY_is_a, (const EVP_PKEY* pkey, const char* name), (pkey, name))
TESSARA_ON_DEMAND(const EVP_MD*, EVP_sha256, (void), ())
TESSARA_ON_DEMAND(int, OBJ_find_sigid_algs, (int signid, int* pdig_nid, int* ppkey_nid),
                  (signid, pdig_nid, ppkey_nid))
TESSARA_ON_DEMAND(int, OBJ_ln2nid, (const char* s), (s))
TESSARA_ON_DEMAND(int, OBJ_obj2nid, (const ASN1_OBJECT* o), (o))
TESSARA_ON_DEMAND(int, OBJ_obj2txt, (char* buf, int buf_len, const ASN1_OBJECT* a, int no_name),
                  (buf, buf_len, a, no_name))
TESSARA_ON_DEMAND(const char*, OBJ_nid2ln, (int n), (n))
TESSARA_ON_DEMAND(int, OBJ_sn2nid, (const char* s), (s))
TESSARA_ON_DEMAND(void, OPENSSL_cleanse, (void* ptr, size_t len), (ptr, len))
TESSARA_ON_DEMAND(void, OSSL_DECODER_CTX_free, (OSSL_DECODER_CTX * ctx), (ctx))
TESSARA_ON_DEMAND(OSSL_DECODER_CTX*, OSSL_DECODER_CTX_new_for_pkey,
                  (EVP_PKEY * *pkey, const char* input_type, const char* input_struct, const char* keytype,
                   int selection, OSSL_LIB_CTX* libctx, const char* propquery),
                  (pkey, input_type, input_struct, keytype, selection, libctx, propquery))
TESSARA_ON_DEMAND(int, OSSL_DECODER_CTX_set_pem_password_cb,
                  (OSSL_DECODER_CTX * ctx, pem_password_cb* cb, void* cbarg), (ctx, cb, cbarg))
TESSARA_ON_DEMAND(int, OSSL_DECODER_from_bio, (OSSL_DECODER_CTX * ctx, BIO* in), (ctx, in))
TESSARA_ON_DEMAND(void, OPENSSL_sk_free, (OPENSSL_STACK * st), (st))
TESSARA_ON_DEMAND(OPENSSL_STACK*, OPENSSL_sk_new_null, (void), ())
TESSARA_ON_DEMAND(int, OPENSSL_sk_push, (OPENSSL_STACK * st, const void* data), (st, data))
TESSARA_ON_DEMAND(void, PBE2PARAM_free, (PBE2PARAM * a), (a))
TESSARA_ON_DEMAND(void, PBEPARAM_free, (PBEPARAM * a), (a))
TESSARA_ON_DEMAND(void, PBKDF2PARAM_free, (PBKDF2PARAM * a), (a))
TESSARA_ON_DEMAND(int, PEM_do_header,
                  (EVP_CIPHER_INFO * cipher, unsigned char* data, long* len, pem_password_cb* callback,
                   void* u),
                  (cipher, data, len, callback, u))
TESSARA_ON_DEMAND(int, PEM_get_EVP_CIPHER_INFO, (char* header, EVP_CIPHER_INFO* cipher), (header, cipher))
TESSARA_ON_DEMAND(void, PKCS8_PRIV_KEY_INFO_free, (PKCS8_PRIV_KEY_INFO * a), (a))
TESSARA_ON_DEMAND(PKCS8_PRIV_KEY_INFO*, PKCS8_decrypt, (const X509_SIG* p8, const char* pass, int passlen),
                  (p8, pass, passlen))
TESSARA_ON_DEMAND(int, PKCS8_pkey_get0,
                  (const ASN1_OBJECT** ppkalg, const unsigned char** pk, int* ppklen, const X509_ALGOR** pa,
                   const PKCS8_PRIV_KEY_INFO* p8),
                  (ppkalg, pk, ppklen, pa, p8))
TESSARA_ON_DEMAND(int, PEM_read_bio, (BIO * bp, char** name, char** header, unsigned char** data, long* len),
                  (bp, name, header, data, len))
TESSARA_ON_DEMAND(EVP_PKEY*, PEM_read_bio_PrivateKey, (BIO * out, EVP_PKEY** x, pem_password_cb* cb, void* u),
                  (out, x, cb, u))
TESSARA_ON_DEMAND(X509*, PEM_read_bio_X509, (BIO * out, X509** x, pem_password_cb* cb, void* u),
                  (out, x, cb, u))
TESSARA_ON_DEMAND(int, PEM_write_bio,
                  (BIO * bp, const char* name, const char* hdr, const unsigned char* data, long len),
                  (bp, name, hdr, data, len))
TESSARA_ON_DEMAND(void, SCRYPT_PARAMS_free, (SCRYPT_PARAMS * a), (a))
TESSARA_ON_DEMAND(void, X509_ALGOR_get0,
                  (const ASN1_OBJECT** paobj, int* pptype, const void** ppval, const X509_ALGOR* algor),
                  (paobj, pptype, ppval, algor))
TESSARA_ON_DEMAND(int, X509_NAME_print_ex, (BIO * out, const X509_NAME* nm, int indent, unsigned long flags),
                  (out, nm, indent, flags))
TESSARA_ON_DEMAND(void, X509_SIG_free, (X509_SIG * a), (a))
TESSARA_ON_DEMAND(void, X509_SIG_get0,
                  (const X509_SIG* sig, const X509_ALGOR** palg, const ASN1_OCTET_STRING** pdigest),
                  (sig, palg, pdigest))
TESSARA_ON_DEMAND(void, X509_STORE_CTX_free, (X509_STORE_CTX * ctx), (ctx))
TESSARA_ON_DEMAND(X509_VERIFY_PARAM*, X509_STORE_CTX_get0_param, (const X509_STORE_CTX* ctx), (ctx))
TESSARA_ON_DEMAND(int, X509_STORE_CTX_get_error, (const X509_STORE_CTX* ctx), (ctx))
TESSARA_ON_DEMAND(int, X509_STORE_CTX_init,
                  (X509_STORE_CTX * ctx, X509_STORE* trust_store, X509* target, STACK_OF(X509) * untrusted),
                  (ctx, trust_store, target, untrusted))
TESSARA_ON_DEMAND(X509_STORE_CTX*, X509_STORE_CTX_new, (void), ())
TESSARA_ON_DEMAND(int, X509_STORE_add_cert, (X509_STORE * xs, X509* x), (xs, x))
TESSARA_ON_DEMAND(void, X509_STORE_free, (X509_STORE * xs), (xs))
TESSARA_ON_DEMAND(X509_STORE*, X509_STORE_new, (void), ())
TESSARA_ON_DEMAND(int, X509_VERIFY_PARAM_set_flags, (X509_VERIFY_PARAM * param, unsigned long flags),
                  (param, flags))
TESSARA_ON_DEMAND(int, X509_digest,
                  (const X509* data, const EVP_MD* type, unsigned char* md, unsigned int* len),
                  (data, type, md, len))
TESSARA_ON_DEMAND(void, X509_free, (X509 * a), (a))
TESSARA_ON_DEMAND(const ASN1_TIME*, X509_get0_notAfter, (const X509* x), (x))
TESSARA_ON_DEMAND(const ASN1_TIME*, X509_get0_notBefore, (const X509* x), (x))
TESSARA_ON_DEMAND(EVP_PKEY*, X509_get0_pubkey, (const X509* x), (x))
TESSARA_ON_DEMAND(X509_NAME*, X509_get_issuer_name, (const X509* a), (a))
TESSARA_ON_DEMAND(int, X509_get_signature_nid, (const X509* x), (x))
TESSARA_ON_DEMAND(X509_NAME*, X509_get_subject_name, (const X509* a), (a))
TESSARA_ON_DEMAND(int, X509_verify_cert, (X509_STORE_CTX * ctx), (ctx))
TESSARA_ON_DEMAND(const char*, X509_verify_cert_error_string, (long n), (n))
TESSARA_ON_DEMAND(PBE2PARAM*, d2i_PBE2PARAM, (PBE2PARAM * *a, const unsigned char** in, long len),
                  (a, in, len))
TESSARA_ON_DEMAND(PBEPARAM*, d2i_PBEPARAM, (PBEPARAM * *a, const unsigned char** in, long len), (a, in, len))
TESSARA_ON_DEMAND(PBKDF2PARAM*, d2i_PBKDF2PARAM, (PBKDF2PARAM * *a, const unsigned char** in, long len),
                  (a, in, len))
TESSARA_ON_DEMAND(PKCS8_PRIV_KEY_INFO*, d2i_PKCS8_PRIV_KEY_INFO,
                  (PKCS8_PRIV_KEY_INFO * *a, const unsigned char** in, long len), (a, in, len))
TESSARA_ON_DEMAND(SCRYPT_PARAMS*, d2i_SCRYPT_PARAMS, (SCRYPT_PARAMS * *a, const unsigned char** in, long len),
                  (a, in, len))
TESSARA_ON_DEMAND(X509_SIG*, d2i_X509_SIG, (X509_SIG * *a, const unsigned char** in, long len), (a, in, len))
TESSARA_ON_DEMAND(int, i2d_PKCS8_PRIV_KEY_INFO, (const PKCS8_PRIV_KEY_INFO* a, unsigned char** out), (a, out))
TESSARA_ON_DEMAND(int, i2d_PUBKEY, (const EVP_PKEY* a, unsigned char** pp), (a, pp))

} // extern "C"
