#include "common/xml_file.h"

#include "common/xml_quick_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <expat.h>
#include <optional>
#include <sstream>

namespace {

// Declarations, processing instructions and comments stay nodes; a blank-only text is
// kept when it is an element's only content (so a value of blanks survives a round
// trip) and dropped between elements.
constexpr unsigned Load_Options = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi
                                  | pugi::parse_comments | pugi::parse_ws_pcdata_single;

// Line and column (both from 1) of a byte offset into the buffer.
void Line_And_Column(const QByteArray& data, ptrdiff_t offset, int& line, int& column)
{
    line = 1;
    column = 1;
    const qsizetype end = qBound(qsizetype(0), qsizetype(offset), data.size());
    qsizetype line_start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (data[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    column = int(QString::fromUtf8(data.mid(line_start, end - line_start)).size()) + 1;
}

// A value's text as it stands: a U+FEFF at its start belongs to the value (fromUtf8
// would take it for a byte-order mark and drop it).
QString Value_Text(const char* utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8));
}

QString Parse_Error(const QString& display_name, const QString& reason, int line, int column)
{
    return QStringLiteral("%1: %2 (line %3, column %4)")
        .arg(QDir::toNativeSeparators(display_name), reason)
        .arg(line)
        .arg(column);
}

// "00FC", "0001": a byte or a code point in upper-case hexadecimal.
QString Hex(uint value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

// The encoding both parsers read a document in: UTF-16 when it begins with a byte-order
// mark or has a zero byte among its first two (as expat tells UTF-16 without a mark),
// otherwise UTF-8, whatever an XML declaration names.
pugi::xml_encoding Document_Encoding(const QByteArray& data)
{
    if (data.size() < 2)
        return pugi::encoding_utf8;
    const uint8_t b0 = uint8_t(data[0]);
    const uint8_t b1 = uint8_t(data[1]);
    if ((b0 == 0xFE && b1 == 0xFF) || b0 == 0)
        return pugi::encoding_utf16_be;
    if ((b0 == 0xFF && b1 == 0xFE) || b1 == 0)
        return pugi::encoding_utf16_le;
    return pugi::encoding_utf8;
}

// What stands at a byte of UTF-8 input where expat found no token: bytes that are not
// UTF-8, or a character XML does not allow; empty when it is neither.
QString Bad_Character_Reason(const QByteArray& data, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < data.size() ? uint8_t(data[i]) : uint8_t(0); };
    const uint8_t lead = byte(at);
    char32_t c = 0;
    int length = 0;
    if (lead < 0x80) {
        c = lead;
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        c = lead & 0x1F;
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        c = lead & 0x0F;
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        c = lead & 0x07;
        length = 4;
    }
    bool utf8 = length > 0 && at + length <= data.size();
    for (int k = 1; utf8 && k < length; ++k) {
        const uint8_t next = byte(at + k);
        utf8 = (next & 0xC0) == 0x80;
        c = c << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are no UTF-8 either.
    if (utf8
        && ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))
            || (c >= 0xD800 && c <= 0xDFFF)))
        utf8 = false;
    if (!utf8)
        return QStringLiteral("byte %1 is not UTF-8 text").arg(Hex(lead, 2));
    if (!Is_Xml_Char(c))
        return QStringLiteral("character U+%1 is not allowed in XML").arg(Hex(uint(c), 4));
    return {};
}

struct TRefusal {
    QString Reason;
    int Line = 1;
    int Column = 1;
};

struct TExpat_Run {
    XML_Parser Parser = nullptr;
    bool Doctype = false;
    XML_Index Doctype_Seen = -1; // byte where expat reported the declaration
    int Line = 1;
    int Column = 1;
};

// No DTD is ever read: a document type declaration ends the parse where it begins, so
// neither its entities nor an external subset are looked at.
void XMLCALL On_Doctype(void* user_data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    auto* run = static_cast<TExpat_Run*>(user_data);
    run->Doctype = true;
    run->Doctype_Seen = XML_GetCurrentByteIndex(run->Parser);
    run->Line = int(XML_GetCurrentLineNumber(run->Parser));
    run->Column = int(XML_GetCurrentColumnNumber(run->Parser)) + 1;
    XML_StopParser(run->Parser, XML_FALSE);
}

