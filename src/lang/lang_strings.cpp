#include "lang/lang_strings.h"

#include "common/file_access.h"
#include "lang/default_texts.h"

#include <QDir>
#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <string>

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

// Where "/#/" first stands in s, or -1: found from its slashes, which few lines have.
qsizetype Comment_Start(QStringView s)
{
    for (qsizetype slash = s.indexOf(u'/'); slash >= 0 && slash + 2 < s.size(); slash = s.indexOf(u'/', slash + 1)) {
        if (s[slash + 1] == u'#' && s[slash + 2] == u'/')
            return slash;
    }
    return -1;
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
    const qsizetype comment = Comment_Start(t);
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
    if (At_Defaults)
        return;
    Texts = QStringList(Count, Filler);
    // The built-in texts stay where the program holds them; no copy is made of them.
    for (int k = 0; k < Default_Texts_Count; ++k) {
        const char16_t* text = Default_Texts[k].Text;
        Texts[Default_Texts[k].Index] = QString::fromRawData(
            reinterpret_cast<const QChar*>(text), qsizetype(std::char_traits<char16_t>::length(text)));
    }
    At_Defaults = true;
}

void TLang_Strings::Set(int index, const QString& text)
{
    if (index >= 0 && index < Texts.size()) {
        Texts[index] = text;
        At_Defaults = false;
    }
}

void TLang_Strings::Apply_Language_Text(const QString& content)
{
    TLanguage_File_Reader reader;
    reader.Feed_Text(content);
    reader.Finish();
    reader.Apply_To(*this);
}

bool TLang_Strings::Apply_Language_File(const QString& path, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    TInput_File file;
    if (!file.Open(path, File_Limits::Language_File))
        return fail(file.Missing()
                        ? QDir::toNativeSeparators(path) + QStringLiteral(": ") + System_Reason(ENOENT)
                        : file.Error());
    // Pieces of a size that keeps a file with one huge line as cheap as any other.
    constexpr qint64 piece = 64 * 1024;
    TLanguage_File_Reader reader;
    for (;;) {
        while (!reader.Needs_Second_Pass()) {
            const QByteArray bytes = file.Read(piece);
            if (!file.Error().isEmpty())
                return fail(file.Error());
            if (bytes.isEmpty())
                break;
            reader.Feed(bytes);
        }
        if (reader.Finish())
            break;
        if (!file.Rewind())
            return fail(file.Error());
    }
    reader.Apply_To(*this);
    return true;
}

QString TLang_Strings::Load_Texts(const QString& language_dir, QString& language)
{
    Reset_To_Defaults();
    QString path = language_dir + u'/' + language + QStringLiteral(".lng");
    if (Probe_Path(path).State == TPath_State::Missing) {
        language = QStringLiteral("English");
        path = language_dir + QStringLiteral("/English.lng");
        if (Probe_Path(path).State == TPath_State::Missing)
            return {};
    }
    QString error;
    Apply_Language_File(path, &error);
    return error;
}

// TLanguage_File_Reader ----------------------------------------------------------------

TLanguage_File_Reader::TLanguage_File_Reader()
{
    Start_Pass();
}

void TLanguage_File_Reader::Start_Pass()
{
    Encoding = TEncoding::Unknown;
    Not_Utf8 = false;
    Head.clear();
    Carry.clear();
    Line.clear();
    Overlong = false;
    After_CR = false;
    Found = QStringList(TLang_Strings::Count);
    Is_Found.assign(TLang_Strings::Count, false);
}

void TLanguage_File_Reader::Choose_Encoding()
{
    qsizetype mark = 0;
    // UTF-8 is decoded piece by piece without state, so no piece may lose a mark of
    // its own: the file's mark is taken off here.
    const auto utf8_flags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    if (Head.startsWith("\xEF\xBB\xBF")) {
        Encoding = TEncoding::Utf8_Marked;
        Decoder = QStringDecoder(QStringDecoder::Utf8, utf8_flags);
        mark = 3;
    } else if (Head.startsWith("\xFF\xFE")) {
        Encoding = TEncoding::Utf16_LE;
        Decoder = QStringDecoder(QStringDecoder::Utf16LE);
        mark = 2;
    } else if (Head.startsWith("\xFE\xFF")) {
        Encoding = TEncoding::Utf16_BE;
        Decoder = QStringDecoder(QStringDecoder::Utf16BE);
        mark = 2;
    } else if (Second_Pass) {
        Encoding = TEncoding::Windows_1252;
    } else {
        Encoding = TEncoding::Utf8;
        Decoder = QStringDecoder(QStringDecoder::Utf8, utf8_flags);
    }
    const QByteArray rest = Head.mid(mark);
    Head.clear();
    Decode(rest);
}

