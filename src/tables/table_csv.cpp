#include "tables/table_csv.h"

#include "common/table_attributes.h"
#include "common/terminal_text.h"

#include "common/value_helpers.h"
#include "common/xml_file.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <cerrno>

namespace {

constexpr char16_t Quote = u'"';

// What XML 1.0 cannot carry: C0 controls other than tab, LF and CR, the two
// non-characters U+FFFE and U+FFFF, and halves of surrogate pairs.
bool Xml_Char(char32_t c)
{
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    // The scanner takes a valid surrogate pair before it asks here, so a half that arrives is a
    // lone one.
    return c != 0xFFFE && c != 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

QString Char_Code(char32_t c)
{
    // Pads to four hexadecimal digits and raises them to capitals: 1 gives U+0001 and 0xfffe gives
    // U+FFFE.
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QChar(u'0')).toUpper();
}

// Cuts a decoded text into records, one at a time, keeping count of the lines.
class TCsv_Scanner {
public:
    TCsv_Scanner(const QString& text, QChar separator)
        : Text(text)
        , Separator(separator)
    {
    }

    // After a closing line break Pos equals the text size, so a text of one line with its line
    // break gives one record and no empty one after it.
    bool At_End() const { return Pos >= Text.size(); }
    int Line() const { return Line_No; }

    // The fields of the next record; false with Problem set when the text is refused.
    // Field_Lines holds the line each field starts on.
    bool Next(QStringList& fields)
    {
        fields.clear();
        Field_Lines.clear();
        Field_Lines << Line_No;
        QString field;
        bool field_start = true;
        bool quoted = false;
        int quote_line = 0;
        const qsizetype size = Text.size();
        while (Pos < size) {
            const QChar c = Text[Pos];
            // A character outside the BMP is a pair; both halves go together.
            if (c.isHighSurrogate() && Pos + 1 < size && Text[Pos + 1].isLowSurrogate()) {
                field += c;
                field += Text[Pos + 1];
                Pos += 2;
                field_start = false;
                continue;
            }
            if (!Xml_Char(c.unicode())) {
                Problem = {TCsv_Problem::Bad_Character, Line_No, Char_Code(c.unicode())};
                return false;
            }
            if (quoted) {
                ++Pos;
                if (c == Quote) {
                    if (Pos < size && Text[Pos] == Quote) {
                        field += c;
                        ++Pos;
                    } else {
                        quoted = false;
                    }
                    continue;
                }
                field += c;
                if (c == u'\r' && Pos < size && Text[Pos] == u'\n') {
                    field += Text[Pos];
                    ++Pos;
                }
                if (c == u'\r' || c == u'\n')
                    ++Line_No;
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                ++Pos;
                if (c == u'\r' && Pos < size && Text[Pos] == u'\n')
                    ++Pos;
                ++Line_No;
                fields << field;
                return true;
            }
            ++Pos;
            if (c == Separator) {
                fields << field;
                field.clear();
                field_start = true;
                Field_Lines << Line_No;
                continue;
            }
            // Only a quote that opens a field quotes it; elsewhere, as after a closing
            // quote, characters are taken as they stand (as spreadsheets read them).
            if (c == Quote && field_start) {
                quoted = true;
                quote_line = Line_No;
                field_start = false;
                continue;
            }
            field += c;
            field_start = false;
        }
        if (quoted) {
            Problem = {TCsv_Problem::Unterminated_Quote, quote_line, {}};
            return false;
        }
        fields << field;
        return true;
    }

