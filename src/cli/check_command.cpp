/*
 * Checks one configuration folder from the command line and reports through its output and exit
 * code. It goes from cheap to costly: arguments, folder, review of the files, TLS files, and last
 * a compilation of the banks in memory. Findings are collected rather than ending the run at the
 * first one, so a single run lists as much as it can. A file that cannot be read stops it before
 * the later stages.
 */
#include "cli/cli_commands.h"
#include "cli/config_review.h"

#include "compiler/bank_compiler.h"
#include "lang/lang_strings.h"
#include "common/value_helpers.h"
#include "params/tls_inspection.h"

#include <QDir>
#include <QFileInfo>

int Run_Check(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed = Parse_Arguments(arguments, {QStringLiteral("--strict")}, {});
    if (!parsed.Error.isEmpty())
        return Usage_Error(streams, "check", parsed.Error);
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

    // The messages the forms show with the built-in English texts.
    const TLang_Strings lang;
    // These three are kept apart: passes holds the verdict, all_loaded decides whether compiling
    // makes sense, and warned counts only under --strict.
    bool passes = true;
    bool all_loaded = true;
    bool warned = false;
    for (const TFile_Review& file : Review_Configuration(config_dir, lang)) {
        const QString name = file.Name + QStringLiteral(": ");
        if (!file.Load_Error.isEmpty()) {
            // The reader's message names the file itself.
            streams.Out << file.Load_Error << '\n';
            passes = all_loaded = false;
            continue;
        }
        // A missing file whose defaults are accepted is no fault: it leaves passes alone. One
        // whose defaults are refused goes on and is reported below.
        if (!file.Exists && file.Refusal.isEmpty()) {
            streams.Out << name << "not present (an empty table)\n";
            continue;
        }
        if (!file.Refusal.isEmpty()) {
            streams.Out << name
                        << (file.Exists ? QString()
                                        : QStringLiteral("not present; the form's defaults "
                                                         "are refused: "))
                        << file.Refusal << '\n';
        }
        for (const QString& loss : file.Losses)
            streams.Out << name << loss << '\n';
        if (file.Passes())
            streams.Out << name << "ok\n";
        // Once false it stays false, whatever later files give.
        passes = passes && file.Passes();
        for (const QString& warning : file.Warnings)
            streams.Out << "warning: " << warning << '\n';
        warned = warned || !file.Warnings.isEmpty();
    }

    // The loop has finished by now, so the unreadable files have all been named before the run
    // ends.
    if (!all_loaded) {
        streams.Out << "banks: not compiled, a file above cannot be read\n";
        return Exit_Failure;
    }
    // Warnings, as in the windows: they fail the check only when asked to.
    QString tls_error;
    const TConfig_Paths paths = Config_Paths(config_dir);
    const QStringList warnings = TLS_Warning_Lines(
        Inspect_TLS_Files(paths.Par_Gen, paths.TLS_Known_Cert, QDateTime::currentDateTimeUtc(), &tls_error),
        lang);
    for (const QString& warning : warnings)
        streams.Out << warning << '\n';
    // Lowers the verdict but does not return, so the result of the compilation is still printed.
    if (parsed.Has_Flag(QStringLiteral("--strict")) && !warnings.isEmpty())
        passes = false;

    const TCompiled_Banks banks = Compile_Configuration(paths, Get_Decimal_Separator());
    // A failed compilation fails the check even when each file passed on its own.
    if (!banks.Ok()) {
        streams.Out << "banks: " << banks.Error << '\n';
        return Exit_Failure;
    }
    streams.Out << "banks: ok, bank1.bin " << banks.Bank1.size() << " bytes, bank2.bin " << banks.Bank2.size()
                << " of at most " << Bank2_Layout::Capacity << " bytes\n";
    const bool strict = parsed.Has_Flag(QStringLiteral("--strict"));
    // A run can print "banks: ok" and still fail. With warnings from the review alone, passes is
    // true: the result is Exit_Ok without --strict and Exit_Failure with it.
    return passes && !(strict && warned) ? Exit_Ok : Exit_Failure;
}
