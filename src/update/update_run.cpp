#include "update/update_run.h"

#include "common/build_identity.h"
#include "common/file_access.h"
#include "common/start_program.h"
#include "compiler/bank_files.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "update/echo_client.h"
#include "update/ping_check.h"
#include "update/sent_banks.h"
#include "update/update_record.h"
#include "update/updater_guard.h"
#include "update/updater_launch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

// Far above any firmware image; the updater alone reads it, the run only hashes it.
constexpr qint64 Firmware_Image_Limit = qint64(256) * 1024 * 1024;

// What the run's record tells besides the outcome.
struct TRun_Facts {
    std::optional<QByteArray> Bank1, Bank2; // the pair handed to the updater
    std::optional<QString> Firmware_Sha256;
    std::optional<int> Changes;
    QString Note; // what the record adds to the outcome's message
};

// The SHA-256 of the firmware image as the updater finds it; empty with why in error.
QString Firmware_Sha256(const QString& path, QString& error)
{
    TInput_File file;
    if (!file.Open(path, Firmware_Image_Limit)) {
        error = file.Missing()
                    ? QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), System_Reason(ENOENT))
                    : file.Error();
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (;;) {
        const QByteArray piece = file.Read(1 << 20);
        if (piece.isEmpty())
            break;
        hash.addData(piece);
    }
    if (!file.Error().isEmpty()) {
        error = file.Error();
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

TUpdate_Outcome Run_Steps(const TUpdate_Request& request, TPing_Check& check, TProgram_Starter* starter,
                          TRun_Facts& facts)
{
    TUpdate_Outcome outcome;
    const auto end = [&outcome](TUpdate_End how, int text, const QString& file = {}) {
        outcome.End = how;
        outcome.Text = text;
        if (!file.isEmpty())
            outcome.File = QDir::toNativeSeparators(file);
        return outcome;
    };

    // Told before anything starts: what the updater would miss.
    if (Includes_Firmware(request.Update_Option)) {
        const QFileInfo image(Firmware_Image_Path(request.App_Dir));
        if (!image.isFile())
            return end(TUpdate_End::Firmware_Missing, Txt::Boot_Firmware_Missing, image.filePath());
        // An empty image is no firmware: the device would be left with none.
        if (image.size() == 0)
            return end(TUpdate_End::Firmware_Missing, Txt::Boot_Firmware_Empty, image.filePath());
    }
    const TUpdater_Launch launch = Find_Updater_Launch(request.App_Dir);
    if (!launch.Exists)
        return end(TUpdate_End::Updater_Missing, Txt::Boot_Updater_Missing, launch.Updater);
    if (launch.Needs_Missing_Wine())
        return end(TUpdate_End::Needs_Wine, Txt::Boot_Updater_Needs_Wine, launch.Updater);
    QStringList file_names;
    if (launch.Windows) {
        // The updater reads the paths of its parameter file as Windows paths.
        const TWindows_Paths windows = Windows_Paths(launch.Winepath, Operation_Files(request));
        if (!windows.Error.isEmpty()) {
            outcome.Error = windows.Error;
            return end(TUpdate_End::Updater_Not_Started, Txt::Boot_Updater_Not_Started, launch.Updater);
        }
        file_names = windows.Paths;
    }

    // One updater at a time per AppDir: it reads its parameter file there.
    TUpdater_Claim claim;
    if (!claim.Claim(request.App_Dir))
        return end(TUpdate_End::Updater_Still_Running, Txt::Boot_Updater_Still_Running);
    if (!claim.Error().isEmpty())
        facts.Note = QStringLiteral("updater not recorded as running: ") + claim.Error();

    // One form of the address for the check, the settings and the parameter file: the
    // ping program would read "010" as octal. Text that is no address goes to the check
    // as it is, which refuses it.
    const QString address = Canonical_Device_Address(request.Device_Address).value_or(request.Device_Address);
    const auto passed = [&](TUpdate_Step step) {
        if (request.Step_Passed)
            request.Step_Passed(step, address);
    };
    if (!check.Send_Ping(address)) {
        // ping_res 2: an echo went unanswered; 0: none could be sent at all.
        if (check.ping_res == 2)
            return end(TUpdate_End::Device_Not_Found, Txt::Boot_Device_Not_Found);
        outcome.Error = check.Error;
        return end(TUpdate_End::Address_Error, Txt::Boot_Check_Address);
    }
    outcome.Device_Address = address;
    passed(TUpdate_Step::Device_Answered);

    // The banks as the updater finds them when it starts: what it is given is what is
    // kept, whatever happens to the files while it runs. Missing banks are the
    // updater's to meet, as ever; then nothing was sent to keep.
    const QString bin_dir = request.Project_Dir + QStringLiteral("/bin");
    const bool gives_banks = request.Update_Option != Firmware_Only
                             && QFileInfo::exists(bin_dir + u'/' + QLatin1String(Bank1_File_Name))
                             && QFileInfo::exists(bin_dir + u'/' + QLatin1String(Bank2_File_Name));
    // Held until the updater has ended: a compile from elsewhere waits for it.
    TSettled_Pair_Lock pair_lock;
    TBank_Pair given;
    QString read_error;
    if (gives_banks) {
        pair_lock = Lock_Settled_Pair(bin_dir);
        if (!pair_lock.Error.isEmpty()) {
            outcome.Error = pair_lock.Error;
            return end(TUpdate_End::Banks_Unusable, TUpdate_Outcome::No_Text);
        }
        read_error = Read_Bank_Pair(bin_dir, given);
        if (request.Compiled
            && (!read_error.isEmpty() || given.Bank1 != request.Compiled->Bank1
                || given.Bank2 != request.Compiled->Bank2)) {
            outcome.Error =
                read_error.isEmpty()
                    ? QStringLiteral("%1: the banks were replaced by another save after this update "
                                     "compiled them; not sent")
                          .arg(QDir::toNativeSeparators(bin_dir))
                    : read_error;
            return end(TUpdate_End::Banks_Unusable, TUpdate_Outcome::No_Text);
        }
    }

    TUpdater_Parameters parameters = request;
    parameters.Device_Address = address;
    outcome.Error = Compile_XML_Parameter_New_Boot(parameters, file_names);
    if (!outcome.Error.isEmpty())
        return end(TUpdate_End::Save_Failed, TUpdate_Outcome::No_Text);
    passed(TUpdate_Step::Parameters_Written);

    if (!starter) {
        outcome.Error = QStringLiteral("no way to start programs");
        return end(TUpdate_End::Updater_Not_Started, Txt::Boot_Updater_Not_Started, launch.Updater);
    }
    // The image as the updater finds it when it starts.
    QString firmware_sha256;
    QString firmware_error;
    if (Includes_Firmware(request.Update_Option))
        firmware_sha256 = Firmware_Sha256(Firmware_Image_Path(request.App_Dir), firmware_error);
    // Compared before the pair can be kept: the changes since the pair sent before.
    std::optional<int> changes;
    if (gives_banks && read_error.isEmpty()) {
        const TLast_Sent_Comparison comparison = Compare_With_Last_Sent(request.Project_Dir, given);
        if (comparison.Kind == TLast_Sent_Comparison::TKind::Compared)
            changes = int(comparison.Changes.size());
    }

    const std::function<void(pid_t)> told_before = starter->On_Started;
    starter->On_Started = [&](pid_t pid) {
        claim.Started(pid);
        if (told_before)
            told_before(pid);
    };
    const TProgram_Run run = starter->Start_Program(launch.Program(), launch.Parameter(), 0);
    starter->On_Started = told_before;
    if (!run.Started) {
        outcome.Error = launch.Windows ? QStringLiteral("%1: %2").arg(launch.Wine, run.Error) : run.Error;
        return end(TUpdate_End::Updater_Not_Started, Txt::Boot_Updater_Not_Started, launch.Updater);
    }
    if (gives_banks && read_error.isEmpty()) {
        facts.Bank1 = given.Bank1;
        facts.Bank2 = given.Bank2;
        facts.Changes = changes;
    }
    if (Includes_Firmware(request.Update_Option)) {
        if (firmware_sha256.isEmpty())
            facts.Note += (facts.Note.isEmpty() ? QString() : QStringLiteral("; "))
                          + QStringLiteral("firmware image not hashed: ") + firmware_error;
        else
            facts.Firmware_Sha256 = firmware_sha256;
    }
    if (run.Timed_Out) {
        // Left running: its process stays recorded until it ends.
        if (run.Pid > 0 && Running_Process(run.Pid).Pid != 0) {
            claim.Started(run.Pid);
            claim.Leave_Running();
        }
        outcome.Limit_Ms = starter->Limit_Ms();
        return end(TUpdate_End::Updater_Timed_Out, TUpdate_Outcome::No_Text, launch.Updater);
    }
    claim.Ended();
    // Only a run that ended with status 0 put the pair on the device; any other leaves
    // the pair kept before as the last one sent.
    if (gives_banks && run.Succeeded())
        outcome.Sent_Error =
            read_error.isEmpty() ? Keep_Last_Sent_Pair(request.Project_Dir, given) : read_error;
    if (!run.Succeeded()) {
        outcome.Exit_Status = run.Exit_Status;
        outcome.Crashed = run.Crashed;
        return end(TUpdate_End::Updater_Failed, TUpdate_Outcome::No_Text, launch.Updater);
    }
    return end(TUpdate_End::Updater_Ran, TUpdate_Outcome::No_Text, launch.Updater);
}

const char* Result_Of(TUpdate_End end)
{
    switch (end) {
    case TUpdate_End::Firmware_Missing:
    case TUpdate_End::Updater_Missing:
    case TUpdate_End::Needs_Wine:
    case TUpdate_End::Save_Failed:
    case TUpdate_End::Updater_Not_Started:
        return Update_Result::Not_Started;
    case TUpdate_End::Device_Not_Found:
    case TUpdate_End::Address_Error:
        return Update_Result::Not_Reachable;
    case TUpdate_End::Banks_Unusable:
    case TUpdate_End::Updater_Still_Running:
        return Update_Result::Refused;
    case TUpdate_End::Updater_Ran:
    case TUpdate_End::Updater_Failed:
        return Update_Result::Ended;
    case TUpdate_End::Updater_Timed_Out:
        return Update_Result::Timed_Out;
    }
    return Update_Result::Not_Started;
}

// The outcome in English, as the record keeps it.
QString Record_Message(const TUpdate_Outcome& outcome, const QString& note, double seconds)
{
    static const TLang_Strings english;
    QString message;
    switch (outcome.End) {
    case TUpdate_End::Updater_Ran:
        message = QStringLiteral("updater ended with status 0");
        break;
    case TUpdate_End::Updater_Failed:
        message = outcome.Crashed ? QStringLiteral("updater ended by signal %1").arg(outcome.Exit_Status)
                                  : QStringLiteral("updater ended with status %1").arg(outcome.Exit_Status);
        break;
    case TUpdate_End::Updater_Timed_Out:
        message = QStringLiteral("updater still running after %1 s; left running").arg(qint64(seconds));
        break;
    case TUpdate_End::Address_Error:
        message = Outcome_Message(outcome, english);
        if (!outcome.Error.isEmpty())
            message += QStringLiteral(" (%1)").arg(outcome.Error);
        break;
    default:
        message = Outcome_Message(outcome, english);
        break;
    }
    for (const QString& more : {outcome.Sent_Error, note}) {
        if (!more.isEmpty())
            message += QStringLiteral("; ") + more;
    }
    return message;
}

QString System_User()
{
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}

// What every record of request holds, whatever the run came to.
TUpdate_Record Request_Record(const TUpdate_Request& request)
{
    TUpdate_Record record;
    const QDateTime now = request.Clock ? request.Clock() : QDateTime::currentDateTimeUtc();
    record.Time = now.toUTC().toString(Qt::ISODate);
    record.User = System_User();
    record.Host = QSysInfo::machineHostName();
    record.Program = request.Program_Name + u' ' + QLatin1String(Build_Identity::Software_Version);
    record.Address = Canonical_Device_Address(request.Device_Address).value_or(request.Device_Address);
    record.Option = request.Update_Option;
    record.Read_Back = request.Read_Back;
    return record;
}

} // namespace

