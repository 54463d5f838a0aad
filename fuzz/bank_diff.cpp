// tessara-cli diff and the update dialog compare whatever bank pairs lie in the folders:
// old bank1, old bank2, new bank1, new bank2, split at the file separator.
#include "compiler/bank_diff.h"
#include "fuzz_support.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdint>

namespace {

bool Is_Fingerprint_Or_Null(const QJsonValue& value)
{
    static const QRegularExpression fingerprint(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){31}$"));
    return value.isNull() || (value.isString() && fingerprint.match(value.toString()).hasMatch());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> files = Fuzz_Split_Files(data, size);
    const TBank_Pair old_pair{files.value(0), files.value(1), QStringLiteral("old")};
    const TBank_Pair new_pair{files.value(2), files.value(3), QStringLiteral("new")};
    const TBank_Diff diff = Compare_Bank_Pairs(old_pair, new_pair);
    if (!diff.Ok()) {
        if (!diff.Changes.empty())
            __builtin_trap();
        return 0;
    }
    for (const TBank_Change& change : diff.Changes) {
        if (change.Section != TChange_Section::Secrets)
            continue;
        // The key and the passwords never carry a value, certificates only a fingerprint.
        const bool certificate = change.Field == QStringLiteral("Server_Certificate")
                                 || change.Field == QStringLiteral("Root_Certificate");
        if (certificate ? !(Is_Fingerprint_Or_Null(change.Old) && Is_Fingerprint_Or_Null(change.New))
                        : !(change.Old.isNull() && change.New.isNull()))
            __builtin_trap();
    }
    if (QJsonDocument::fromJson(Changes_To_Json(diff.Changes)).isNull())
        __builtin_trap();
    (void)Changes_To_Text(diff.Changes);
    // A pair that reads is the same as itself.
    const TBank_Diff same = Compare_Bank_Pairs(new_pair, new_pair);
    if (!same.Ok() || !same.Changes.empty())
        __builtin_trap();
    return 0;
}
