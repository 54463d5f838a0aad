/*
 * Reads the text in one pass from left to right: blanks, sign, base prefix, then digits gathered
 * into a magnitude that gets its sign last. The digit helper returns -1 for a character outside
 * the chosen base, which ends the reading without a number.
 */
#include "common/int_reader.h"

namespace {

int Digit_Value(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (base == 16 && u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (base == 16 && u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    return v;
}

} // namespace

std::optional<int32_t> Read_Integer(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Text that stops before its first digit, such as "-", "$" or "0x", would otherwise come out
    // as 0.
    if (i >= n)
        return std::nullopt;
    // Accumulate the magnitude in 64 bits; anything beyond 2^31 is out of range anyway.
    int64_t magnitude = 0;
    for (; i < n; ++i) {
        const int d = Digit_Value(text[i], base);
        if (d < 0)
            return std::nullopt;
        magnitude = magnitude * base + d;
        // Checked after each digit, so long input cannot overflow the 64 bits. 2147483648 passes
        // here because "-2147483648" needs it; without the minus the range check below rejects it.
        if (magnitude > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return int32_t(value);
}

int32_t Read_Integer_Or(const QString& text, int32_t default_value)
{
    return Read_Integer(text).value_or(default_value);
}
