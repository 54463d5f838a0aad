// Table rows read straight from the bytes against the loaded document: whenever the
// reader takes a well-formed document, the document must load with a usable root and
// give the same rows; and whatever the reader does, the bytes must be as they were.
#include "common/table_attributes.h"
#include "common/xml_file.h"
#include "fuzz/table_rows.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The reader is given well-formed documents only.
    if (!Conforming_Xml(bytes))
        return 0;
    QByteArray copy = bytes;
    const auto& names = IEC61850_Variables_Attributes::Names;
    TRow_Collector plain_rows(names);
    const bool plain = Read_Plain_Rows(copy.data(), size, names, plain_rows.Handler());
    if (copy != bytes)
        __builtin_trap();
    if (!plain)
        return 0;
    pugi::xml_document doc;
    if (!Load_Xml_Buffer(bytes, QStringLiteral("f.xml"), doc).isEmpty() || !No_Usable_Root(doc).isEmpty())
        __builtin_trap();
    TRow_Collector document_rows(names);
    Read_Document_Rows(doc, names, document_rows.Handler());
    if (document_rows.Rows != plain_rows.Rows)
        __builtin_trap();
    return 0;
}