QString Record_Update_Not_Started(const TUpdate_Request& request, const QString& message, double seconds)
{
    TUpdate_Record record = Request_Record(request);
    record.Result = QLatin1String(Update_Result::Not_Started);
    record.Seconds = seconds;
    record.Message = message;
    return Append_Update_Record(request.Project_Dir, record);
}

TUpdate_Outcome Run_Update(const TUpdate_Request& request, TPing_Check& check, TProgram_Starter* starter)
{
    QElapsedTimer clock;
    clock.start();
    TRun_Facts facts;
    TUpdate_Outcome outcome = Run_Steps(request, check, starter, facts);
    const double seconds = double(clock.elapsed()) / 1000.0;

    TUpdate_Record record = Request_Record(request);
    if (facts.Bank1 && facts.Bank2) {
        record.Bank1_Sha256 = Sha256_Hex(*facts.Bank1);
        record.Bank2_Sha256 = Sha256_Hex(*facts.Bank2);
    }
    record.Firmware_Sha256 = facts.Firmware_Sha256;
    record.Changes = facts.Changes;
    record.Result = QLatin1String(Result_Of(outcome.End));
    if (outcome.End == TUpdate_End::Updater_Ran
        || (outcome.End == TUpdate_End::Updater_Failed && !outcome.Crashed))
        record.Exit = outcome.Exit_Status;
    record.Seconds = seconds;
    record.Message = Record_Message(outcome, facts.Note, seconds);
    outcome.Record_Error = Append_Update_Record(request.Project_Dir, record);
    return outcome;
}

