#include "common/xml_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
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

} // namespace

QString Load_Xml_Buffer(const QByteArray& data, const QString& display_name, pugi::xml_document& doc)
{
    doc.reset();
    const pugi::xml_parse_result result = doc.load_buffer(data.constData(), size_t(data.size()), Load_Options);
    if (result)
        return {};
    int line = 0;
    int column = 0;
    Line_And_Column(data, result.offset, line, column);
    doc.reset();
    return QStringLiteral("%1: %2 (line %3, column %4)")
        .arg(QDir::toNativeSeparators(display_name), QString::fromUtf8(result.description()))
        .arg(line)
        .arg(column);
}

QString Load_Xml_File(const QString& path, pugi::xml_document& doc, bool* missing, qint64 limit)
{
    doc.reset();
    if (missing)
        *missing = false;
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

QString Save_File_Atomic(const QString& path, const QByteArray& data, TFile_Access access)
{
    if (QString refusal = Symbolic_Link_Refusal(path); !refusal.isEmpty())
        return refusal;
    const QFileInfo info(path);
    const TFolder_Lock lock(info.path());
    if (!lock.Error().isEmpty())
        return lock.Error();
    if (lock.Held())
        Remove_Stale_Temporaries(info.path(), info.fileName());
    return Replace_File_Atomic(path, data, access);
}

QString Save_Xml_File(const QString& path, const pugi::xml_document& doc, TFile_Access access)
{
    return Save_File_Atomic(path, Xml_To_Bytes(doc), access);
}
