#include "review/config_check.h"
#include "review/config_review.h"

#include "common/value_helpers.h"
#include "compiler/bank_compiler.h"
#include "params/tls_inspection.h"

QString TConfig_Check::First(TCheck_Line::TKind kind) const
{
    for (const TCheck_Line& line : Lines) {
        if (line.Kind == kind)
            return line.Text;
    }
    return {};
}

TConfig_Check Check_Configuration_Folder(const QString& config_dir, const TLang_Strings& lang, bool strict,
                                         const QDateTime& at)
{
    using TKind = TCheck_Line::TKind;
    TConfig_Check check;
    check.Exit = 1;
    check.Folder_Error = Config_Folder_Error(config_dir);
    if (!check.Folder_Error.isEmpty())
        return check;
    const auto add = [&](TKind kind, const QString& text) { check.Lines.append({kind, text}); };

    bool passes = true;
    bool all_loaded = true;
    bool warned = false;
    for (const TFile_Review& file : Review_Configuration(config_dir, lang)) {
        const QString name = file.Name + QStringLiteral(": ");
        if (!file.Load_Error.isEmpty()) {
            // The reader's message names the file itself.
            add(TKind::Problem, file.Load_Error);
            passes = all_loaded = false;
            continue;
        }
        if (!file.Exists && file.Refusal.isEmpty()) {
            add(TKind::Info, name + QStringLiteral("not present (an empty table)"));
            continue;
        }
        if (!file.Refusal.isEmpty()) {
            add(TKind::Problem,
                name
                    + (file.Exists ? QString()
                                   : QStringLiteral("not present; the form's defaults are refused: "))
                    + file.Refusal);
        }
        for (const QString& loss : file.Losses)
            add(TKind::Problem, name + loss);
        if (file.Passes())
            add(TKind::Info, name + QStringLiteral("ok"));
        passes = passes && file.Passes();
        for (const QString& warning : file.Warnings)
            add(TKind::Warning, QStringLiteral("warning: ") + warning);
        warned = warned || !file.Warnings.isEmpty();
    }

    if (!all_loaded) {
        add(TKind::Problem, QStringLiteral("banks: not compiled, a file above cannot be read"));
        return check;
    }
    // Warnings, as in the windows: they fail the check only when asked to.
    QString tls_error;
    const TConfig_Paths paths = Config_Paths(config_dir);
    const QStringList warnings =
        TLS_Warning_Lines(Inspect_TLS_Files(paths.Par_Gen, paths.TLS_Known_Cert, at, &tls_error), lang);
    for (const QString& warning : warnings)
        add(TKind::Warning, warning);
    if (strict && !warnings.isEmpty())
        passes = false;

    const TCompiled_Banks banks = Compile_Configuration(paths, Get_Decimal_Separator());
    if (!banks.Ok()) {
        add(TKind::Problem, QStringLiteral("banks: ") + banks.Error);
        return check;
    }
    add(TKind::Info, QStringLiteral("banks: ok, bank1.bin %1 bytes, bank2.bin %2 of at most %3 bytes")
                         .arg(banks.Bank1.size())
                         .arg(banks.Bank2.size())
                         .arg(Bank2_Layout::Capacity));
    check.Exit = passes && !(strict && warned) ? 0 : 1;
    return check;
}

TConfig_Compile Compile_Configuration_Folder(const QString& config_dir, const QString& out_dir)
{
    TConfig_Compile compile;
    // A mistyped folder would otherwise compile as an empty configuration.
    compile.Error = Config_Folder_Error(config_dir);
    if (!compile.Error.isEmpty())
        return compile;
    compile.Saved = Compile_And_Save_Banks(Config_Paths(config_dir), out_dir, Get_Decimal_Separator());
    compile.Error = compile.Saved.Error();
    return compile;
}
