// ParGen.xml as a colleague or a text editor may have left it: any bytes.
#include "params/par_gen.h"
#include "fuzz/fuzz_support.h"
#include "params/par_gen_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz_Write_Input("ParGen.xml", data, size);
    const TPar_Gen_Read read = Read_ParGen(path);
    // The check on OK reads every number of the set; it must take any text.
    (void)Controllo_Dati(read.Values);
    if (!read.Error.isEmpty())
        return 0;
    // What was read saves, reads back the same, and saves again to the same bytes: a
    // file opened and confirmed unchanged compiles as before.
    const QString copy = Fuzz_Path("ParGen-copy.xml");
    if (!Write_ParGen(copy, read.Values).isEmpty())
        __builtin_trap();
    const TPar_Gen_Read again = Read_ParGen(copy);
    if (!again.Error.isEmpty() || !(again.Values == read.Values))
        __builtin_trap();
    const QByteArray first = Fuzz_Read_File(copy);
    if (!Write_ParGen(copy, again.Values).isEmpty() || Fuzz_Read_File(copy) != first)
        __builtin_trap();
    return 0;
}
