#include "cli/cli_commands.h"
#include "review/config_review.h"

#include "common/value_helpers.h"
#include "compiler/bank_diff.h"
#include "update/sent_banks.h"

#include <QDir>
#include <QFileInfo>

namespace {

// As diff(1): the same, different, trouble.
enum TDiff_Exit_Code { Exit_Diff_Same = 0, Exit_Diff_Changes = 1, Exit_Diff_Trouble = 2 };

// Returns the status so that a caller can report and leave in one statement. It must stay apart
// from 1, which tells a script that the banks differ.
int Trouble(TCli_Streams& streams, const QString& message)
{
    streams.Err << "tessara-cli diff: " << message << '\n';
    return Exit_Diff_Trouble;
}

} // namespace

int Run_Diff(const QStringList& arguments, TCli_Streams& streams)
{
    // Changes are a result; trouble is any failure, also of standard output.
    streams.Last_Result = Exit_Diff_Changes;
    streams.Output_Failure = Exit_Diff_Trouble;
    const QString json = QStringLiteral("--json");
    const TParsed_Arguments parsed = Parse_Arguments(streams, "diff", arguments, {json}, {});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.isEmpty() || parsed.Positional.size() > 2)
        return Usage_Error(streams, "diff",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing OLD NEW or CONFIG_DIR")
                               : QStringLiteral("too many folders (OLD NEW or CONFIG_DIR)"));
    for (const QString& folder : parsed.Positional) {
        if (!QFileInfo(folder).isDir())
            return Trouble(streams, QDir::toNativeSeparators(folder) + QStringLiteral(": no such folder"));
    }

    std::vector<TBank_Change> changes;
    if (parsed.Positional.size() == 2) {
        TBank_Pair old_pair;
        TBank_Pair new_pair;
        QString error = Read_Bank_Pair(QDir::cleanPath(parsed.Positional[0]), old_pair, TPair_Source::Named);
        if (error.isEmpty())
            error = Read_Bank_Pair(QDir::cleanPath(parsed.Positional[1]), new_pair, TPair_Source::Named);
        if (!error.isEmpty())
            return Trouble(streams, error);
        TBank_Diff diff = Compare_Bank_Pairs(old_pair, new_pair);
        if (!diff.Ok())
            return Trouble(streams, diff.Error);
        changes = std::move(diff.Changes);
    } else {
        const QString config_dir = QDir::cleanPath(parsed.Positional[0]);
        const TCompiled_Banks banks =
            Compile_Configuration(Config_Paths(config_dir), Get_Decimal_Separator());
        if (!banks.Ok())
            return Trouble(streams, banks.Error);
        TBank_Pair compiled;
        compiled.Bank1 = banks.Bank1;
        compiled.Bank2 = banks.Bank2;
        compiled.Where = config_dir + QStringLiteral(" (compiled)");
        TLast_Sent_Comparison comparison = Compare_With_Last_Sent(config_dir, compiled);
        switch (comparison.Kind) {
        case TLast_Sent_Comparison::TKind::Never_Sent:
            return Trouble(streams, QStringLiteral("%1: never sent: no banks kept in %2")
                                        .arg(QDir::toNativeSeparators(config_dir),
                                             QDir::toNativeSeparators(Last_Sent_Dir(config_dir))));
        case TLast_Sent_Comparison::TKind::Failed:
            return Trouble(streams, comparison.Error);
        case TLast_Sent_Comparison::TKind::Compared:
            break;
        }
        changes = std::move(comparison.Changes);
    }

    if (parsed.Has_Flag(json))
        streams.Out << QString::fromUtf8(Changes_To_Json(changes));
    else
        streams.Out << Changes_To_Text(changes);
    return changes.empty() ? Exit_Diff_Same : Exit_Diff_Changes;
}
