#include "review/config_review.h"

#include "common/file_access.h"
#include "compiler/compiled_texts.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "params/par_gen.h"
#include "params/par_gen_check.h"
#include "params/tls_inspection.h"
#include "tables/data_array_map.h"
#include "tables/iec61850_variables_file.h"
#include "tables/tls_known_cert_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Only a file that does not exist counts as absent: one that cannot be examined is
// reported by its reader.
bool Exists(const QString& path)
{
    return Probe_Path(path).State != TPath_State::Missing;
}

QStringList Loss_Sentences(const TTable_Save_Loss& loss, const char* key_column, const QString& too_many,
                           int table_rows)
{
    QStringList sentences;
    if (loss.First_Empty_Key > 0)
        sentences << QStringLiteral(
                         "row %1 has an empty %2, which ends the list: OK saves %3 of the file's %4 rows")
                         .arg(loss.First_Empty_Key)
                         .arg(QString::fromLatin1(key_column))
                         .arg(loss.Saved_Rows)
                         .arg(loss.File_Rows);
    if (loss.Beyond_Table > 0)
        sentences << too_many.arg(loss.File_Rows).arg(table_rows);
    return sentences;
}

// What the compile leaves out of the file or stores otherwise than written, read as the
// compile reads it (a missing Enable is no "Y" there).
QStringList Compile_Warnings(const std::vector<TCompile_Finding>& findings, const TLang_Strings& lang)
{
    QStringList warnings;
    for (const TCompile_Finding& finding : findings)
        warnings << Compile_Finding_Text(finding, lang);
    return warnings;
}

TFile_Review Review_Par_Gen(const QString& path, const TLang_Strings& lang)
{
    TFile_Review review{QStringLiteral("ParGen.xml"), path, Exists(path), {}, {}, {}, {}, {}};
    const TPar_Gen_Read read = Read_ParGen(path);
    if (!read.Error.isEmpty()) {
        review.Load_Error = read.Error;
        return review;
    }
    if (const std::optional<int> failed = Controllo_Dati(read.Values))
        review.Refusal = lang[*failed];
    review.Save = [path, values = read.Values] { return Write_ParGen(path, values); };
    TBank_Compiler compiler;
    if (compiler.Load_ParGen_Parameters(path).isEmpty())
        review.Warnings = Compile_Warnings(compiler.Findings, lang);
    return review;
}

TFile_Review Review_Variables(const QString& path, const TLang_Strings& lang)
{
    TFile_Review review =
        Review_Variables_Rows(path, Read_IEC61850_Variables(path, IEC61850_Table_Rows), lang);
    if (!review.Load_Error.isEmpty())
        return review;
    // Before the map's problems: a row the compile leaves out is on no map.
    TBank_Compiler compiler;
    if (compiler.Load_IEC61850_Variables(path, u'.').isEmpty())
        review.Warnings = Compile_Warnings(compiler.Findings, lang) + review.Warnings;
    return review;
}

TFile_Review Review_Known_Certificates(const QString& path, const TLang_Strings& lang)
{
    return Review_Known_Certificates_Rows(path, Read_TLS_Known_Cert(path, TLS_Known_Cert_Table_Rows), lang);
}

} // namespace

TFile_Review Review_Variables_Rows(const QString& path, const TIEC61850_Variables_Read& read,
                                   const TLang_Strings& lang)
{
    TFile_Review review{QStringLiteral("IEC61850_Variables.xml"), path, Exists(path), {}, {}, {}, {}, {}};
    if (!read.Error.isEmpty()) {
        review.Load_Error = read.Error;
        return review;
    }
    const QVector<TIEC61850_Variable_Row> rows = IEC61850_Form_Rows(read);
    review.Refusal = Controllo_Dati(rows, lang);
    review.Losses =
        Loss_Sentences(IEC61850_Save_Loss(read), "Name", lang[Txt::Vars_Too_Many_Rows], IEC61850_Table_Rows);
    review.Save = [path, rows] { return Save_IEC61850_Variables(path, rows); };
    // The layout of what the compile takes from the file, which the checks above do not see.
    const TData_Array_Map_Read map = Read_Data_Array_Map(path);
    if (map.Error.isEmpty()) {
        for (const TMap_Problem& problem : map.Map.Problems)
            review.Warnings << Map_Problem_Text(problem, lang);
    }
    return review;
}

TFile_Review Review_Known_Certificates_Rows(const QString& path, const TTLS_Known_Cert_Read& read,
                                            const TLang_Strings& lang)
{
    TFile_Review review{QStringLiteral("TLS_Known_Cert.xml"), path, Exists(path), {}, {}, {}, {}, {}};
    if (!read.Error.isEmpty()) {
        review.Load_Error = read.Error;
        return review;
    }
    // The certificates form has no content check: any text is a certificate.
    const QVector<TTLS_Known_Cert_Row> rows = TLS_Known_Cert_Form_Rows(read);
    review.Losses = Loss_Sentences(TLS_Known_Cert_Save_Loss(read), "Certificate",
                                   lang[Txt::Certs_Too_Many_Rows], TLS_Known_Cert_Table_Rows);
    review.Save = [path, rows] { return Save_TLS_Known_Cert(path, rows); };
    return review;
}