    TCsv_Problem Problem;
    QVector<int> Field_Lines;

private:
    // A reference, so the text must outlive the scanner; Read_Csv keeps both as locals, with the
    // text declared first.
    const QString& Text;
    const QChar Separator;
    qsizetype Pos = 0;
    int Line_No = 1;
};

// The separator the header line uses most outside quotes; "," when it uses none.
QChar Detect_Separator(const QString& text)
{
    int comma = 0;
    int semicolon = 0;
    int tab = 0;
    bool quoted = false;
    for (const QChar c : text) {
        // A doubled quote flips the state twice and so changes nothing. While the state is quoted,
        // a line break does not end the header line.
        if (c == Quote)
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\r' || c == u'\n')
            break;
        else if (c == u',')
            ++comma;
        else if (c == u';')
            ++semicolon;
        else if (c == u'\t')
            ++tab;
    }
    // A comma wins a tie for the lead, and a semicolon wins one against tab: 2 semicolons, 2 tabs
    // and 1 comma give ";".
    if (semicolon > comma && semicolon >= tab)
        return u';';
    if (tab > comma && tab > semicolon)
        return u'\t';
    return u',';
}

// Line ends as the scanner counts them: CR LF, LF or CR.
template <typename TText> qsizetype Line_Ends(const TText& text)
{
    qsizetype ends = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++ends;
    }
    return ends;
}

// The line of the first bytes that are not UTF-8. CR and LF are never part of a longer
// sequence, so each line can be checked by itself.
int Bad_Utf8_Line(QByteArrayView bytes)
{
    int line = 1;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        // Decoded for the decoder's error flag only.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(bytes.sliced(start, end - start));
        if (utf8.hasError())
            return line;
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
        ++line;
    }
    return line - 1;
}

// The text of CSV bytes, decoded as language files are, except that bytes which do not
// follow the encoding their byte-order mark names are refused instead of replaced.
std::optional<QString> Decode_Csv(const QByteArray& bytes, TCsv_Problem& problem)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QByteArrayView body = QByteArrayView(bytes).sliced(3);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(body);
        if (!utf8.hasError())
            return text;
        problem = {TCsv_Problem::Bad_Encoding, Bad_Utf8_Line(body), QStringLiteral("UTF-8")};
        return std::nullopt;
    }
    const bool little = bytes.startsWith("\xFF\xFE");
    if (little || bytes.startsWith("\xFE\xFF")) {
        // Halves of surrogate pairs come through; the scanner refuses them on their line.
        // A last odd byte is no character.
        const QByteArrayView body = QByteArrayView(bytes).sliced(2);
        QStringDecoder utf16(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString text = utf16(body.first(body.size() & ~qsizetype(1)));
        if (body.size() % 2 == 0)
            return text;
        problem = {TCsv_Problem::Bad_Encoding, int(Line_Ends(text)) + 1, QStringLiteral("UTF-16")};
        return std::nullopt;
    }
    return Decode_Language_File(bytes);
}

// "y", " Yes ", "TRUE", "1" and the like as "Y" or "N"; nullopt for anything else.
std::optional<QString> Check_Value(const QString& value)
{
    const QString v = Trim_Blanks(value).toLower();
    for (const char* yes : {"y", "yes", "true", "1"}) {
        if (v == QLatin1String(yes))
            return QStringLiteral("Y");
    }
    for (const char* no : {"n", "no", "false", "0", ""}) {
        if (v == QLatin1String(no))
            return QStringLiteral("N");
    }
    return std::nullopt;
}

