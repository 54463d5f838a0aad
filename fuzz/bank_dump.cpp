// tessara-cli dump decodes whatever file it is given.
#include "compiler/bank_dump.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>

namespace {

// Without --show-secrets the key, the key password and the server password never
// appear as text.
bool Shows_Secret(const TDump_Node& root)
{
    for (const TDump_Node& item : root.Children) {
        if (item.Name != QStringLiteral("Key") && item.Name != QStringLiteral("Key_Password")
            && item.Name != QStringLiteral("Password"))
            continue;
        for (const TDump_Node& field : item.Children) {
            if (field.Name == QStringLiteral("Text") && !field.Value.toString().isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // As people read it, secrets hidden.
    const TBank_Dump dump = Decode_Bank(bytes, {});
    if (dump.Kind == TBank_Dump::TKind::None)
        return 0;
    if (dump.Kind == TBank_Dump::TKind::Bank2 && Shows_Secret(dump.Root))
        __builtin_trap();
    // What is printed grows with the file, never with its square (texts made to overlap
    // are shown once).
    if (Dump_To_Text(dump.Root).size() > 64 * qsizetype(size) + 65536)
        __builtin_trap();
    // As programs read it, secrets shown.
    TDump_Options options;
    options.Show_Secrets = true;
    (void)QJsonDocument(Dump_To_Json(Decode_Bank(bytes, options).Root).toObject()).toJson();
    return 0;
}
