// The quick well-formedness check against expat: whatever the quick check takes, expat
// must take as well (the loader then skips expat), and the loader must build a document
// from it.
#include "common/xml_quick_check.h"
#include "common/xml_file.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Xml_Quick_Accept(reinterpret_cast<const char*>(data), size))
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!Conforming_Xml(bytes))
        __builtin_trap();
    pugi::xml_document doc;
    if (!Load_Xml_Buffer(bytes, QStringLiteral("f.xml"), doc).isEmpty() || !doc.first_child())
        __builtin_trap();
    return 0;
}
