#include "common/value_helpers.h"

#include "common/int_reader.h"

#include <QLocale>
#include <charconv>
#include <cmath>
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

TFloat_Result Text_To_Float(const QString& text, QChar separator)
{
    QString t = text;
    if (separator == u'.')
        t.replace(u',', u'.');
    else
        t.replace(u'.', u',');

    // Number format: blanks, an optional sign, digits with at most one decimal mark,
    // an optional exponent, blanks. Parsed without the C locale, which Qt switches to
    // the user's.
    std::string ascii;
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n && t[i].unicode() <= 0x20)
        ++i;
    qsizetype end = n;
    while (end > i && t[end - 1].unicode() <= 0x20)
        --end;
    bool digits = false;
    bool mark = false;
    bool exponent = false;
    for (qsizetype k = i; k < end; ++k) {
        const QChar c = t[k];
        if (c >= u'0' && c <= u'9') {
            ascii += char(c.unicode());
            digits = true;
        } else if (c == separator && !mark && !exponent) {
            ascii += '.';
            mark = true;
        } else if (c == u'+' && k == i) {
            // from_chars takes no plus sign in front of the number.
        } else if ((c == u'+' || c == u'-') && (k == i || (exponent && (ascii.back() == 'e')))) {
            ascii += char(c.unicode());
        } else if ((c == u'e' || c == u'E') && digits && !exponent) {
            ascii += 'e';
            exponent = true;
        } else {
            return {};
        }
    }
    if (!digits || ascii.back() == 'e' || ascii.back() == '+' || ascii.back() == '-')
        return {};
    double value = 0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || ptr != ascii.data() + ascii.size())
        return {};
    if (!std::isfinite(float(value)))
        return {};
    return {true, float(value)};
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
