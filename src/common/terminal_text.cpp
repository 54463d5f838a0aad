#include "common/terminal_text.h"

namespace {

QString Code(char16_t c, bool json)
{
    if (c < 0x100 && !json)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

QString Escaped(QStringView text, bool keep_lines)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!Is_Terminal_Control(u) || (keep_lines && (u == u'\n' || u == u'\t')))
            out += c;
        else
            out += Code(u, keep_lines);
    }
    return out;
}

} // namespace

bool Is_Terminal_Control(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F
           || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString Terminal_Text(QStringView text)
{
    return Escaped(text, false);
}

QString Terminal_Output(QStringView text)
{
    return Escaped(text, true);
}

namespace {

// A character one cannot see in a message: controls, format characters, private and
// unassigned code points, a surrogate half, and every space but U+0020.
bool Invisible(char32_t c)
{
    if (c == U' ')
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString Visible_Value(QStringView value)
{
    constexpr int Shown_Characters = 40;
    QString shown;
    int count = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (++count > Shown_Characters) {
            shown += u'…';
            break;
        }
        char32_t c = value[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < value.size()
            && QChar::isLowSurrogate(value[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(value[i].unicode(), value[i + 1].unicode());
            units = 2;
        }
        if (Invisible(c))
            shown +=
                QStringLiteral("<U+%1>").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        else
            shown += value.mid(i, units);
        i += units - 1;
    }
    return shown;
}
