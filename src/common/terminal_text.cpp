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
