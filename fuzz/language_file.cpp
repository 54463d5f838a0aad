// Language files come from anywhere: every byte sequence must load, and read piece by
// piece (as a file is) it must give the same texts as read at once.
#include "lang/lang_strings.h"

#include <QByteArray>

namespace {

TLang_Strings Read_In_Pieces(QByteArrayView bytes, qsizetype piece)
{
    TLanguage_File_Reader reader;
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype at = 0; at < bytes.size() && !reader.Needs_Second_Pass(); at += piece)
            reader.Feed(bytes.sliced(at, qMin(piece, bytes.size() - at)));
        if (reader.Finish())
            break;
    }
    TLang_Strings texts;
    reader.Apply_To(texts);
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static TLang_Strings whole;
    whole.Reset_To_Defaults();
    whole.Apply_Language_Text(Decode_Language_File(bytes.toByteArray()));
    if (whole.Size() != TLang_Strings::Count)
        __builtin_trap();
    // The piece size comes from the input, so that every cut is tried.
    const qsizetype piece = size == 0 ? 1 : 1 + qsizetype(data[0] % 17);
    const TLang_Strings pieces = Read_In_Pieces(bytes, piece);
    for (int i = 0; i < TLang_Strings::Count; ++i) {
        if (pieces[i] != whole[i] || pieces[i].size() > TLang_Strings::Max_Text_Length + 1)
            __builtin_trap();
    }
    return 0;
}
