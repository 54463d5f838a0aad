#include "lang/lang_strings.h"

#include "lang/default_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>

namespace {

const QString Filler = QStringLiteral(" ");
const QString Empty_Text;

// Windows-1252 code points of the bytes 0x80..0x9F; the five bytes the code page
// leaves undefined map to the C1 control of the same value.
constexpr std::array<char16_t, 32> Cp1252_High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString Decode_Cp1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(QChar(b >= 0x80 && b <= 0x9F ? Cp1252_High[b - 0x80] : char16_t(b)));
    }
    return text;
}

} // namespace

QString Decode_Language_File(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        auto decode = QStringDecoder(QStringDecoder::Utf16LE);
        return decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        auto decode = QStringDecoder(QStringDecoder::Utf16BE);
        return decode(bytes.mid(2));
    }
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return Decode_Cp1252(bytes);
}

namespace {

// Trims blanks and control characters at both ends, as the file format asks.
QStringView Trim_View(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 0x20)
        --end;
    return s.sliced(begin, end - begin);
}

// The line rules, on views so that a whole file is read without copying its lines.
bool Parse_Line(QStringView raw_line, int& index, QStringView& text)
{
    const QStringView line = Trim_View(raw_line);
    if (!line.startsWith(u"STR"))
        return false;
    const qsizetype equal = line.indexOf(u'=');
    if (equal < 0)
        return false;
    // The index stands between "STR" and the character just before "=" (the blank of
    // "STR15 = text"), so that character is never part of the number.
    const qsizetype index_length = equal - 1 - 3;
    if (index_length <= 0)
        return false;
    bool ok = false;
    const int value = Trim_View(line.sliced(3, index_length)).toInt(&ok, 10);
    if (!ok || value < 0 || value >= TLang_Strings::Count)
        return false;
    QStringView t = Trim_View(line.sliced(equal + 1));
    if (t.isEmpty())
        return false;
    const qsizetype comment = t.indexOf(u"/#/");
    if (comment >= 0) {
        t = Trim_View(t.first(comment));
        if (t.isEmpty())
            return false;
    }
    if (t.startsWith(u'\u00B6'))
        t = t.sliced(1);
    const qsizetype mark = t.indexOf(u'\u00B6');
    if (mark >= 0)
        t = t.first(mark);
    index = value;
    text = t;
    return true;
}

} // namespace

bool Parse_Language_Line(const QString& raw_line, int& index, QString& text)
{
    QStringView view;
    if (!Parse_Line(raw_line, index, view))
        return false;
    text = view.toString();
    return true;
}

TLang_Strings::TLang_Strings()
{
    Reset_To_Defaults();
}

const QString& TLang_Strings::operator[](int index) const
{
    if (index < 0 || index >= Texts.size())
        return Empty_Text;
    return Texts[index];
}

void TLang_Strings::Reset_To_Defaults()
{
    Texts = QStringList(Count, Filler);
    for (int k = 0; k < Default_Texts_Count; ++k)
        Texts[Default_Texts[k].Index] = QString::fromUtf16(Default_Texts[k].Text);
}

void TLang_Strings::Set(int index, const QString& text)
{
    if (index >= 0 && index < Texts.size())
        Texts[index] = text;
}

void TLang_Strings::Apply_Language_Text(const QString& content)
{
    int index = 0;
    QStringView text;
    qsizetype start = 0;
    const qsizetype n = content.size();
    // Lines end with CR LF, LF or CR.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && content[end] != u'\n' && content[end] != u'\r')
            ++end;
        if (Parse_Line(QStringView(content).sliced(start, end - start), index, text))
            Texts[index] = text.toString();
        if (end < n && content[end] == u'\r' && end + 1 < n && content[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
}

bool TLang_Strings::Apply_Language_File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    Apply_Language_Text(Decode_Language_File(bytes));
    return true;
}

void TLang_Strings::Load_Texts(const QString& language_dir, QString& language)
{
    Reset_To_Defaults();
    const QString path = language_dir + u'/' + language + QStringLiteral(".lng");
    if (QFileInfo(path).isFile()) {
        Apply_Language_File(path);
        return;
    }
    language = QStringLiteral("English");
    const QString english = language_dir + QStringLiteral("/English.lng");
    if (QFileInfo(english).isFile())
        Apply_Language_File(english);
}

QByteArray Default_Language_File()
{
    QString out;
    out += QStringLiteral("Tessara interface texts: English (the built-in texts).\r\n"
                          "Each line STR<index> = <text> replaces one text; other lines are ignored.\r\n"
                          "/#/ starts a comment; a text whose blanks at the ends matter is framed with \u00B6.\r\n"
                          "\r\n");
    for (int k = 0; k < Default_Texts_Count; ++k) {
        QString text = QString::fromUtf16(Default_Texts[k].Text);
        if (Trim_View(text).size() != text.size() || text.isEmpty())
            text = u'\u00B6' + text + u'\u00B6';
        out += QStringLiteral("STR%1 = %2\r\n").arg(Default_Texts[k].Index).arg(text);
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}
