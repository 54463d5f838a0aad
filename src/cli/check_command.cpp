#include "cli/cli_commands.h"
#include "review/config_check.h"

#include "common/terminal_text.h"
#include "lang/lang_strings.h"

#include <QDateTime>
#include <QDir>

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
    // The messages the forms show with the built-in English texts.
    const TLang_Strings lang;
    const TConfig_Check check = Check_Configuration_Folder(
        config_dir, lang, parsed.Has_Flag(QStringLiteral("--strict")), QDateTime::currentDateTimeUtc());
    if (!check.Folder_Error.isEmpty()) {
        streams.Err << "tessara-cli check: " << check.Folder_Error << '\n';
        return Exit_Failure;
    }
    // Findings are the result: they are printed with exit status 1 too. One line each;
    // what they quote from the files cannot break or turn them.
    streams.Last_Result = Exit_Failure;
    for (const TCheck_Line& line : check.Lines)
        streams.Out << Terminal_Text(line.Text) << '\n';
    return check.Exit;
}