// expat's verdict on the document: nothing when it is well-formed XML 1.0.
std::optional<TRefusal> Conformance_Refusal(const QByteArray& data, pugi::xml_encoding encoding)
{
    TExpat_Run run;
    run.Parser = XML_ParserCreate(encoding == pugi::encoding_utf8 ? "UTF-8" : "UTF-16");
    if (!run.Parser)
        return TRefusal{QStringLiteral("out of memory")};
    XML_SetUserData(run.Parser, &run);
    XML_SetStartDoctypeDeclHandler(run.Parser, On_Doctype);
    const char* next = data.constData();
    qsizetype left = data.size();
    XML_Status status = XML_STATUS_OK;
    do {
        const int chunk = int(qMin(left, qsizetype(1) << 30));
        left -= chunk;
        status = XML_Parse(run.Parser, next, chunk, left == 0 ? XML_TRUE : XML_FALSE);
        next += chunk;
    } while (status == XML_STATUS_OK && left > 0);
    std::optional<TRefusal> refusal;
    if (status != XML_STATUS_OK) {
        refusal = TRefusal{};
        if (run.Doctype) {
            refusal->Reason = QStringLiteral("a document type declaration is not accepted");
            refusal->Line = run.Line;
            refusal->Column = run.Column;
            // expat tells the declaration after its name; the place shown is where it starts.
            const qsizetype start = encoding == pugi::encoding_utf8 && run.Doctype_Seen >= 0
                                        ? data.lastIndexOf("<!DOCTYPE", qsizetype(run.Doctype_Seen))
                                        : -1;
            if (start >= 0)
                Line_And_Column(data, start, refusal->Line, refusal->Column);
        } else {
            const XML_Error code = XML_GetErrorCode(run.Parser);
            refusal->Line = int(XML_GetCurrentLineNumber(run.Parser));
            refusal->Column = int(XML_GetCurrentColumnNumber(run.Parser)) + 1;
            const XML_Index at = XML_GetCurrentByteIndex(run.Parser);
            if (code == XML_ERROR_INVALID_TOKEN && encoding == pugi::encoding_utf8 && at >= 0)
                refusal->Reason = Bad_Character_Reason(data, qsizetype(at));
            if (refusal->Reason.isEmpty())
                refusal->Reason = QString::fromUtf8(XML_ErrorString(code));
        }
    }
    XML_ParserFree(run.Parser);
    return refusal;
}

// expat decides what is XML; pugixml, which takes far more than that, builds the
// document (attribute order kept, declarations and comments as nodes). Most files are
// plain enough for the quick check to be sure of; expat reads only the others, and
// names the fault of every file refused. An empty text when data is well-formed.
QString Well_Formed_Refusal(const QByteArray& data, const QString& display_name, pugi::xml_encoding encoding)
{
    if (encoding == pugi::encoding_utf8 && Xml_Quick_Accept(data.constData(), std::size_t(data.size())))
        return {};
    if (const std::optional<TRefusal> refusal = Conformance_Refusal(data, encoding))
        return Parse_Error(display_name, refusal->Reason, refusal->Line, refusal->Column);
    return {};
}

// Reads the file at path straight into a buffer that doc then owns and parses in place,
// saving a copy of the file. Gives nullopt, with doc empty, whenever it cannot say what
// Load_Xml_File says: the file is missing or refused, grew while it was read, or pugixml
// refuses it (its place is told in the bytes as read, which the parse has changed).
// A well-formed UTF-8 file is first offered to read_bytes (when given); when that reads it,
// *read is set and doc stays empty.
std::optional<QString> Load_Xml_File_In_Place(const QString& path, pugi::xml_document& doc, qint64 limit,
                                              const TXml_Bytes_Reader* read_bytes, bool* read)
{
    TInput_File file;
    if (!file.Open(path, limit))
        return std::nullopt;
    const qint64 size = file.Size();
    char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(std::size_t(size) + 1));
    if (!buffer)
        return std::nullopt;
    const qint64 got = file.Read_Into(buffer, size + 1);
    if (got < 0 || got > size) {
        pugi::get_memory_deallocation_function()(buffer);
        return std::nullopt;
    }
    const QByteArray data = QByteArray::fromRawData(buffer, qsizetype(got));
    const pugi::xml_encoding encoding = Document_Encoding(data);
    if (QString refusal = Well_Formed_Refusal(data, path, encoding); !refusal.isEmpty()) {
        pugi::get_memory_deallocation_function()(buffer);
        return refusal;
    }
    if (read_bytes && encoding == pugi::encoding_utf8) {
        buffer[got] = '\0';
        if ((*read_bytes)(buffer, std::size_t(got))) {
            pugi::get_memory_deallocation_function()(buffer);
            *read = true;
            return QString();
        }
    }
    if (doc.load_buffer_inplace_own(buffer, std::size_t(got), Load_Options, encoding))
        return QString();
    doc.reset();
    return std::nullopt;
}

} // namespace

QString Load_Xml_Buffer(const QByteArray& data, const QString& display_name, pugi::xml_document& doc)
{
    doc.reset();
    const pugi::xml_encoding encoding = Document_Encoding(data);
    if (QString refusal = Well_Formed_Refusal(data, display_name, encoding); !refusal.isEmpty())
        return refusal;
    const pugi::xml_parse_result result =
        doc.load_buffer(data.constData(), size_t(data.size()), Load_Options, encoding);
    if (result)
        return {};
    int line = 0;
    int column = 0;
    Line_And_Column(data, result.offset, line, column);
    doc.reset();
    return Parse_Error(display_name, QString::fromUtf8(result.description()), line, column);
}

bool Conforming_Xml(const QByteArray& data)
{
    return !Conformance_Refusal(data, Document_Encoding(data));
}

