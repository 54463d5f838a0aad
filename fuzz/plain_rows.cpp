// Table rows read straight from the bytes against the loaded document: whenever the
// reader takes a well-formed document, the document must load with a usable root and
// give the same rows; and whatever the reader does, the bytes must be as they were.
#include "common/plain_rows.h"
#include "common/table_attributes.h"
#include "common/xml_file.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace VA = IEC61850_Variables_Attributes;
using TRow = std::vector<std::optional<std::string>>;

TRow Row_Of(const char* const* values)
{
    TRow row;
    for (std::size_t i = 0; i < VA::Count; ++i)
        row.push_back(values[i] ? std::optional<std::string>(values[i]) : std::nullopt);
    return row;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The reader is given well-formed documents only.
    if (!Conforming_Xml(bytes))
        return 0;
    QByteArray copy = bytes;
    std::vector<TRow> plain_rows;
    const bool plain = Read_Plain_Rows(copy.data(), size, VA::Names,
                                       [&](const char* const* values) { plain_rows.push_back(Row_Of(values)); });
    if (copy != bytes)
        __builtin_trap();
    if (!plain)
        return 0;
    pugi::xml_document doc;
    if (!Load_Xml_Buffer(bytes, QStringLiteral("f.xml"), doc).isEmpty() || !No_Usable_Root(doc).isEmpty())
        __builtin_trap();
    std::vector<TRow> document_rows;
    Read_Document_Rows(doc, VA::Names, [&](const char* const* values) { document_rows.push_back(Row_Of(values)); });
    if (document_rows != plain_rows)
        __builtin_trap();
    return 0;
}