TConfig_Paths Config_Paths(const QString& config_dir)
{
    return {config_dir + QStringLiteral("/ParGen.xml"),
            config_dir + QStringLiteral("/IEC61850_Variables.xml"),
            config_dir + QStringLiteral("/TLS_Known_Cert.xml")};
}

QString Config_Folder_Error(const QString& config_dir)
{
    const QString shown = QDir::toNativeSeparators(config_dir);
    const TPath_Probe probe = Probe_Path(config_dir);
    if (probe.State == TPath_State::Missing)
        return shown + QStringLiteral(": no such folder");
    if (probe.State == TPath_State::Unusable)
        return probe.Error;
    if (!QFileInfo(config_dir).isDir())
        return shown + QStringLiteral(": not a folder");
    return {};
}

QVector<TFile_Review> Review_Configuration(const QString& config_dir, const TLang_Strings& lang)
{
    const TConfig_Paths paths = Config_Paths(config_dir);
    return {Review_Par_Gen(paths.Par_Gen, lang), Review_Variables(paths.IEC61850_Variables, lang),
            Review_Known_Certificates(paths.TLS_Known_Cert, lang)};
}

QString TLS_Finding_Line(const TTLS_Finding& finding, const TTLS_Inspection& inspection,
                         const TLang_Strings& lang)
{
    QString where = QString::fromLatin1(TLS_What_Name(finding.What));
    if (finding.Row > 0)
        where += QStringLiteral(" row %1").arg(finding.Row);
    QString line = QStringLiteral("%1: %2: %3")
                       .arg(QString::fromLatin1(TLS_Code_Name(finding.Code)), where,
                            TLS_Finding_Text(finding, inspection, lang));
    if (!finding.Detail.isEmpty())
        line += QStringLiteral(" (") + finding.Detail + u')';
    return line;
}

namespace {

// The findings check prints: none while TLS is off, those of the known certificates only
// while only known certificates are accepted.
std::vector<TConfig_Warning> TLS_Warnings(const TTLS_Inspection& inspection, const TLang_Strings& lang)
{
    std::vector<TConfig_Warning> warnings;
    if (!inspection.TLS_Enable)
        return warnings;
    for (const TTLS_Finding& f : inspection.Findings) {
        const bool known = f.What == TTLS_What::Known_Certificate;
        if (known && !inspection.Known_Only)
            continue;
        const QString file = known ? QStringLiteral("TLS_Known_Cert.xml") : QStringLiteral("ParGen.xml");
        const QString text = TLS_Finding_Line(f, inspection, lang);
        warnings.push_back({file, text, file + QStringLiteral(": warning: ") + text, false});
    }
    return warnings;
}

} // namespace

QStringList TLS_Warning_Lines(const TTLS_Inspection& inspection, const TLang_Strings& lang)
{
    QStringList lines;
    for (const TConfig_Warning& w : TLS_Warnings(inspection, lang))
        lines << w.Line;
    return lines;
}

TConfig_Warnings Review_Warnings(const QString& config_dir, const TLang_Strings& lang, const QDateTime& at)
{
    TConfig_Warnings out;
    bool all_loaded = true;
    for (const TFile_Review& file : Review_Configuration(config_dir, lang)) {
        const QString name = file.Name + QStringLiteral(": ");
        if (!file.Load_Error.isEmpty()) {
            // Told, not left out: what cannot be read cannot be judged either.
            out.Entries.push_back({file.Name, file.Load_Error, file.Load_Error, true});
            all_loaded = false;
            continue;
        }
        // A file the form would refuse still compiles, and its values are sent. Defaults
        // refused for want of ParGen.xml are not: the update asks about those itself, and
        // what a save would lose is no matter of the update.
        if (!file.Refusal.isEmpty() && file.Exists)
            out.Entries.push_back({file.Name, file.Refusal, name + file.Refusal, true});
        for (const QString& warning : file.Warnings)
            out.Entries.push_back({file.Name, warning, QStringLiteral("warning: ") + warning, false});
    }
    // As check: the TLS findings only of files that all could be read.
    if (!all_loaded)
        return out;
    const TConfig_Paths paths = Config_Paths(config_dir);
    QString tls_error;
    const TTLS_Inspection inspection = Inspect_TLS_Files(paths.Par_Gen, paths.TLS_Known_Cert, at, &tls_error);
    if (!tls_error.isEmpty())
        out.Entries.push_back({QStringLiteral("ParGen.xml"), tls_error, tls_error, true});
    for (TConfig_Warning& w : TLS_Warnings(inspection, lang))
        out.Entries.push_back(std::move(w));
    return out;
}