namespace {

QString Load_Xml_File(const QString& path, pugi::xml_document& doc, bool* missing, qint64 limit,
                      const TXml_Bytes_Reader* read_bytes, bool* read)
{
    doc.reset();
    if (missing)
        *missing = false;
    if (std::optional<QString> loaded = Load_Xml_File_In_Place(path, doc, limit, read_bytes, read))
        return *loaded;
    const TFile_Content file = Read_Regular_File(path, limit);
    if (file.Missing) {
        if (missing) {
            *missing = true;
            return {};
        }
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), System_Reason(ENOENT));
    }
    if (!file.Error.isEmpty())
        return file.Error;
    return Load_Xml_Buffer(file.Data, path, doc);
}

// Load_Config_Xml_File, with the bytes offered to read_bytes first (when given).
QString Load_Config_File(const QString& path, pugi::xml_document& doc, bool* missing,
                         const TXml_Bytes_Reader* read_bytes)
{
    bool read = false;
    if (QString error = Load_Xml_File(path, doc, missing, File_Limits::Configuration_File, read_bytes, &read);
        !error.isEmpty())
        return error;
    if ((missing && *missing) || read)
        return {};
    if (const QString cause = No_Usable_Root(doc); !cause.isEmpty()) {
        doc.reset();
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), cause);
    }
    return {};
}

} // namespace

QString Load_Xml_File(const QString& path, pugi::xml_document& doc, bool* missing, qint64 limit)
{
    return Load_Xml_File(path, doc, missing, limit, nullptr, nullptr);
}

QString No_Usable_Root(const pugi::xml_document& doc)
{
    switch (First_Node(doc).type()) {
    case pugi::node_element:
        return {};
    case pugi::node_declaration:
        return QStringLiteral("starts with an XML declaration: no usable root");
    case pugi::node_comment:
        return QStringLiteral("starts with a comment: no usable root");
    case pugi::node_pi:
        return QStringLiteral("starts with a processing instruction: no usable root");
    default:
        return QStringLiteral("no usable root");
    }
}

QString Load_Config_Xml_File(const QString& path, pugi::xml_document& doc, bool* missing)
{
    return Load_Config_File(path, doc, missing, nullptr);
}

QString Load_Config_Xml_File(const QString& path, pugi::xml_document& doc, bool* missing,
                             const TXml_Bytes_Reader& read_bytes)
{
    return Load_Config_File(path, doc, missing, &read_bytes);
}

bool Is_Xml_Char(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

qsizetype First_Non_Xml_Char(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x20 && u < 0xD800)
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) || !Is_Xml_Char(u))
            return i;
    }
    return -1;
}

QString Drop_Non_Xml_Chars(const QString& text)
{
    qsizetype at = First_Non_Xml_Char(text);
    if (at < 0)
        return text;
    QString kept = text.left(at);
    while (at >= 0) {
        const QStringView rest = QStringView(text).sliced(at + 1);
        const qsizetype next = First_Non_Xml_Char(rest);
        kept += next < 0 ? rest : rest.first(next);
        at = next < 0 ? -1 : at + 1 + next;
    }
    return kept;
}

QString Non_Xml_Char_Reason(const QString& field, QStringView text, qsizetype at)
{
    const uint code = at >= 0 && at < text.size() ? text[at].unicode() : 0;
    return QStringLiteral("%1 holds U+%2 (character %3), which an XML file cannot carry")
        .arg(field, Hex(code, 4))
        .arg(at + 1);
}

pugi::xml_node First_Node(const pugi::xml_document& doc)
{
    return doc.first_child();
}

pugi::xml_node Find_Child_Element(pugi::xml_node parent, const char* name)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0)
            return child;
    }
    return {};
}

std::optional<QString> Single_Text(pugi::xml_node element)
{
    if (!element || element.type() != pugi::node_element)
        return std::nullopt;
    const pugi::xml_node first = element.first_child();
    if (!first)
        return QString();
    if (first.next_sibling())
        return std::nullopt;
    if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata)
        return std::nullopt;
    return Value_Text(first.value());
}

std::optional<QString> Attribute_Text(pugi::xml_node element, const char* name)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        return std::nullopt;
    return Value_Text(attribute.value());
}

pugi::xml_node New_Xml_Document(pugi::xml_document& doc, const char* root_name, bool with_version_comment)
{
    doc.reset();
    pugi::xml_node root = doc.append_child(root_name);
    if (with_version_comment)
        doc.append_child(pugi::node_comment).set_value(Xml_Version_Comment);
    return root;
}

pugi::xml_node Append_Text_Element(pugi::xml_node parent, const char* name, const QString& text)
{
    pugi::xml_node element = parent.append_child(name);
    if (!text.isEmpty())
        element.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
    return element;
}

QByteArray Xml_To_Bytes(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string s = out.str();
    QByteArray bytes(s.data(), qsizetype(s.size()));
    // pugixml writes a carriage return inside element text as it is, and every reader
    // turns it into a line feed: a value holding one would change on the next load.
    // The program writes no comment, CDATA or instruction that holds one, so each raw
    // carriage return here is element text.
    return bytes.replace('\r', "&#13;");
}

QString Save_Xml_File(const QString& path, const pugi::xml_document& doc, qint64 limit, TFile_Access access)
{
    return Save_File_Atomic(path, Xml_To_Bytes(doc), access, limit);
}
