#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <limits>

// How the password of an encrypted private key is turned into the key that unlocks it,
// read from the key's own parameters before anything is derived. The cost of that one
// step is chosen by whoever wrote the key: a count raised in the DER makes OpenSSL work
// for minutes or hours, so the inspection reads the parameters first and leaves a key
// alone whose cost no tool writes.

enum class TKey_Derivation_Kind {
    Unknown,    // no parameters this reader knows: the key is not opened
    Legacy_Pem, // "Proc-Type: 4,ENCRYPTED" with "DEK-Info": one MD5 round
    Pbe,        // PKCS#5 v1.5 and PKCS#12 algorithm ids: an iteration count
    Pbkdf2,     // PBES2 with PBKDF2: an iteration count
    Scrypt,     // PBES2 with scrypt: N, r and p
};

// A count that does not fit in 64 bits is kept as this.
inline constexpr quint64 Key_Derivation_Beyond = std::numeric_limits<quint64>::max();

// OpenSSL writes 2048 rounds, PKCS#12 tools up to about two million (OWASP's advice for
// PBKDF2 with HMAC-SHA1 is 1.3 million). Ten million take OpenSSL two seconds here with
// HMAC-SHA256, up to ten with HMAC-SHA1 for a 256-bit key; 2^31-1 rounds, the most a
// signed 32-bit count holds, take seven minutes and more.
inline constexpr quint64 Key_Rounds_Limit = 10'000'000;
// scrypt mixes 128·N·r bytes p times over: OpenSSL's defaults (N = 16384, r = 8, p = 1)
// mix 16 MiB, in a few hundredths of a second. Sixteen times that is still under a
// second; beyond it the key is left alone.
inline constexpr quint64 Scrypt_Work_Limit = quint64(256) << 20;

struct TKey_Derivation {
    TKey_Derivation_Kind Kind = TKey_Derivation_Kind::Unknown;
    // Pbe and Pbkdf2: the iteration count as written, Key_Derivation_Beyond when larger
    // than 64 bits. Count_Below_One: the count is zero or negative (OpenSSL cuts such a
    // count to 32 bits, which can make a negative one huge); Iterations is then 0.
    quint64 Iterations = 0;
    bool Count_Below_One = false;
    // Scrypt, each Key_Derivation_Beyond when larger than 64 bits.
    quint64 N = 0;
    quint64 R = 0;
    quint64 P = 0;

    // Scrypt: the bytes mixed, 128·N·r·p, Key_Derivation_Beyond when that overflows.
    quint64 Scrypt_Work() const;
    // The cost is one no tool writes: the key must not be opened.
    bool Refused() const;
    // Known parameters of an acceptable cost: the key may be opened with its password.
    bool Derivable() const { return Kind != TKey_Derivation_Kind::Unknown && !Refused(); }
};

// The derivation parameters of a DER EncryptedPrivateKeyInfo (the body of an
// "ENCRYPTED PRIVATE KEY" block), decoded with OpenSSL's own ASN.1 readers; nothing is
// derived. Unknown when the bytes are no such structure or name an algorithm this reader
// does not know. Also what the fuzzing harness drives.
TKey_Derivation Read_Key_Derivation(const QByteArray& der);

// A count as the texts show it: "268435456", "≥ 18446744073709551615" when beyond.
QString Key_Derivation_Number(quint64 value);