QString Outcome_Message(const TUpdate_Outcome& outcome, const TLang_Strings& lang)
{
    switch (outcome.End) {
    case TUpdate_End::Save_Failed:
    case TUpdate_End::Banks_Unusable:
        return outcome.Error;
    case TUpdate_End::Updater_Not_Started:
        return lang[outcome.Text].arg(outcome.File, outcome.Error);
    case TUpdate_End::Firmware_Missing:
    case TUpdate_End::Updater_Missing:
    case TUpdate_End::Needs_Wine:
        return lang[outcome.Text].arg(outcome.File);
    case TUpdate_End::Device_Not_Found:
    case TUpdate_End::Address_Error:
    case TUpdate_End::Updater_Still_Running:
        return lang[outcome.Text];
    case TUpdate_End::Updater_Failed: {
        // A signal by its name, as a shell would tell it.
        const char* signal = outcome.Crashed ? sigabbrev_np(outcome.Exit_Status) : nullptr;
        const QString status = !outcome.Crashed ? QString::number(outcome.Exit_Status)
                               : signal         ? QStringLiteral("SIG") + QString::fromLatin1(signal)
                                                : QStringLiteral("signal %1").arg(outcome.Exit_Status);
        return lang[Txt::Boot_Updater_Failed].arg(outcome.File, status);
    }
    case TUpdate_End::Updater_Timed_Out:
        return lang[Txt::Boot_Updater_Timed_Out].arg(outcome.File, Minutes_Seconds(outcome.Limit_Ms));
    case TUpdate_End::Updater_Ran:
        break;
    }
    return {};
}

QString Minutes_Seconds(qint64 ms)
{
    const qint64 seconds = qMax<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