void TLanguage_File_Reader::Feed(QByteArrayView bytes)
{
    if (Needs_Second_Pass())
        return;
    if (Encoding == TEncoding::Unknown) {
        Head += bytes.toByteArray();
        if (Head.size() >= 3)
            Choose_Encoding();
        return;
    }
    Decode(bytes);
}

void TLanguage_File_Reader::Decode(QByteArrayView bytes)
{
    switch (Encoding) {
    case TEncoding::Unknown:
        break;
    case TEncoding::Utf16_LE:
    case TEncoding::Utf16_BE:
        Feed_Text(QString(Decoder(bytes)));
        break;
    case TEncoding::Windows_1252:
        Feed_Text(Decode_Cp1252(bytes.toByteArray()));
        break;
    case TEncoding::Utf8_Marked:
    case TEncoding::Utf8: {
        // Each piece is decoded up to its last complete sequence and the rest waits for
        // the next piece: a sequence cut in two is never taken for a wrong one. Without
        // a mark, whether the whole file is UTF-8 decides its encoding.
        QByteArray data = Carry + bytes.toByteArray();
        Carry.clear();
        qsizetype lead = data.size();
        for (int back = 0; back < 3 && lead > 0 && (uchar(data[lead - 1]) & 0xC0) == 0x80; ++back)
            --lead;
        if (lead > 0) {
            const uchar b = uchar(data[lead - 1]);
            const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (data.size() - (lead - 1) < length) {
                Carry = data.mid(lead - 1);
                data.truncate(lead - 1);
            }
        }
        const QString text = Decoder(data);
        if (Encoding == TEncoding::Utf8 && Decoder.hasError()) {
            Not_Utf8 = true;
            return;
        }
        Feed_Text(text);
        break;
    }
    }
}

void TLanguage_File_Reader::Feed_Text(QStringView text)
{
    // Lines end with CR LF, LF or CR.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (After_CR) {
            After_CR = false;
            if (text[i] == u'\n') {
                ++i;
                continue;
            }
        }
        qsizetype j = i;
        while (j < n && text[j] != u'\n' && text[j] != u'\r')
            ++j;
        if (!Overlong) {
            if (Line.size() + (j - i) > TLang_Strings::Max_Line_Length) {
                Overlong = true;
                Line.clear();
            } else {
                Line.append(text.sliced(i, j - i));
            }
        }
        if (j == n)
            break;
        End_Line();
        After_CR = text[j] == u'\r';
        i = j + 1;
    }
}

void TLanguage_File_Reader::End_Line()
{
    int index = 0;
    QStringView text;
    if (!Overlong && Parse_Line(Line, index, text) && text.size() <= TLang_Strings::Max_Text_Length) {
        Found[index] = text.toString();
        Is_Found[std::size_t(index)] = true;
    }
    Line.truncate(0);
    Overlong = false;
}

bool TLanguage_File_Reader::Finish()
{
    if (Encoding == TEncoding::Unknown)
        Choose_Encoding();
    // A sequence cut off by the end of the file is no UTF-8; with a mark it is shown as
    // the replacement character, as any other broken sequence.
    if (Encoding == TEncoding::Utf8 && !Carry.isEmpty())
        Not_Utf8 = true;
    if (Encoding == TEncoding::Utf8_Marked && !Carry.isEmpty()) {
        Feed_Text(QString(Decoder(Carry)));
        Carry.clear();
    }
    if (Needs_Second_Pass()) {
        Second_Pass = true;
        Start_Pass();
        return false;
    }
    End_Line();
    return true;
}

void TLanguage_File_Reader::Apply_To(TLang_Strings& texts) const
{
    for (int i = 0; i < TLang_Strings::Count; ++i) {
        if (Is_Found[std::size_t(i)])
            texts.Set(i, Found[i]);
    }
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
