#include "fleet/fleet_create.h"

#include "common/file_access.h"
#include "lang/lang_strings.h"
#include "params/par_gen_check.h"
#include "session/config_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>

namespace {

const QString Par_Gen_Name = QStringLiteral("ParGen.xml");
const QString Variables_Name = QStringLiteral("IEC61850_Variables.xml");
const QString Known_Name = QStringLiteral("TLS_Known_Cert.xml");

// The bytes of a template table file; nullopt when the template has none.
std::optional<QByteArray> Table_Bytes(const QString& path, QString& error)
{
    TFile_Content file = Read_Regular_File(path, File_Limits::Configuration_File);
    if (file.Missing)
        return std::nullopt;
    if (!file.Error.isEmpty()) {
        error = file.Error;
        return std::nullopt;
    }
    return std::move(file.Data);
}

QString Key_Name_Of(QString TPar_Gen::*value)
{
    for (const TPar_Gen_Key& key : Par_Gen_Keys()) {
        if (key.Text == value)
            return QString::fromLatin1(key.Name);
    }
    return {};
}

// The form's checks on par: the key of the first failing one and its message.
bool Form_Refusal(const TPar_Gen& par, const TLang_Strings& lang, TFleet_Unit& unit)
{
    const std::optional<TPar_Gen_Refusal> refusal = First_Refusal(par);
    if (!refusal)
        return false;
    unit.Column = Key_Name_Of(refusal->Value);
    unit.Reason = QStringLiteral("'%1': %2").arg(par.*refusal->Value, lang[refusal->Message]);
    return true;
}

// The new configuration: built whole in a hidden folder, then renamed into place.
QString Create_Unit(const TFleet_Template& fleet_template, const TPar_Gen& par, const QString& projects_dir,
                    const QString& name)
{
    int reason = 0;
    const QString building = Make_Building_Folder(projects_dir, reason);
    if (building.isEmpty())
        return QDir::toNativeSeparators(projects_dir) + QStringLiteral(": cannot make a folder there: ")
               + System_Reason(reason);
    const auto fail = [&](const QString& message) {
        QDir(building).removeRecursively();
        return message;
    };
    if (!QDir(building).mkdir(QStringLiteral("bin")))
        return fail(QDir::toNativeSeparators(building) + QStringLiteral(": cannot make its bin folder"));
    if (QString e = Write_ParGen(building + u'/' + Par_Gen_Name, par); !e.isEmpty())
        return fail(e);
    const std::pair<const std::optional<QByteArray>*, const QString*> tables[] = {
        {&fleet_template.Variables, &Variables_Name}, {&fleet_template.Known_Certificates, &Known_Name}};
    for (const auto& [bytes, file] : tables) {
        if (!*bytes)
            continue;
        if (QString e = Save_File_Atomic(building + u'/' + *file, **bytes, TFile_Access::Default,
                                         File_Limits::Configuration_File);
            !e.isEmpty())
            return fail(e);
    }
    const QString target = projects_dir + u'/' + name;
    if (const int e = Rename_Folder_Into_Place(building, target); e != 0)
        return fail(QDir::toNativeSeparators(target) + QStringLiteral(": ")
                    + (e == EEXIST || e == ENOTEMPTY ? QStringLiteral("made by someone else meanwhile")
                                                     : System_Reason(e)));
    return {};
}

// Every check of a unit runs whether or not it is then written, so that a judgement
// tells exactly what the making would do.
TFleet_Unit Make_Unit(const TFleet_Template& fleet_template, const TDevice_List& list, const TDevice_Row& row,
                      const TFleet_Create_Request& request, const TLang_Strings& lang, bool write)
{
    TFleet_Unit unit;
    unit.Line = row.Line;
    unit.Configuration = row.Configuration;
    const auto refuse = [&](const QString& column, const QString& reason) {
        unit.Outcome = TFleet_Outcome::Refused;
        unit.Column = column;
        unit.Reason = reason;
        return unit;
    };
    const TDevice_Values values = Device_Row_Values(row, list.Folder);
    if (values.Refused())
        return refuse(values.Column, values.Refusal);
    unit.Address = values.Address;

    const QString folder = request.Projects_Dir + u'/' + row.Configuration;
    const QFileInfo info(folder);
    const bool exists = info.exists() || info.isSymLink();
    if (exists && QDir::cleanPath(info.canonicalFilePath()) == fleet_template.Folder)
        return refuse(QStringLiteral("Configuration"),
                      QStringLiteral("'%1' is the template, which is never changed").arg(row.Configuration));
    if (exists && !request.Replace_Values) {
        unit.Refusal = TFleet_Refusal::Exists;
        return refuse(QStringLiteral("Configuration"),
                      QStringLiteral("a configuration '%1' exists already").arg(row.Configuration));
    }
    if (exists && !info.isDir())
        return refuse(QStringLiteral("Configuration"),
                      QStringLiteral("%1 is no configuration folder").arg(QDir::toNativeSeparators(folder)));

    TPar_Gen par = fleet_template.Par;
    if (exists) {
        const TPar_Gen_Read current = Read_ParGen(folder + u'/' + Par_Gen_Name);
        if (!current.Error.isEmpty())
            return refuse(Par_Gen_Name, current.Error);
        par = current.Values;
    }
    Apply_Device_Values(values, par);
    if (Form_Refusal(par, lang, unit))
        return refuse(unit.Column, unit.Reason);

    if (exists) {
        if (QString e = write ? Write_ParGen(folder + u'/' + Par_Gen_Name, par) : QString(); !e.isEmpty())
            return refuse(Par_Gen_Name, e);
        unit.Outcome = TFleet_Outcome::Rewritten;
    } else {
        if (QString e =
                write ? Create_Unit(fleet_template, par, request.Projects_Dir, row.Configuration) : QString();
            !e.isEmpty())
            return refuse(QStringLiteral("Configuration"), e);
        unit.Outcome = TFleet_Outcome::Created;
    }
    // A unit not made yet would get the template's known certificates, byte for byte.
    const QString known_from = exists || write ? folder : fleet_template.Folder;
    unit.Inspection = Inspect_TLS(par, known_from + u'/' + Known_Name,
                                  request.At.isValid() ? request.At : QDateTime::currentDateTimeUtc(),
                                  &unit.Inspection_Error);
    return unit;
}

QVector<TFleet_Unit> Create_Or_Judge(const TFleet_Template& fleet_template, const TDevice_List& list,
                                     const TFleet_Create_Request& request, const TLang_Strings& lang,
                                     const std::function<void(const TFleet_Unit&)>& done, bool write)
{
    QVector<TFleet_Unit> units;
    QStringList names;
    QVector<int> lines;
    for (const TDevice_Row& row : list.Rows) {
        // Folder names differ in letter case on some systems only: one unit per name.
        const qsizetype earlier = names.indexOf(row.Configuration.toLower());
        TFleet_Unit unit;
        if (earlier >= 0) {
            unit.Line = row.Line;
            unit.Configuration = row.Configuration;
            unit.Column = QStringLiteral("Configuration");
            unit.Reason =
                QStringLiteral("'%1' is named on line %2 already").arg(row.Configuration).arg(lines[earlier]);
        } else {
            unit = Make_Unit(fleet_template, list, row, request, lang, write);
            names << row.Configuration.toLower();
            lines << row.Line;
        }
        if (done)
            done(unit);
        units << unit;
    }
    return units;
}

} // namespace

