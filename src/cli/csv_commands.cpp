// export and import: a table of a configuration to and from a CSV file.
#include "cli/cli_commands.h"
#include "review/config_review.h"

#include "common/xml_file.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "tables/table_csv.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {

// The table a command works on; Table_Of makes it from the TABLE argument.
enum class TTable { Variables, Certificates };

// Numbers of the messages for a file with more rows than its table. Both texts are filled with the
// file's row count first and the table's size second.
constexpr int Text_Too_Many_Variables = 946;
constexpr int Text_Too_Many_Certificates = 822;

const QString Formulas_As_Text = QStringLiteral("--formulas-as-text");

TCsv_Formulas Formulas_Of(const TParsed_Arguments& parsed)
{
    return parsed.Has_Flag(Formulas_As_Text) ? TCsv_Formulas::As_Text : TCsv_Formulas::As_Is;
}

// The comparison is exact, letter case included: "Variables" gives nothing, which Check_Target
// turns into a usage error.
std::optional<TTable> Table_Of(const QString& name)
{
    if (name == QStringLiteral("variables"))
        return TTable::Variables;
    if (name == QStringLiteral("certificates"))
        return TTable::Certificates;
    return std::nullopt;
}

// Import passes true for tab_allowed and export false. A tab may be given as the word or as the
// character itself; an empty result means the value is not accepted.
std::optional<QChar> Separator_Of(const QString& value, bool tab_allowed)
{
    if (value == QStringLiteral(",") || value == QStringLiteral(";"))
        return value[0];
    if (tab_allowed && (value == QStringLiteral("tab") || value == QStringLiteral("\t")))
        return QChar(u'\t');
    return std::nullopt;
}

// Checks CONFIG_DIR and TABLE; returns Exit_Ok or the exit code to end with.
int Check_Target(TCli_Streams& streams, const char* command, const QString& config_dir, const QString& table)
{
    // The table name is tested before the folder, so a wrong name ends with status 2 even when the
    // folder is missing as well. Once this function has returned Exit_Ok, callers dereference
    // Table_Of for the same text without testing it again.
    if (!Table_Of(table))
        return Usage_Error(streams, command,
                           QStringLiteral("unknown table '%1': variables or certificates").arg(table));
    if (!QFileInfo(config_dir).isDir()) {
        streams.Err << "tessara-cli " << command << ": " << QDir::toNativeSeparators(config_dir)
                    << ": no such folder\n";
        return Exit_Failure;
    }
    return Exit_Ok;
}

} // namespace

