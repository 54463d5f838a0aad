// Any bytes through the program's XML loader, the well-formedness check in front of
// pugixml: a refusal leaves no document, and a document taken and written back as the
// program writes it is taken again (nothing saved that a conforming reader refuses).
#include "common/xml_file.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    pugi::xml_document doc;
    if (!Load_Xml_Buffer(bytes, QStringLiteral("f.xml"), doc).isEmpty()) {
        if (doc.first_child())
            __builtin_trap();
        return 0;
    }
    if (!doc.first_child())
        __builtin_trap();
    pugi::xml_document again;
    if (!Load_Xml_Buffer(Xml_To_Bytes(doc), QStringLiteral("copy.xml"), again).isEmpty())
        __builtin_trap();

    // The entry filter leaves nothing a file cannot carry, and text it had to drop nothing
    // from stays as it was.
    const QString text = QString::fromUtf8(bytes);
    const QString kept = Drop_Non_Xml_Chars(text);
    if (First_Non_Xml_Char(kept) >= 0 || (First_Non_Xml_Char(text) < 0 && kept != text))
        __builtin_trap();
    return 0;
}
