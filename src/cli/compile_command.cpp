#include "cli/cli_commands.h"
#include "cli/config_review.h"

#include "compiler/bank_files.h"
#include "common/value_helpers.h"

#include <QDir>
#include <QFileInfo>

int Run_Compile(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed = Parse_Arguments(arguments, {}, {QStringLiteral("--out")});
    if (!parsed.Error.isEmpty())
        return Usage_Error(streams, "compile", parsed.Error);
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "compile",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing CONFIG_DIR")
                               : QStringLiteral("only one CONFIG_DIR is compiled at a time"));

    const QString config_dir = QDir::cleanPath(parsed.Positional.first());
    // A mistyped folder would otherwise compile as an empty configuration.
    if (!QFileInfo(config_dir).isDir()) {
        streams.Err << "tessara-cli compile: " << QDir::toNativeSeparators(config_dir)
                    << ": no such folder\n";
        return Exit_Failure;
    }
    const QString out_dir = parsed.Value(QStringLiteral("--out")).isEmpty()
                                ? config_dir + QStringLiteral("/bin")
                                : QDir::cleanPath(parsed.Value(QStringLiteral("--out")));

    const TSaved_Banks saved =
        Compile_And_Save_Banks(Config_Paths(config_dir), out_dir, Get_Decimal_Separator());
    if (!saved.Ok()) {
        streams.Err << "tessara-cli compile: " << saved.Error() << '\n';
        return Exit_Failure;
    }
    const TCompiled_Banks& banks = saved.Banks;
    const QString shown = QDir::toNativeSeparators(out_dir);
    streams.Out << shown << '/' << Bank1_File_Name << ": " << banks.Bank1.size() << " bytes\n"
                << shown << '/' << Bank2_File_Name << ": " << banks.Bank2.size() << " bytes\n";
    return Exit_Ok;
}