int Run_Export(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed = Parse_Arguments(
        streams, "export", arguments, {Formulas_As_Text}, {QStringLiteral("--out"), QStringLiteral("--separator")});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 2)
        return Usage_Error(streams, "export",
                           QStringLiteral("expected CONFIG_DIR and variables|certificates"));
    std::optional<QChar> separator = QChar(u',');
    if (const QString value = parsed.Value(QStringLiteral("--separator")); !value.isEmpty())
        separator = Separator_Of(value, false);
    if (!separator)
        return Usage_Error(streams, "export", QStringLiteral("--separator takes , or ;"));
    const QString config_dir = QDir::cleanPath(parsed.Positional[0]);
    if (const int code = Check_Target(streams, "export", config_dir, parsed.Positional[1]); code != Exit_Ok)
        return code;

    // The table as its form shows it, and the rows its OK would save.
    const TConfig_Paths paths = Config_Paths(config_dir);
    const TLang_Strings lang;
    const TCsv_Formulas formulas = Formulas_Of(parsed);
    QByteArray csv;
    QString formula_cells; // named when they go out as they are
    TTable_Save_Loss loss;
    QString key;
    QString too_many;
    int table_rows = 0;
    if (*Table_Of(parsed.Positional[1]) == TTable::Variables) {
        const TIEC61850_Variables_Read read =
            Read_IEC61850_Variables(paths.IEC61850_Variables, IEC61850_Table_Rows);
        if (!read.Error.isEmpty()) {
            streams.Err << "tessara-cli export: " << read.Error << '\n';
            return Exit_Failure;
        }
        const QVector<TIEC61850_Variable_Row> rows = IEC61850_Form_Rows(read);
        csv = IEC61850_To_Csv(rows, *separator, formulas);
        if (formulas == TCsv_Formulas::As_Is)
            formula_cells = Csv_Cells_Text(IEC61850_Csv_Formula_Cells(rows), IEC61850_Csv_Layout(), lang);
        loss = IEC61850_Save_Loss(read);
        key = QStringLiteral("Name");
        too_many = lang[Text_Too_Many_Variables];
        table_rows = IEC61850_Table_Rows;
    } else {
        const TTLS_Known_Cert_Read read =
            Read_TLS_Known_Cert(paths.TLS_Known_Cert, TLS_Known_Cert_Table_Rows);
        if (!read.Error.isEmpty()) {
            streams.Err << "tessara-cli export: " << read.Error << '\n';
            return Exit_Failure;
        }
        const QVector<TTLS_Known_Cert_Row> rows = TLS_Known_Cert_Form_Rows(read);
        csv = TLS_Known_Cert_To_Csv(rows, *separator, formulas);
        if (formulas == TCsv_Formulas::As_Is)
            formula_cells =
                Csv_Cells_Text(TLS_Known_Cert_Csv_Formula_Cells(rows), TLS_Known_Cert_Csv_Layout(), lang);
        loss = TLS_Known_Cert_Save_Loss(read);
        key = QStringLiteral("Certificate");
        too_many = lang[Text_Too_Many_Certificates];
        table_rows = TLS_Known_Cert_Table_Rows;
    }
    // What the file holds beyond the saved rows stays out, as OK would leave it out;
    // say so, since nobody sees the table here.
    if (loss.First_Empty_Key > 0)
        streams.Err << "tessara-cli export: warning: "
                    << QStringLiteral("row %1 has an empty %2, which ends the list: %3 of the file's %4 rows "
                                      "exported")
                           .arg(loss.First_Empty_Key)
                           .arg(key)
                           .arg(loss.Saved_Rows)
                           .arg(loss.File_Rows)
                    << '\n';
    if (loss.Beyond_Table > 0)
        streams.Err << "tessara-cli export: warning: " << too_many.arg(loss.File_Rows).arg(table_rows)
                    << '\n';
    if (!formula_cells.isEmpty())
        streams.Err << "tessara-cli export: warning: " << lang[Txt::Msg_Csv_Formula_Cells].arg(formula_cells)
                    << '\n';

    if (const QString out = parsed.Value(QStringLiteral("--out")); !out.isEmpty()) {
        if (const QString error = Write_Named_Output(out, csv, TFile_Access::Default, File_Limits::Csv_File);
            !error.isEmpty()) {
            streams.Err << "tessara-cli export: " << error << '\n';
            return Exit_Failure;
        }
        return Exit_Ok;
    }
    // No CSV that import would refuse, wherever it goes.
    if (const QString refusal =
            Write_Limit_Refusal(QStringLiteral("standard output"), csv.size(), File_Limits::Csv_File);
        !refusal.isEmpty()) {
        streams.Err << "tessara-cli export: " << refusal << '\n';
        return Exit_Failure;
    }
    // The bytes as they are: the text stream would re-encode them.
    streams.Out.flush();
    if (std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout) != size_t(csv.size())
        || std::fflush(stdout) != 0) {
        streams.Err << "tessara-cli export: standard output cannot be written\n";
        return Exit_Failure;
    }
    return Exit_Ok;
}

int Run_Import(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed =
        Parse_Arguments(streams, "import", arguments, {Formulas_As_Text}, {QStringLiteral("--separator")});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 3)
        return Usage_Error(streams, "import",
                           QStringLiteral("expected CONFIG_DIR, variables|certificates and FILE"));
    std::optional<QChar> separator;
    if (const QString value = parsed.Value(QStringLiteral("--separator")); !value.isEmpty()) {
        separator = Separator_Of(value, true);
        if (!separator)
            return Usage_Error(streams, "import", QStringLiteral("--separator takes , or ; or tab"));
    }
    const QString config_dir = QDir::cleanPath(parsed.Positional[0]);
    if (const int code = Check_Target(streams, "import", config_dir, parsed.Positional[1]); code != Exit_Ok)
        return code;
    const QString csv_path = parsed.Positional[2];
    const TCsv_Formulas formulas = Formulas_Of(parsed);

    const TConfig_Paths paths = Config_Paths(config_dir);
    const TLang_Strings lang;
    const TFile_Review review =
        *Table_Of(parsed.Positional[1]) == TTable::Variables
            ? Review_Variables_Rows(paths.IEC61850_Variables,
                                    Read_IEC61850_Csv_File(csv_path, lang, separator, formulas), lang)
            : Review_Known_Certificates_Rows(
                paths.TLS_Known_Cert, Read_TLS_Known_Cert_Csv_File(csv_path, lang, separator, formulas),
                lang);
    const QString nothing_written = QStringLiteral("; nothing written\n");
    if (!review.Load_Error.isEmpty()) {
        streams.Err << "tessara-cli import: " << review.Load_Error << nothing_written;
        return Exit_Failure;
    }
    const QString refused =
        QStringLiteral("tessara-cli import: ") + QDir::toNativeSeparators(csv_path) + QStringLiteral(": ");
    if (!review.Refusal.isEmpty()) {
        streams.Err << refused << review.Refusal << nothing_written;
        return Exit_Failure;
    }
    if (!review.Losses.isEmpty()) {
        // The window shows such rows before its OK drops them; here nobody would see them.
        for (const QString& loss : review.Losses)
            streams.Err << refused << loss << nothing_written;
        return Exit_Failure;
    }
    if (const QString error = review.Save(); !error.isEmpty()) {
        streams.Err << "tessara-cli import: " << error << '\n';
        return Exit_Failure;
    }
    streams.Out << review.Name << ": written\n";
    return Exit_Ok;
}
