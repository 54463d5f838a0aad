#include "common/value_helpers.h"

#include "common/int_reader.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

QString Trim_Blanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

QChar Get_Decimal_Separator()
{
    const QString separator = QLocale().decimalPoint();
    if (separator == QStringLiteral(".") || separator == QStringLiteral(","))
        return separator.at(0);
    return u',';
}

namespace {

// The reading of Text_To_Float on any sequence of code units (UTF-16, or bytes taken as
// Latin-1), without copying the text: each "," or "." counts as the separator it would
// have been turned into.
template <typename Unit> TFloat_Result Float_From_Units(const Unit* t, std::size_t n, QChar separator)
{
    const char16_t mark_unit = separator.unicode();
    const auto unit = [&](std::size_t k) -> char16_t {
        const char16_t c = char16_t(t[k]);
        if (mark_unit == u'.' && c == u',')
            return u'.';
        if (mark_unit != u'.' && c == u'.')
            return u',';
        return c;
    };

    // Number format: blanks, an optional sign, digits with at most one decimal mark,
    // an optional exponent, blanks. Parsed without the C locale, which Qt switches to
    // the user's.
    // Blanks are every character up to U+0020, as everywhere the forms trim.
    std::size_t i = 0;
    while (i < n && unit(i) <= u' ')
        ++i;
    std::size_t end = n;
    while (end > i && unit(end - 1) <= u' ')
        --end;
    // Short numbers, the usual case, are gathered without allocating.
    char small[64];
    std::string large;
    char* ascii = small;
    if (end - i > sizeof small) {
        large.resize(end - i);
        ascii = large.data();
    }
    std::size_t size = 0;
    bool digits = false;
    bool mark = false;
    bool exponent = false;
    for (std::size_t k = i; k < end; ++k) {
        const char16_t c = unit(k);
        if (c >= u'0' && c <= u'9') {
            ascii[size++] = char(c);
            digits = true;
        } else if (c == mark_unit && !mark && !exponent) {
            ascii[size++] = '.';
            mark = true;
        } else if (c == u'+' && k == i) {
            // from_chars takes no plus sign in front of the number.
        } else if ((c == u'+' || c == u'-') && (k == i || (exponent && ascii[size - 1] == 'e'))) {
            ascii[size++] = char(c);
        } else if ((c == u'e' || c == u'E') && digits && !exponent) {
            ascii[size++] = 'e';
            exponent = true;
        } else {
            return {};
        }
    }
    if (!digits || ascii[size - 1] == 'e' || ascii[size - 1] == '+' || ascii[size - 1] == '-')
        return {};
    double value = 0;
    const auto [ptr, ec] = std::from_chars(ascii, ascii + size, value);
    if (ec != std::errc() || ptr != ascii + size)
        return {};
    if (!std::isfinite(float(value)))
        return {};
    return {true, float(value)};
}

} // namespace

TFloat_Result Text_To_Float(const QString& text, QChar separator)
{
    return Float_From_Units(text.utf16(), std::size_t(text.size()), separator);
}

TFloat_Result Text_To_Float(std::string_view text, QChar separator)
{
    return Float_From_Units(reinterpret_cast<const unsigned char*>(text.data()), text.size(), separator);
}

std::optional<TFloat_Result> Short_Decimal_To_Float(std::string_view text, QChar separator)
{
    // With either separator both '.' and ',' are the decimal mark.
    if (separator != u'.' && separator != u',')
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end && *p <= ' ')
        ++p;
    while (end > p && end[-1] <= ' ')
        --end;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Up to 15 digits the digits are a double exactly, and so is the power of ten that
    // divides them: the one rounding of the division is the correctly rounded value that
    // the general conversion gives too.
    static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t digits_value = 0;
    int digits = 0;
    int fraction = -1; // digits after the mark, -1 before a mark
    for (; p < end; ++p) {
        const unsigned c = *p;
        if (c - '0' < 10) {
            if (++digits > 15)
                return std::nullopt;
            digits_value = digits_value * 10 + (c - '0');
            if (fraction >= 0)
                ++fraction;
        } else if ((c == '.' || c == ',') && fraction < 0) {
            fraction = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    double value = double(digits_value);
    if (fraction > 0)
        value /= powers_of_ten[fraction];
    return TFloat_Result{true, float(negative ? -value : value)};
}

TIP_Split Split_IP_Address(const QString& text)
{
    TIP_Split result;
    const QString t = Trim_Blanks(text);
    qsizetype start = 0;
    for (int k = 0; k < 3; ++k) {
        const qsizetype dot = t.indexOf(u'.', start);
        if (dot < 0)
            return {};
        result.Octets[k] = Trim_Blanks(t.mid(start, dot - start));
        start = dot + 1;
    }
    result.Octets[3] = Trim_Blanks(t.mid(start));
    for (const QString& octet : result.Octets) {
        const auto value = Read_Integer(octet);
        if (!value || *value < 0 || *value > 255)
            return {};
    }
    result.Ok = true;
    return result;
}
