#pragma once

#include "common/int_reader.h"
#include "common/value_helpers.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// How the compiler reads the cells of a variable row. Anything that must show what the
// device gets (the data-array map) reads the cells with these same functions.

// A cell compared the way the table shows it: trimmed and upper-cased. Plain ASCII,
// the usual case, is folded into a small buffer without allocating; anything else (or
// a long text) goes through QString's Unicode rules.
class TCell_Key {
public:
    explicit TCell_Key(const char* value)
    {
        if (!value)
            return;
        Present = true;
        // One pass: leading blanks skipped, the rest folded into the buffer, Size up to
        // the last byte that is no blank. A byte from 0x80, or a byte that is no blank
        // beyond the buffer's room, sends the cell through QString.
        const auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        const char* p = value;
        while (is_space(*p))
            ++p;
        std::size_t stored = 0;
        for (; *p; ++p) {
            const char c = *p;
            if (uint8_t(c) >= 0x80 || (stored == sizeof Folded && !is_space(c))) {
                Unicode = Trim_Blanks(QString::fromUtf8(value)).toUpper();
                Use_Unicode = true;
                return;
            }
            if (stored == sizeof Folded)
                continue;
            Folded[stored++] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            if (!is_space(c))
                Size = stored;
        }
    }

    // keyword in upper case
    template <std::size_t N> bool Is(const char (&keyword)[N]) const { return Is(keyword, N - 1); }
    bool Is(const char* keyword, std::size_t length) const
    {
        if (!Present)
            return false;
        if (Use_Unicode)
            return Unicode == QLatin1String(keyword, qsizetype(length));
        return Size == length && std::memcmp(Folded, keyword, length) == 0;
    }

private:
    bool Present = false;
    bool Use_Unicode = false;
    char Folded[24];
    std::size_t Size = 0;
    QString Unicode;
};

// TCell_Key(value).Is(keyword) out of line, so that Cell_Is below carries no QString.
[[gnu::noinline]] inline bool Cell_Key_Is(const char* value, const char* keyword, std::size_t length)
{
    return TCell_Key(value).Is(keyword, length);
}

// TCell_Key(value).Is(keyword), without building the key for the usual cell: one of
// plain ASCII (printable, tab, line feed, carriage return and the like), compared as it
// is read. Any other byte leaves the answer to TCell_Key.
template <std::size_t N> bool Cell_Is(const char* value, const char (&keyword)[N])
{
    if (!value)
        return false;
    const auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* p = value;
    while (is_space(*p))
        ++p;
    std::size_t i = 0;
    for (; i < N - 1; ++i) {
        const char c = p[i];
        if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != keyword[i])
            break;
    }
    bool equal = i == N - 1;
    for (const char* q = p + i; *q; ++q) {
        const uint8_t c = uint8_t(*q);
        if (c >= 0x80 || (c < 0x20 && !is_space(char(c))))
            return Cell_Key_Is(value, keyword, N - 1);
        if (!is_space(char(c)))
            equal = false;
    }
    return equal;
}

// value (not null) is exactly text, as the table editor writes it. Reads no byte of value
// after the first that differs, so never beyond its terminating zero.
template <std::size_t N, std::size_t... K>
bool Is_Exactly(const char* value, const char (&text)[N], std::index_sequence<K...>)
{
    return ((value[K] == text[K]) && ...);
}

template <std::size_t N> bool Is_Exactly(const char* value, const char (&text)[N])
{
    return Is_Exactly(value, text, std::make_index_sequence<N>());
}

// An integer attribute stored in 32 bits; missing (null) or not a number gives 0. Plain
// digits, the usual case, are read in place (nine digits always fit); every other
// text goes through the program's integer reader.
inline uint32_t Integer_Value(const char* value)
{
    if (!value)
        return 0;
    uint32_t result = 0;
    int digits = 0;
    for (const char* p = value; *p; ++p) {
        if (*p < '0' || *p > '9' || ++digits > 9)
            return uint32_t(Read_Integer_Or(QString::fromUtf8(value), 0));
        result = result * 10 + uint32_t(*p - '0');
    }
    if (digits == 0)
        return 0;
    return result;
}

inline constexpr uint32_t Data_Type_Bit = 2;
inline constexpr uint32_t Data_Type_Int = 4;
inline constexpr uint32_t Data_Type_Float = 6;

// Where a variable lies in the device's data array, as the compiler writes it.
struct TVariable_Place {
    uint32_t Data_Type = Data_Type_Int;
    uint32_t Position = 0;
    uint32_t Start_Bit = 0;
    uint32_t Length = 0; // always 1 for a bit
};

// The cells Type, Length, Position and StartBit (UTF-8, null when the row lacks them).
inline TVariable_Place Read_Variable_Place(const char* type, const char* length, const char* position,
                                           const char* start_bit)
{
    TVariable_Place place;
    // The spellings the table editor writes are known without folding.
    if (type && Is_Exactly(type, "Int"))
        place.Data_Type = Data_Type_Int;
    else if (type && Is_Exactly(type, "Float"))
        place.Data_Type = Data_Type_Float;
    else if (type && Is_Exactly(type, "Digital (Bit)"))
        place.Data_Type = Data_Type_Bit;
    else if (Cell_Is(type, "FLOAT"))
        place.Data_Type = Data_Type_Float;
    else if (Cell_Is(type, "DIGITAL (BIT)"))
        place.Data_Type = Data_Type_Bit;
    else
        place.Data_Type = Data_Type_Int;
    place.Length = place.Data_Type == Data_Type_Bit ? 1 : Integer_Value(length);
    place.Position = Integer_Value(position);
    place.Start_Bit = Integer_Value(start_bit);
    return place;
}
