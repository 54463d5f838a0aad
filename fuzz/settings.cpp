// The settings file as it may stand beside the program: any bytes.
#include "session/app_settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz_Write_Input("Tessara.xml", data, size);
    const TApp_Settings settings = Read_Settings(path);
    // Whatever was read saves and reads back the same.
    const QString copy = Fuzz_Path("copy.xml");
    if (Save_Settings(copy, settings).isEmpty() && !(Read_Settings(copy) == settings))
        __builtin_trap();
    return 0;
}
