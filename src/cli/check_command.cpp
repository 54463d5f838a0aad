#include "cli/cli_commands.h"
#include "review/config_review.h"

#include "common/terminal_text.h"
#include "common/value_helpers.h"
#include "compiler/bank_compiler.h"
#include "lang/lang_strings.h"
#include "params/tls_inspection.h"

#include <QDir>
#include <QFileInfo>

int Run_Check(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed =
        Parse_Arguments(streams, "check", arguments, {QStringLiteral("--strict")}, {});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "check",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing CONFIG_DIR")
                               : QStringLiteral("only one CONFIG_DIR is checked at a time"));
    const QString config_dir = QDir::cleanPath(parsed.Positional.first());
    if (const QString error = Config_Folder_Error(config_dir); !error.isEmpty()) {
        streams.Err << "tessara-cli check: " << error << '\n';
        return Exit_Failure;
    }

    // Findings are the result: they are printed with exit status 1 too.
    streams.Last_Result = Exit_Failure;
    // One line each; what they quote from the files cannot break or turn them.
    const auto print = [&](const QString& line) { streams.Out << Terminal_Text(line) << '\n'; };

    // The messages the forms show with the built-in English texts.
    const TLang_Strings lang;
    bool passes = true;
    bool all_loaded = true;
    bool warned = false;
    for (const TFile_Review& file : Review_Configuration(config_dir, lang)) {
        const QString name = file.Name + QStringLiteral(": ");
        if (!file.Load_Error.isEmpty()) {
            // The reader's message names the file itself.
            print(file.Load_Error);
            passes = all_loaded = false;
            continue;
        }
        if (!file.Exists && file.Refusal.isEmpty()) {
            print(name + QStringLiteral("not present (an empty table)"));
            continue;
        }
        if (!file.Refusal.isEmpty()) {
            print(
                name
                + (file.Exists ? QString() : QStringLiteral("not present; the form's defaults are refused: "))
                + file.Refusal);
        }
        for (const QString& loss : file.Losses)
            print(name + loss);
        if (file.Passes())
            print(name + QStringLiteral("ok"));
        passes = passes && file.Passes();
        for (const QString& warning : file.Warnings)
            print(QStringLiteral("warning: ") + warning);
        warned = warned || !file.Warnings.isEmpty();
    }

    if (!all_loaded) {
        print(QStringLiteral("banks: not compiled, a file above cannot be read"));
        return Exit_Failure;
    }
    // Warnings, as in the windows: they fail the check only when asked to.
    QString tls_error;
    const TConfig_Paths paths = Config_Paths(config_dir);
    const QStringList warnings = TLS_Warning_Lines(
        Inspect_TLS_Files(paths.Par_Gen, paths.TLS_Known_Cert, QDateTime::currentDateTimeUtc(), &tls_error),
        lang);
    for (const QString& warning : warnings)
        print(warning);
    if (parsed.Has_Flag(QStringLiteral("--strict")) && !warnings.isEmpty())
        passes = false;

    const TCompiled_Banks banks = Compile_Configuration(paths, Get_Decimal_Separator());
    if (!banks.Ok()) {
        print(QStringLiteral("banks: ") + banks.Error);
        return Exit_Failure;
    }
    streams.Out << "banks: ok, bank1.bin " << banks.Bank1.size() << " bytes, bank2.bin " << banks.Bank2.size()
                << " of at most " << Bank2_Layout::Capacity << " bytes\n";
    const bool strict = parsed.Has_Flag(QStringLiteral("--strict"));
    return passes && !(strict && warned) ? Exit_Ok : Exit_Failure;
}
