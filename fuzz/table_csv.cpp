// A CSV file as the tables import it: the same bytes go to the variables and the
// certificates readers, with the separator detected and with each one given, and with
// formulas taken as they are and as text. What is taken goes out and comes back, also
// with its formula cells written as text.
#include "tables/table_csv.h"
#include "fuzz/fuzz_support.h"
#include "lang/lang_strings.h"

namespace {

// Feeds the same bytes to both CSV readers under four separator settings and traps if rows that
// were accepted change on a trip through CSV or through the table's XML file. Both checks work
// alike: test the limits of the read, stop if it failed, build the form's rows, then compare each
// trip with the used rows alone. They share this one set of strings, built on the first call, and
// each table reuses a single XML path.
const TLang_Strings& Lang()
{
    static const TLang_Strings lang;
    return lang;
}

// The formula cells named for an export: in file order, in the layout's columns.
void Check_Formula_Cells(const QVector<TCsv_Cell>& cells, const TCsv_Layout& layout)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (cells[i].Line < 2 || cells[i].Column < 0 || cells[i].Column >= layout.Columns.size()
            || (i > 0
                && (cells[i].Line < cells[i - 1].Line
                    || (cells[i].Line == cells[i - 1].Line && cells[i].Column <= cells[i - 1].Column))))
            __builtin_trap();
    }
}

bool Check_Box(const QString& value)
{
    return value == QStringLiteral("Y") || value == QStringLiteral("N");
}

void Check_Variables(const QByteArray& bytes, std::optional<QChar> separator, TCsv_Formulas formulas)
{
    const TIEC61850_Variables_Read read = IEC61850_From_Csv(bytes, Lang(), separator, formulas);
    if (read.Rows.size() > IEC61850_Table_Rows || read.File_Row_Count != read.Rows.size()
        || (!read.Error.isEmpty() && !read.Rows.isEmpty()))
        __builtin_trap();
    if (!read.Error.isEmpty())
        return;
    // The check boxes hold exactly Y or N, whatever the file spelled.
    for (const TIEC61850_Variable_Row& row : read.Rows) {
        for (const int col :
             {IEC61850_Col::Enable, IEC61850_Col::Read_Only, IEC61850_Col::Swap, IEC61850_Col::Swap_Word}) {
            if (!Check_Box(row[col]))
                __builtin_trap();
        }
    }
    const QVector<TIEC61850_Variable_Row> rows = IEC61850_Form_Rows(read);
    const QVector<TIEC61850_Variable_Row> used = rows.mid(0, IEC61850_Used_Rows(rows));
    // What was taken goes out and comes back cell for cell, with either separator, and
    // with formulas as they are or as text.
    for (const QChar out : {QChar(u','), QChar(u';')}) {
        for (const TCsv_Formulas way : {TCsv_Formulas::As_Is, TCsv_Formulas::As_Text}) {
            const TIEC61850_Variables_Read again =
                IEC61850_From_Csv(IEC61850_To_Csv(rows, out, way), Lang(), {}, way);
            if (!again.Error.isEmpty() || again.Rows != used)
                __builtin_trap();
        }
    }
    Check_Formula_Cells(IEC61850_Csv_Formula_Cells(rows), IEC61850_Csv_Layout());
    // Every character taken is one the table file can hold.
    const QString path = Fuzz_Path("IEC61850_Variables-csv.xml");
    if (!Save_IEC61850_Variables(path, rows).isEmpty())
        __builtin_trap();
    const TIEC61850_Variables_Read saved = Read_IEC61850_Variables(path, IEC61850_Table_Rows);
    if (!saved.Error.isEmpty() || saved.Rows != used)
        __builtin_trap();
}

void Check_Certificates(const QByteArray& bytes, std::optional<QChar> separator, TCsv_Formulas formulas)
{
    const TTLS_Known_Cert_Read read = TLS_Known_Cert_From_Csv(bytes, Lang(), separator, formulas);
    if (read.Rows.size() > TLS_Known_Cert_Table_Rows || read.File_Row_Count != read.Rows.size()
        || (!read.Error.isEmpty() && !read.Rows.isEmpty()))
        __builtin_trap();
    if (!read.Error.isEmpty())
        return;
    const QVector<TTLS_Known_Cert_Row> rows = TLS_Known_Cert_Form_Rows(read);
    const QVector<TTLS_Known_Cert_Row> used = rows.mid(0, TLS_Known_Cert_Used_Rows(rows));
    for (const QChar out : {QChar(u','), QChar(u';')}) {
        for (const TCsv_Formulas way : {TCsv_Formulas::As_Is, TCsv_Formulas::As_Text}) {
            const TTLS_Known_Cert_Read again =
                TLS_Known_Cert_From_Csv(TLS_Known_Cert_To_Csv(rows, out, way), Lang(), {}, way);
            if (!again.Error.isEmpty() || again.Rows != used)
                __builtin_trap();
        }
    }
    Check_Formula_Cells(TLS_Known_Cert_Csv_Formula_Cells(rows), TLS_Known_Cert_Csv_Layout());
    const QString path = Fuzz_Path("TLS_Known_Cert-csv.xml");
    if (!Save_TLS_Known_Cert(path, rows).isEmpty())
        __builtin_trap();
    const TTLS_Known_Cert_Read saved = Read_TLS_Known_Cert(path, TLS_Known_Cert_Table_Rows);
    if (!saved.Error.isEmpty() || saved.Rows != used)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const std::optional<QChar> separator : {std::optional<QChar>(), std::optional<QChar>(u','),
                                                 std::optional<QChar>(u';'), std::optional<QChar>(u'\t')}) {
        for (const TCsv_Formulas formulas : {TCsv_Formulas::As_Is, TCsv_Formulas::As_Text}) {
            Check_Variables(bytes, separator, formulas);
            Check_Certificates(bytes, separator, formulas);
        }
    }
    return 0;
}
