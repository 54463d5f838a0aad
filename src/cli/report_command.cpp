#include "cli/cli_commands.h"
#include "cli/cli_modules.h"
#include "review/config_review.h"

#include "common/file_access.h"
#include "common/value_helpers.h"
#include "session/app_settings.h"
#include "session/app_state.h"
#include "session/program_folder.h"
#include "update/commissioning_report.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

int Run_Report(const QStringList& arguments, TCli_Streams& streams)
{
    const QString pdf_option = QStringLiteral("--pdf");
    const QString lang_option = QStringLiteral("--lang");
    const TParsed_Arguments parsed =
        Parse_Arguments(streams, "report", arguments, {}, {pdf_option, lang_option});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "report",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing CONFIG_DIR")
                               : QStringLiteral("only one CONFIG_DIR is reported at a time"));
    const QString pdf = parsed.Value(pdf_option);
    if (pdf.isEmpty())
        return Usage_Error(streams, "report", QStringLiteral("missing --pdf FILE"));
    const QString language = parsed.Value(lang_option);
    // A language is the name of a file in LANGUAGE/, never a path.
    if (!language.isEmpty()
        && (language.contains(u'/') || language.contains(u'\\') || language == QStringLiteral(".")
            || language == QStringLiteral("..")))
        return Usage_Error(streams, "report",
                           QStringLiteral("--lang takes a language name, such as Deutsch"));

    // main loaded the module for this command.
    if (!Load_Picture_Module().Module) {
        streams.Err << "tessara-cli report: " << Load_Picture_Module().Error << '\n';
        return Exit_Failure;
    }
    const QString config_dir = QDir::cleanPath(QFileInfo(parsed.Positional.first()).absoluteFilePath());
    if (const QString error = Config_Folder_Error(config_dir); !error.isEmpty()) {
        streams.Err << "tessara-cli report: " << error << '\n';
        return Exit_Failure;
    }

    // The texts as the window loads them: the language of the settings file, or the one
    // asked for, from AppDir/LANGUAGE.
    TApp_State app;
    app.Set_App_Dir(Resolve_App_Dir(Running_Program_Folders()));
    QString error;
    app.Settings = Read_Settings(app.Settings_Path(), &error);
    if (!error.isEmpty())
        streams.Err << "tessara-cli report: warning: " << error << '\n';
    if (!language.isEmpty())
        app.Settings.Language = language;
    const QString wanted = app.Settings.Language;
    if (const QString texts_error = app.Load_Texts(); !texts_error.isEmpty()) {
        streams.Err << "tessara-cli report: " << texts_error << '\n';
        return Exit_Failure;
    }
    if (!language.isEmpty() && app.Settings.Language != wanted) {
        streams.Err << "tessara-cli report: "
                    << QDir::toNativeSeparators(app.Language_Dir + u'/' + language + QStringLiteral(".lng"))
                    << ": no such language file\n";
        return Exit_Failure;
    }

    TReport_Input input;
    input.Config_Dir = config_dir;
    input.Decimal_Separator = Get_Decimal_Separator();
    input.At = QDateTime::currentDateTimeUtc();
    const TReport_Build build = Build_Commissioning_Report(input, app.Lang);
    if (!build.Ok()) {
        streams.Err << "tessara-cli report: " << build.Error << '\n';
        return Exit_Failure;
    }
    const QByteArray bytes = Load_Picture_Module().Module->Report_Pdf(build.Report, app.Lang);
    if (const QString write_error =
            Write_Named_Output(pdf, bytes, TFile_Access::Default, File_Limits::Unread);
        !write_error.isEmpty()) {
        streams.Err << "tessara-cli report: " << write_error << '\n';
        return Exit_Failure;
    }
    return Exit_Ok;
}
