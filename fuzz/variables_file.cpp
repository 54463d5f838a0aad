// IEC61850_Variables.xml as the variables table reads it: any bytes.
#include "fuzz/fuzz_support.h"
#include "lang/lang_strings.h"
#include "tables/iec61850_variables_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TLang_Strings lang;
    const QString path = Fuzz_Write_Input("IEC61850_Variables.xml", data, size);
    const TIEC61850_Variables_Read read = Read_IEC61850_Variables(path, IEC61850_Table_Rows);
    if (read.Rows.size() > IEC61850_Table_Rows || read.File_Row_Count < read.Rows.size())
        __builtin_trap();
    // The check on OK reads the numbers of every enabled row; it must take any text.
    (void)Controllo_Dati(read.Rows, lang);
    if (!read.Error.isEmpty())
        return 0;
    // The rows the table keeps save and read back cell for cell.
    const QString copy = Fuzz_Path("IEC61850_Variables-copy.xml");
    if (!Save_IEC61850_Variables(copy, read.Rows).isEmpty())
        __builtin_trap();
    const TIEC61850_Variables_Read again = Read_IEC61850_Variables(copy, IEC61850_Table_Rows);
    const qsizetype used = IEC61850_Used_Rows(read.Rows);
    if (!again.Error.isEmpty() || again.Rows != read.Rows.mid(0, used))
        __builtin_trap();
    return 0;
}
