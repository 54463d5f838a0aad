// TLS_Known_Cert.xml as the certificates table reads it, and a PEM file as the table
// imports it: the same bytes go to both readers.
#include "fuzz/fuzz_support.h"
#include "tables/tls_known_cert_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TPem_Certificate pem = Extract_Pem_Certificate(bytes);
    if (pem.Status == TPem_Certificate::Ok) {
        // One block from its BEGIN line to its END line, no other block's line inside.
        const QStringList lines = pem.Text.split(u'\n');
        if (lines.size() < 2 || lines.first() != QStringLiteral("-----BEGIN CERTIFICATE-----")
            || lines.last() != QStringLiteral("-----END CERTIFICATE-----"))
            __builtin_trap();
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
            if (lines[i].startsWith(QStringLiteral("-----")))
                __builtin_trap();
        }
        // An imported certificate is stored as it was shown.
        const QString imported = Fuzz_Path("TLS_Known_Cert-imported.xml");
        TTLS_Known_Cert_Row row;
        row.Certificate = pem.Text;
        if (!Save_TLS_Known_Cert(imported, {row}).isEmpty())
            __builtin_trap();
        const TTLS_Known_Cert_Read back = Read_TLS_Known_Cert(imported);
        if (back.Rows.size() != 1 || back.Rows[0] != row)
            __builtin_trap();
    }

    const QString path = Fuzz_Write_Input("TLS_Known_Cert.xml", data, size);
    const TTLS_Known_Cert_Read read = Read_TLS_Known_Cert(path, TLS_Known_Cert_Table_Rows);
    if (read.Rows.size() > TLS_Known_Cert_Table_Rows || read.File_Row_Count < read.Rows.size())
        __builtin_trap();
    if (!read.Error.isEmpty())
        return 0;
    // The rows the table keeps save and read back unchanged.
    const QString copy = Fuzz_Path("TLS_Known_Cert-copy.xml");
    if (!Save_TLS_Known_Cert(copy, read.Rows).isEmpty())
        __builtin_trap();
    const TTLS_Known_Cert_Read again = Read_TLS_Known_Cert(copy, TLS_Known_Cert_Table_Rows);
    const qsizetype used = TLS_Known_Cert_Used_Rows(read.Rows);
    if (!again.Error.isEmpty() || again.Rows != read.Rows.mid(0, used))
        __builtin_trap();
    return 0;
}
