// The version service's answer comes over the network: any bytes.
#include "session/version_check.h"

#include <QString>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool newer = Is_Newer_Version(answer);
    const int version = Conv_Version(QString::fromUtf8(answer));
    if (version < -1 || version > 9999)
        __builtin_trap();
    if (version >= 0) {
        // A version number reads back from its own text.
        const QString text =
            QStringLiteral("VER. %1.%2").arg(version / 1000).arg(version % 1000, 3, 10, QLatin1Char('0'));
        if (Conv_Version(text) != version)
            __builtin_trap();
    }
    // A bare version text (no blank in it) is newer exactly when its number is above
    // this build's 1.000.
    if (!answer.contains(' ') && newer != (version > 1000))
        __builtin_trap();
    return 0;
}
