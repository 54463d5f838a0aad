#include "cli/cli_commands.h"
#include "cli/cli_modules.h"
#include "review/config_review.h"

#include "common/terminal_text.h"
#include "common/xml_file.h"
#include "lang/lang_strings.h"
#include "tables/data_array_map.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

int Run_Map(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed = Parse_Arguments(streams, "map", arguments, {QStringLiteral("--json")},
                                                     {QStringLiteral("--svg"), QStringLiteral("--png")});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "map",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing CONFIG_DIR")
                               : QStringLiteral("only one CONFIG_DIR is mapped at a time"));
    // main loaded the module when the arguments asked for a picture.
    if (!parsed.Values.isEmpty() && !Load_Picture_Module().Module) {
        streams.Err << "tessara-cli map: " << Load_Picture_Module().Error << '\n';
        return Exit_Failure;
    }
    const QString config_dir = QDir::cleanPath(parsed.Positional.first());
    if (!QFileInfo(config_dir).isDir()) {
        streams.Err << "tessara-cli map: " << QDir::toNativeSeparators(config_dir) << ": no such folder\n";
        return Exit_Failure;
    }

    const TData_Array_Map_Read read = Read_Data_Array_Map(Config_Paths(config_dir).IEC61850_Variables);
    if (!read.Error.isEmpty()) {
        // The reader's message names the file itself.
        streams.Err << "tessara-cli map: " << read.Error << '\n';
        return Exit_Failure;
    }
    const TLang_Strings lang;
    if (parsed.Has_Flag(QStringLiteral("--json"))) {
        streams.Out << QString::fromUtf8(Data_Array_Map_Json(read.Map));
    } else {
        for (const TMap_Problem& problem : read.Map.Problems)
            streams.Out << Terminal_Text(Map_Problem_Text(problem, lang)) << '\n';
    }

    int code = Exit_Ok;
    for (const auto& [option, path] : parsed.Values) {
        // The option only says which format; the file gets exactly the name given.
        const QByteArray picture = Load_Picture_Module().Module->Draw(
            read.Map, lang, option == QStringLiteral("--svg") ? TPicture_Format::Svg : TPicture_Format::Png);
        const QString error = Write_Named_Output(path, picture, TFile_Access::Default, File_Limits::Unread);
        if (!error.isEmpty()) {
            streams.Err << "tessara-cli map: " << error << '\n';
            code = Exit_Failure;
        }
    }
    return code;
}
