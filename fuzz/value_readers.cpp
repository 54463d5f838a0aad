// The small readers of typed values: integers, decimal numbers, dotted addresses.
#include "common/int_reader.h"
#include "common/value_helpers.h"

#include <QString>
#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto value = Read_Integer(text)) {
        // A number read back from its own decimal form is the same number.
        if (Read_Integer(QString::number(*value)) != value)
            __builtin_trap();
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const QChar separator : {QChar(u','), QChar(u'.')}) {
        const TFloat_Result f = Text_To_Float(text, separator);
        if (!f.Ok && f.Value != 1.0f)
            __builtin_trap();
        // The short-decimal reading gives what the general one gives, bit for bit.
        if (const std::optional<TFloat_Result> quick = Short_Decimal_To_Float(bytes, separator)) {
            const TFloat_Result general = Text_To_Float(bytes, separator);
            if (!quick->Ok || !general.Ok
                || std::bit_cast<uint32_t>(quick->Value) != std::bit_cast<uint32_t>(general.Value))
                __builtin_trap();
        }
    }
    const TIP_Split ip = Split_IP_Address(text);
    if (ip.Ok) {
        for (const QString& octet : ip.Octets) {
            const auto v = Read_Integer(octet);
            if (!v || *v < 0 || *v > 255)
                __builtin_trap();
        }
    }
    return 0;
}
