#include "cli/cli_commands.h"
#include "review/config_check.h"

#include "common/terminal_text.h"
#include "compiler/bank_files.h"

#include <QDir>
#include <QFileInfo>

int Run_Compile(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed =
        Parse_Arguments(streams, "compile", arguments, {}, {QStringLiteral("--out")});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "compile",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing CONFIG_DIR")
                               : QStringLiteral("only one CONFIG_DIR is compiled at a time"));

    const QString config_dir = QDir::cleanPath(parsed.Positional.first());
    QString out_dir = parsed.Value(QStringLiteral("--out")).isEmpty()
                          ? config_dir + QStringLiteral("/bin")
                          : QDir::cleanPath(parsed.Value(QStringLiteral("--out")));
    // A folder named on the command line may be a link the user made; the bin folder
    // of a configuration may not (Save_Bank_Files refuses it).
    if (!parsed.Value(QStringLiteral("--out")).isEmpty() && QFileInfo(out_dir).isSymLink()) {
        if (const QString target = QFileInfo(out_dir).canonicalFilePath(); !target.isEmpty())
            out_dir = target;
    }

    const TConfig_Compile compile = Compile_Configuration_Folder(config_dir, out_dir);
    if (!compile.Ok()) {
        streams.Err << "tessara-cli compile: " << compile.Error << '\n';
        return Exit_Failure;
    }
    const TCompiled_Banks& banks = compile.Saved.Banks;
    const QString shown = Terminal_Text(QDir::toNativeSeparators(out_dir));
    streams.Out << shown << '/' << Bank1_File_Name << ": " << banks.Bank1.size() << " bytes\n"
                << shown << '/' << Bank2_File_Name << ": " << banks.Bank2.size() << " bytes\n";
    return Exit_Ok;
}
