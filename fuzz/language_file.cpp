// Language files come from anywhere: every byte sequence must load.
#include "lang/lang_strings.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TLang_Strings texts;
    texts.Reset_To_Defaults();
    texts.Apply_Language_Text(Decode_Language_File(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    if (texts.Size() != TLang_Strings::Count)
        __builtin_trap();
    return 0;
}
