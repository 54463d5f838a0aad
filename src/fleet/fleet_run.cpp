#include "fleet/fleet_run.h"

#include "common/start_program.h"
#include "lang/lang_strings.h"
#include "review/config_check.h"
#include "update/echo_client.h"
#include "update/ping_check.h"
#include "update/update_job.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <memory>

namespace {

// The row's Address cell as written; empty when it has none.
QString Address_Cell(const TDevice_Row& row)
{
    const QVector<TDevice_Column>& columns = Device_List_Columns();
    for (const TDevice_Cell& cell : row.Cells) {
        if (columns[cell.Column].Kind == TDevice_Column_Kind::Address)
            return cell.Text;
    }
    return {};
}

// The echo check and the updater's starter of the system, made at the first update unit
// and kept for the rest of the run: an updater left running at its time limit keeps the
// next units from starting another.
struct TSystem_Services {
    std::unique_ptr<TSystem_Echo_Client> Echo;
    std::unique_ptr<TSystem_Clock> Clock;
    std::unique_ptr<TPing_Check> Check;
    std::unique_ptr<TProcess_Starter> Starter;
};

void Set_Result(TFleet_Run_Outcome& outcome, int exit, const QString& error, const QString& warning)
{
    outcome.Exit = exit;
    if (exit != 0) {
        outcome.Result = TFleet_Result::Failed;
        outcome.Message = error.isEmpty() ? warning : error;
    } else if (!warning.isEmpty()) {
        outcome.Result = TFleet_Result::Warning;
        outcome.Message = warning;
    } else {
        outcome.Result = TFleet_Result::Ok;
        outcome.Message.clear();
    }
}

} // namespace

QString Fleet_Result_Name(TFleet_Result result)
{
    switch (result) {
    case TFleet_Result::Ok:
        return QStringLiteral("ok");
    case TFleet_Result::Warning:
        return QStringLiteral("warning");
    case TFleet_Result::Failed:
        return QStringLiteral("failed");
    case TFleet_Result::Not_Run:
        break;
    }
    return QStringLiteral("not_run");
}

QVector<TFleet_Run_Outcome> Run_Fleet(const TDevice_List& list, const TFleet_Run_Request& request,
                                      const TFleet_Services& services)
{
    // The messages of the checks and of the update in the built-in English texts.
    const TLang_Strings lang;
    const int count = int(list.Rows.size());
    QVector<TFleet_Run_Outcome> outcomes(count);
    for (int i = 0; i < count; ++i) {
        const TDevice_Row& row = list.Rows[i];
        outcomes[i].Configuration = row.Configuration;
        const QString address = Address_Cell(row);
        outcomes[i].Address = Canonical_Device_Address(address).value_or(address);
    }
    const QString projects_dir = QDir::cleanPath(QFileInfo(request.Projects_Dir).absoluteFilePath());
    const QString app_dir = QDir::cleanPath(QFileInfo(request.App_Dir).absoluteFilePath());
    // The exit status of the single command for a unit that cannot be started.
    const int not_found_exit = request.Job == TFleet_Job::Update ? int(Exit_Update_Compile) : 1;
    TSystem_Services system;

    for (int i = 0; i < count; ++i) {
        if (request.Stop_Requested && request.Stop_Requested())
            break;
        const TDevice_Row& row = list.Rows[i];
        TFleet_Run_Outcome& outcome = outcomes[i];
        if (request.Unit_Started)
            request.Unit_Started(i, count, row.Configuration);
        QElapsedTimer timer;
        timer.start();
        const QDateTime at = request.Clock ? request.Clock() : QDateTime::currentDateTimeUtc();
        const QString config_dir = projects_dir + u'/' + row.Configuration;

        if (const QString refusal = Configuration_Name_Refusal(row.Configuration); !refusal.isEmpty()) {
            Set_Result(outcome, not_found_exit, QStringLiteral("Configuration: ") + refusal, {});
        } else if (!QFileInfo::exists(config_dir)) {
            Set_Result(outcome, not_found_exit, QStringLiteral("configuration not found"), {});
        } else {
            switch (request.Job) {
            case TFleet_Job::Check: {
                const TConfig_Check check = Check_Configuration_Folder(config_dir, lang, false, at);
                Set_Result(outcome, check.Exit,
                           check.Folder_Error.isEmpty() ? check.First(TCheck_Line::TKind::Problem)
                                                        : check.Folder_Error,
                           check.First(TCheck_Line::TKind::Warning));
                break;
            }
            case TFleet_Job::Compile: {
                const TConfig_Compile compile =
                    Compile_Configuration_Folder(config_dir, config_dir + QStringLiteral("/bin"));
                Set_Result(outcome, compile.Ok() ? 0 : 1, compile.Error, {});
                break;
            }
            case TFleet_Job::Update: {
                const QString typed = Address_Cell(row);
                if (typed.isEmpty()) {
                    // What update says without --ip, but no usage: the list is at fault.
                    Set_Result(outcome, 2, QStringLiteral("Address: the row has no device address"), {});
                    break;
                }
                if (!Canonical_Device_Address(typed)) {
                    Set_Result(outcome, 2,
                               QStringLiteral("Address: '%1' is not a device address A.B.C.D (four numbers 0 "
                                              "to 255, the first not 0)")
                                   .arg(typed),
                               {});
                    break;
                }
                TPing_Check* check = services.Check;
                if (!check) {
                    if (!system.Check) {
                        system.Echo = std::make_unique<TSystem_Echo_Client>(TPing_Check::Echo_Timeout_Ms);
                        system.Clock = std::make_unique<TSystem_Clock>();
                        system.Check = std::make_unique<TPing_Check>(*system.Echo, *system.Clock);
                    }
                    check = system.Check.get();
                }
                TProgram_Starter* starter = services.Starter;
                if (!starter) {
                    if (!system.Starter)
                        system.Starter = std::make_unique<TProcess_Starter>(Update_Job_Updater_Limit_Ms);
                    starter = system.Starter.get();
                }
                TUpdate_Job job;
                job.Device_Address = typed;
                job.Update_Option = request.Update_Option;
                job.Read_Back = request.Read_Back;
                job.App_Dir = app_dir;
                job.Project_Dir = config_dir;
                job.Program_Name = request.Program_Name;
                job.Clock = request.Clock;
                QString first_error;
                QString first_warning;
                const int exit = Run_Update_Job(
                    job, *check, starter, lang, [&](TUpdate_Line_Kind kind, const QString& line) {
                        if (kind == TUpdate_Line_Kind::Error && first_error.isEmpty())
                            first_error = line;
                        if (kind == TUpdate_Line_Kind::Warning && first_warning.isEmpty())
                            first_warning = line;
                    });
                Set_Result(outcome, exit, first_error, first_warning);
                break;
            }
            }
        }
        outcome.Seconds = double(timer.nsecsElapsed()) / 1e9;
        if (request.Unit_Finished)
            request.Unit_Finished(i, outcome);
        if (outcome.Result == TFleet_Result::Failed && !request.Keep_Going)
            break;
    }
    return outcomes;
}