// What a spreadsheet takes as the start of a formula.
bool Formula_Start(QStringView value)
{
    if (value.isEmpty())
        return false;
    const QChar c = value.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Whether As_Text puts a quote before value: a formula start, also behind quotes, so
// that a value that begins with a quote comes back too.
bool Written_As_Text(QStringView value)
{
    qsizetype quotes = 0;
    while (quotes < value.size() && value[quotes] == u'\'')
        ++quotes;
    return Formula_Start(value.sliced(quotes));
}

// A field as it was before As_Text wrote it.
void Unquote_Formula(QString& value)
{
    if (value.startsWith(u'\'') && Written_As_Text(QStringView(value).sliced(1)))
        value.remove(0, 1);
}

// An empty line reaches this as one empty field and so counts as empty. Blanks are content: a
// field holding one space makes the result false.
bool All_Empty(const QStringList& fields)
{
    for (const QString& f : fields) {
        if (!f.isEmpty())
            return false;
    }
    return true;
}

QString Csv_Field(const QString& value, QChar separator)
{
    // What needs quoting depends on the separator: a;b stays bare with "," but is quoted with ";".
    if (!value.contains(separator) && !value.contains(Quote) && !value.contains(u'\r')
        && !value.contains(u'\n'))
        return value;
    QString quoted = value;
    quoted.replace(QString(Quote), QStringLiteral("\"\""));
    return Quote + quoted + Quote;
}

QString File_Name(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

template <typename TRead, typename TMake_Row>
TRead Table_From_Csv(const QByteArray& bytes, const TCsv_Layout& layout, const TLang_Strings& lang,
                     std::optional<QChar> separator, TCsv_Formulas formulas, TMake_Row make_row)
{
    const TCsv_Rows csv = Read_Csv(bytes, layout, separator, formulas);
    TRead result;
    if (csv.Problem.Kind != TCsv_Problem::None) {
        result.Error = Csv_Problem_Text(csv.Problem, layout, lang);
        return result;
    }
    result.File_Row_Count = int(csv.Rows.size());
    for (const auto& values : csv.Rows)
        result.Rows << make_row(values);
    return result;
}

template <typename TRead> TRead With_File_Name(const QString& path, TRead read)
{
    if (!read.Error.isEmpty())
        read.Error = File_Name(path) + QStringLiteral(": ") + read.Error;
    return read;
}

} // namespace

const TCsv_Layout& IEC61850_Csv_Layout()
{
    namespace A = IEC61850_Variables_Attributes;
    static const TCsv_Layout layout{QVector<const char*>(A::Names.begin(), A::Names.end()),
                                    IEC61850_Table_Rows,
                                    {A::Enable, A::ReadOnly, A::Swap, A::SwapWord}};
    return layout;
}

const TCsv_Layout& TLS_Known_Cert_Csv_Layout()
{
    namespace A = TLS_Known_Cert_Attributes;
    static const TCsv_Layout layout{
        QVector<const char*>(A::Names.begin(), A::Names.end()), TLS_Known_Cert_Table_Rows, {A::Enable}};
    return layout;
}

TCsv_Rows Read_Csv(const QByteArray& bytes, const TCsv_Layout& layout, std::optional<QChar> separator,
                   TCsv_Formulas formulas)
{
    TCsv_Rows result;
    const std::optional<QString> decoded = Decode_Csv(bytes, result.Problem);
    if (!decoded)
        return result;
    const QString& text = *decoded;
    if (text.isEmpty()) {
        result.Problem = {TCsv_Problem::Empty, 1, {}};
        return result;
    }
    result.Separator = separator ? *separator : Detect_Separator(text);
    TCsv_Scanner scanner(text, result.Separator);
    const auto refuse = [&](const TCsv_Problem& problem) {
        result.Rows.clear();
        result.Lines.clear();
        result.Columns.clear();
        result.Problem = problem;
        return result;
    };

    // Header: which column of the layout each field holds.
    QStringList fields;
    const int header_line = scanner.Line();
    if (!scanner.Next(fields))
        return refuse(scanner.Problem);
    if (All_Empty(fields))
        return refuse({TCsv_Problem::Empty, header_line, {}});
    QVector<int> column_of_field;
    for (const QString& field : fields) {
        const QString name = field.trimmed();
        int column = -1;
        for (int c = 0; c < layout.Columns.size(); ++c) {
            if (name.compare(QLatin1String(layout.Columns[c]), Qt::CaseInsensitive) == 0)
                column = c;
        }
        if (column < 0)
            return refuse({TCsv_Problem::Unknown_Column, header_line, name});
        if (column_of_field.contains(column))
            return refuse({TCsv_Problem::Repeated_Column, header_line, name});
        column_of_field << column;
    }
    result.Columns = column_of_field;

    // A row's fields as the table takes them; false with the problem when one is refused.
    TCsv_Problem value_problem;
    const auto take_values = [&](QVector<std::optional<QString>>& row, const QVector<int>& lines) {
        for (qsizetype f = 0; f < column_of_field.size(); ++f) {
            const int column = column_of_field[f];
            std::optional<QString>& value = row[column];
            if (!value)
                continue;
            if (formulas == TCsv_Formulas::As_Text)
                Unquote_Formula(*value);
            if (!layout.Check_Columns.contains(column))
                continue;
            const std::optional<QString> check = Check_Value(*value);
            if (!check) {
                value_problem = {TCsv_Problem::Bad_Check_Value, lines.value(f, lines.value(0)),
                                 Visible_Value(*value), column};
                return false;
            }
            value = *check;
        }
        return true;
    };

    // Rows of empty fields are held back until a row with content follows, so that
    // the empty rows a spreadsheet leaves at the end count for nothing.
    qsizetype held = 0;
    QVector<int> held_lines; // lines of the first held rows, as far as a message may need them
    while (!scanner.At_End()) {
        const int line = scanner.Line();
        if (!scanner.Next(fields))
            return refuse(scanner.Problem);
        if (fields.size() > column_of_field.size())
            return refuse({TCsv_Problem::Too_Many_Fields, line, {}});
        if (All_Empty(fields)) {
            if (held_lines.size() <= layout.Max_Rows)
                held_lines << line;
            ++held;
            continue;
        }
        if (result.Rows.size() + held >= layout.Max_Rows) {
            const qsizetype first_too_many = layout.Max_Rows - result.Rows.size();
            return refuse(
                {TCsv_Problem::Too_Many_Rows, first_too_many < held ? held_lines[first_too_many] : line, {}});
        }
        // A held row has every field empty; the columns the header lacks are missing.
        QVector<std::optional<QString>> empty_row(layout.Columns.size());
        for (const int column : column_of_field)
            empty_row[column] = QString();
        take_values(empty_row, {line}); // empty fields are always taken
        for (qsizetype h = 0; h < held; ++h) {
            result.Rows << empty_row;
            result.Lines << held_lines[h];
        }
        held = 0;
        held_lines.clear();
        QVector<std::optional<QString>> row(layout.Columns.size());
        for (qsizetype f = 0; f < fields.size(); ++f)
            row[column_of_field[f]] = fields[f];
        if (!take_values(row, scanner.Field_Lines))
            return refuse(value_problem);
        result.Rows << row;
        result.Lines << line;
    }
    return result;
}

QString Read_Csv_File_Bytes(const QString& path, const TLang_Strings& lang, QByteArray& bytes)
{
    // The user names this file: a FIFO or "-" (standard input) is read as a stream.
    TFile_Content file = Read_Named_Input(path, Csv_Max_File_Size);
    if (file.Too_Large)
        return File_Name(path == QStringLiteral("-") ? QStringLiteral("standard input") : path)
               + QStringLiteral(": ") + Csv_Problem_Text({TCsv_Problem::Too_Large, 0, {}}, {}, lang);
    if (file.Missing)
        return File_Name(path) + QStringLiteral(": ") + System_Reason(ENOENT);
    if (!file.Error.isEmpty())
        return file.Error;
    bytes = std::move(file.Data);
    return {};
}

QByteArray Write_Csv(const TCsv_Layout& layout, const QVector<QVector<QString>>& rows, QChar separator,
                     TCsv_Formulas formulas)
{
    QString text(QChar(0xFEFF));
    const QString line_end = QStringLiteral("\r\n");
    QStringList fields;
    for (const char* name : layout.Columns)
        fields << Csv_Field(QString::fromLatin1(name), separator);
    text += fields.join(separator) + line_end;
    for (const QVector<QString>& row : rows) {
        fields.clear();
        for (qsizetype c = 0; c < layout.Columns.size(); ++c) {
            const QString value = row.value(c);
            fields << Csv_Field(formulas == TCsv_Formulas::As_Text && Written_As_Text(value) ? u'\'' + value
                                                                                             : value,
                                separator);
        }
        text += fields.join(separator) + line_end;
    }
    return text.toUtf8();
}

QVector<TCsv_Cell> Csv_Formula_Cells(const TCsv_Layout& layout, const QVector<QVector<QString>>& rows)
{
    QVector<TCsv_Cell> cells;
    qsizetype line = 2;
    for (const QVector<QString>& row : rows) {
        for (qsizetype c = 0; c < layout.Columns.size(); ++c) {
            const QString value = row.value(c);
            if (Formula_Start(value))
                cells << TCsv_Cell{int(line), int(c)};
            line += Line_Ends(value);
        }
        ++line;
    }
    return cells;
}

QString Csv_Cells_Text(const QVector<TCsv_Cell>& cells, const TCsv_Layout& layout, const TLang_Strings& lang,
                       qsizetype max_cells)
{
    QStringList names;
    for (const TCsv_Cell& cell : cells) {
        if (max_cells >= 0 && names.size() == max_cells) {
            names << QString(QChar(0x2026));
            break;
        }
        names << lang[Txt::Msg_Csv_Cell].arg(cell.Line).arg(QLatin1String(layout.Columns.value(cell.Column)));
    }
    return names.join(QStringLiteral(", "));
}

QString Csv_Problem_Text(const TCsv_Problem& problem, const TCsv_Layout& layout, const TLang_Strings& lang)
{
    const QString line = QString::number(problem.Line);
    switch (problem.Kind) {
    case TCsv_Problem::None:
        return {};
    case TCsv_Problem::Empty:
        return lang[Txt::Msg_Csv_Empty];
    case TCsv_Problem::Unknown_Column: {
        QStringList names;
        for (const char* name : layout.Columns)
            names << QString::fromLatin1(name);
        return lang[Txt::Msg_Csv_Unknown_Column].arg(line, problem.Detail, names.join(QStringLiteral(", ")));
    }
    case TCsv_Problem::Repeated_Column:
        return lang[Txt::Msg_Csv_Repeated_Column].arg(line, problem.Detail);
    case TCsv_Problem::Too_Many_Fields:
        return lang[Txt::Msg_Csv_Too_Many_Fields].arg(line);
    case TCsv_Problem::Unterminated_Quote:
        return lang[Txt::Msg_Csv_Unterminated_Quote].arg(line);
    case TCsv_Problem::Too_Many_Rows:
        return lang[Txt::Msg_Csv_Too_Many_Rows].arg(line, QString::number(layout.Max_Rows));
    case TCsv_Problem::Bad_Character:
        return lang[Txt::Msg_Csv_Bad_Character].arg(line, problem.Detail);
    case TCsv_Problem::Too_Large:
        return lang[Txt::Msg_Csv_Too_Large].arg(Csv_Max_File_Size / (1024 * 1024));
    case TCsv_Problem::Bad_Check_Value:
        return lang[Txt::Msg_Csv_Bad_Check_Value].arg(
            line, QLatin1String(layout.Columns.value(problem.Column)), problem.Detail);
    case TCsv_Problem::Bad_Encoding:
        return lang[Txt::Msg_Csv_Bad_Encoding].arg(line, problem.Detail);
    }
    return {};
}

QChar Csv_Default_Separator()
{
    return Get_Decimal_Separator() == u',' ? QChar(u';') : QChar(u',');
}

namespace {

QVector<QVector<QString>> IEC61850_Csv_Values(const QVector<TIEC61850_Variable_Row>& rows)
{
    QVector<QVector<QString>> values;
    const qsizetype used = IEC61850_Used_Rows(rows);
    for (qsizetype i = 0; i < used; ++i)
        values << QVector<QString>(rows[i].Cells.begin() + 1, rows[i].Cells.end());
    return values;
}

} // namespace

QByteArray IEC61850_To_Csv(const QVector<TIEC61850_Variable_Row>& rows, QChar separator,
                           TCsv_Formulas formulas)
{
    return Write_Csv(IEC61850_Csv_Layout(), IEC61850_Csv_Values(rows), separator, formulas);
}

TIEC61850_Variables_Read IEC61850_From_Csv(const QByteArray& bytes, const TLang_Strings& lang,
                                           std::optional<QChar> separator, TCsv_Formulas formulas)
{
    return Table_From_Csv<TIEC61850_Variables_Read>(bytes, IEC61850_Csv_Layout(), lang, separator, formulas,
                                                    IEC61850_Row_From_Values);
}

QVector<TCsv_Cell> IEC61850_Csv_Formula_Cells(const QVector<TIEC61850_Variable_Row>& rows)
{
    return Csv_Formula_Cells(IEC61850_Csv_Layout(), IEC61850_Csv_Values(rows));
}

QByteArray TLS_Known_Cert_To_Csv(const QVector<TTLS_Known_Cert_Row>& rows, QChar separator,
                                 TCsv_Formulas formulas)
{
    return Write_Csv(TLS_Known_Cert_Csv_Layout(), TLS_Known_Cert_Values(rows), separator, formulas);
}

TTLS_Known_Cert_Read TLS_Known_Cert_From_Csv(const QByteArray& bytes, const TLang_Strings& lang,
                                             std::optional<QChar> separator, TCsv_Formulas formulas)
{
    return Table_From_Csv<TTLS_Known_Cert_Read>(bytes, TLS_Known_Cert_Csv_Layout(), lang, separator, formulas,
                                                TLS_Known_Cert_Row_From_Values);
}

QVector<TCsv_Cell> TLS_Known_Cert_Csv_Formula_Cells(const QVector<TTLS_Known_Cert_Row>& rows)
{
    return Csv_Formula_Cells(TLS_Known_Cert_Csv_Layout(), TLS_Known_Cert_Values(rows));
}

TIEC61850_Variables_Read Read_IEC61850_Csv_File(const QString& path, const TLang_Strings& lang,
                                                std::optional<QChar> separator, TCsv_Formulas formulas)
{
    QByteArray bytes;
    if (QString error = Read_Csv_File_Bytes(path, lang, bytes); !error.isEmpty()) {
        TIEC61850_Variables_Read read;
        read.Error = error;
        return read;
    }
    return With_File_Name(path, IEC61850_From_Csv(bytes, lang, separator, formulas));
}

TTLS_Known_Cert_Read Read_TLS_Known_Cert_Csv_File(const QString& path, const TLang_Strings& lang,
                                                  std::optional<QChar> separator, TCsv_Formulas formulas)
{
    QByteArray bytes;
    if (QString error = Read_Csv_File_Bytes(path, lang, bytes); !error.isEmpty()) {
        TTLS_Known_Cert_Read read;
        read.Error = error;
        return read;
    }
    return With_File_Name(path, TLS_Known_Cert_From_Csv(bytes, lang, separator, formulas));
}

QString Save_IEC61850_Csv_File(const QString& path, const QVector<TIEC61850_Variable_Row>& rows,
                               QChar separator, TCsv_Formulas formulas)
{
    return Save_File_Atomic(path, IEC61850_To_Csv(rows, separator, formulas), TFile_Access::Default,
                            File_Limits::Csv_File);
}

QString Save_TLS_Known_Cert_Csv_File(const QString& path, const QVector<TTLS_Known_Cert_Row>& rows,
                                     QChar separator, TCsv_Formulas formulas)
{
    return Save_File_Atomic(path, TLS_Known_Cert_To_Csv(rows, separator, formulas), TFile_Access::Default,
                            File_Limits::Csv_File);
}