TFleet_Template Read_Fleet_Template(const QString& folder)
{
    TFleet_Template result;
    const QFileInfo info(folder);
    result.Folder = QDir::cleanPath(info.canonicalFilePath());
    if (!info.isDir()) {
        result.Error = QDir::toNativeSeparators(folder) + QStringLiteral(": ")
                       + (info.exists() ? QStringLiteral("not a folder") : System_Reason(ENOENT));
        return result;
    }
    // Read between the saves of anyone else editing it.
    TFolder_Lock lock(folder, TFolder_Lock::Default_Wait_Ms, TLock_Mode::Shared);
    if (!lock.Error().isEmpty()) {
        result.Error = lock.Error();
        return result;
    }
    const TPar_Gen_Read par = Read_ParGen(folder + u'/' + Par_Gen_Name);
    if (!par.Error.isEmpty()) {
        result.Error = par.Error;
        return result;
    }
    result.Par = par.Values;
    result.Variables = Table_Bytes(folder + u'/' + Variables_Name, result.Error);
    if (result.Error.isEmpty())
        result.Known_Certificates = Table_Bytes(folder + u'/' + Known_Name, result.Error);
    return result;
}

QVector<TFleet_Unit> Fleet_Create(const TFleet_Template& fleet_template, const TDevice_List& list,
                                  const TFleet_Create_Request& request, const TLang_Strings& lang,
                                  const std::function<void(const TFleet_Unit&)>& done)
{
    return Create_Or_Judge(fleet_template, list, request, lang, done, true);
}

QVector<TFleet_Unit> Judge_Fleet_Create(const TFleet_Template& fleet_template, const TDevice_List& list,
                                        const TFleet_Create_Request& request, const TLang_Strings& lang)
{
    return Create_Or_Judge(fleet_template, list, request, lang, {}, false);
}
