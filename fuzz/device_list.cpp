// A fleet's device list as fleet create reads it: the list, then each row's cells judged
// (PEM file columns against a folder holding one certificate file). What a row gives is
// what the parameters form stores, and a parameter file with it can be written.
#include "fleet/device_list.h"
#include "fuzz/fuzz_support.h"
#include "lang/lang_strings.h"
#include "update/echo_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const TLang_Strings& Lang()
{
    static const TLang_Strings lang;
    return lang;
}

// The list's folder, with the PEM file a seed names.
const QString& List_Folder()
{
    static const QString folder = [] {
        const QString dir = QFileInfo(Fuzz_Path("device-list")).filePath();
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/cert.pem"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write("-----BEGIN CERTIFICATE-----\nQQ==\n-----END CERTIFICATE-----\n");
        return dir;
    }();
    return folder;
}

bool Plain_Byte(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 0 && value <= 255 && QString::number(value) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const TDevice_List list = Device_List_From_Csv(bytes, List_Folder(), Lang());
    if (!list.Error.isEmpty() && !list.Rows.isEmpty())
        __builtin_trap();
    const QVector<TDevice_Column>& columns = Device_List_Columns();
    int last_line = 1;
    for (const TDevice_Row& row : list.Rows) {
        if (row.Line <= last_line)
            __builtin_trap();
        last_line = row.Line;
        QVector<int> seen;
        for (const TDevice_Cell& cell : row.Cells) {
            if (cell.Column <= 0 || cell.Column >= columns.size() || cell.Text.isEmpty()
                || seen.contains(cell.Column))
                __builtin_trap();
            seen << cell.Column;
        }
        const TDevice_Values values = Device_Row_Values(row, list.Folder);
        if (values.Refused()) {
            if (values.Column.isEmpty() || !values.Keys.isEmpty() || values.Address)
                __builtin_trap();
            continue;
        }
        if (values.Address && Canonical_Device_Address(*values.Address) != *values.Address)
            __builtin_trap();
        for (const TDevice_Cell& cell : row.Cells) {
            if (columns[cell.Column].Kind != TDevice_Column_Kind::Octets)
                continue;
            // A dotted address is four plain bytes.
            for (const TPar_Gen_Key* key : columns[cell.Column].Keys) {
                for (const auto& [set, text] : values.Keys) {
                    if (set == key && !Plain_Byte(text))
                        __builtin_trap();
                }
            }
        }
        for (const auto& [key, text] : values.Keys) {
            if (key->Kind != TPar_Gen_Kind::Text && text != QStringLiteral("0")
                && text != QStringLiteral("1"))
                __builtin_trap();
        }
        TPar_Gen par;
        Apply_Device_Values(values, par);
        // Every text the list gives is one the parameter file can hold.
        if (!Write_ParGen(Fuzz_Path("ParGen-device-list.xml"), par).isEmpty())
            __builtin_trap();
    }
    return 0;
}
