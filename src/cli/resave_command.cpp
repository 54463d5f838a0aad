#include "cli/cli_commands.h"
#include "review/config_review.h"

#include "common/file_access.h"
#include "lang/lang_strings.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The bytes serve only to word the final message; whether a file is saved never depends on them.
QByteArray File_Bytes(const QString& path)
{
    return Read_Regular_File(path, File_Limits::Configuration_File).Data;
}

} // namespace

int Run_Resave(const QStringList& arguments, TCli_Streams& streams)
{
    const QString drop_option = QStringLiteral("--drop-lost-rows");
    const TParsed_Arguments parsed = Parse_Arguments(streams, "resave", arguments, {drop_option}, {});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "resave",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing CONFIG_DIR")
                               : QStringLiteral("only one CONFIG_DIR is resaved at a time"));
    const QString config_dir = QDir::cleanPath(parsed.Positional.first());
    if (const QString error = Config_Folder_Error(config_dir); !error.isEmpty()) {
        streams.Err << "tessara-cli resave: " << error << '\n';
        return Exit_Failure;
    }
    const bool drop_lost_rows = parsed.Has_Flag(drop_option);
    // A refused file leaves the others rewritten: what was written is told all the same.
    streams.Last_Result = Exit_Failure;

    const TLang_Strings lang;
    bool all_saved = true;
    int present = 0;
    for (const TFile_Review& file : Review_Configuration(config_dir, lang)) {
        // Only files the configuration has are brought up to date; none is created.
        if (!file.Exists)
            continue;
        ++present;
        const QString refused = QStringLiteral("tessara-cli resave: ") + file.Name + QStringLiteral(": ");
        const QString untouched = QStringLiteral("; left unchanged\n");
        if (!file.Load_Error.isEmpty()) {
            streams.Err << "tessara-cli resave: " << file.Load_Error << untouched;
            all_saved = false;
            continue;
        }
        if (!file.Refusal.isEmpty()) {
            streams.Err << refused << file.Refusal << untouched;
            all_saved = false;
            continue;
        }
        if (!file.Losses.isEmpty() && !drop_lost_rows) {
            // The form shows the table before its OK drops anything; here nobody sees it.
            for (const QString& loss : file.Losses)
                streams.Err << refused << loss << untouched;
            all_saved = false;
            continue;
        }
        const QByteArray before = File_Bytes(file.Path);
        if (const QString error = file.Save(); !error.isEmpty()) {
            streams.Err << "tessara-cli resave: " << error << '\n';
            all_saved = false;
            continue;
        }
        streams.Out << file.Name
                    << (File_Bytes(file.Path) == before ? ": rewritten, no change\n" : ": rewritten\n");
    }
    if (present == 0) {
        // Most likely a mistyped folder: say so rather than succeed with nothing done.
        streams.Err << "tessara-cli resave: " << QDir::toNativeSeparators(config_dir)
                    << ": holds none of ParGen.xml, IEC61850_Variables.xml, TLS_Known_Cert.xml\n";
        return Exit_Failure;
    }
    return all_saved ? Exit_Ok : Exit_Failure;
}
