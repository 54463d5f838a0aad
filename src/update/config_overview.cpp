#include "update/config_overview.h"

#include "common/file_access.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_files.h"
#include "params/par_gen.h"
#include "update/update_record.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The newest run the history says ended with status 0 and gave these banks; invalid when
// the history names none (no history, edited by hand, a pair kept by another program).
QDateTime Sent_Time_From_History(const QString& config_dir, const TBank_Pair& sent)
{
    const THistory_Read history = Read_Update_History(config_dir);
    if (!history.Error.isEmpty() || history.Missing)
        return {};
    for (auto line = history.Lines.rbegin(); line != history.Lines.rend(); ++line) {
        if (!line->Record)
            continue;
        const TUpdate_Record& r = *line->Record;
        if (r.Result != QLatin1String(Update_Result::Ended) || r.Exit != 0 || !r.Bank1_Sha256
            || !r.Bank2_Sha256)
            continue;
        // Only the newest such run can have kept the pair; an older one that matches sent
        // the same banks again.
        if (*r.Bank1_Sha256 == Sha256_Hex(sent.Bank1) && *r.Bank2_Sha256 == Sha256_Hex(sent.Bank2))
            return QDateTime::fromString(r.Time, Qt::ISODate);
        return {};
    }
    return {};
}

QDateTime Kept_Pair_Time(const QString& config_dir)
{
    const QString dir = Last_Sent_Dir(config_dir);
    QDateTime newest;
    for (const char* name : {Bank1_File_Name, Bank2_File_Name}) {
        const QDateTime written = QFileInfo(dir + u'/' + QLatin1String(name)).lastModified();
        if (written.isValid() && (!newest.isValid() || written > newest))
            newest = written;
    }
    return newest;
}

} // namespace

TConfig_Overview Read_Config_Overview(const QString& config_dir, QChar decimal_separator)
{
    TConfig_Overview overview;
    const TConfig_Paths paths{config_dir + QStringLiteral("/ParGen.xml"),
                              config_dir + QStringLiteral("/IEC61850_Variables.xml"),
                              config_dir + QStringLiteral("/TLS_Known_Cert.xml")};
    const TPath_Probe par_gen = Probe_Path(paths.Par_Gen);
    overview.Has_Par_Gen = par_gen.State != TPath_State::Missing;
    if (par_gen.State == TPath_State::Unusable) {
        overview.Read_Error = par_gen.Error;
    } else if (overview.Has_Par_Gen) {
        const TPar_Gen_Read read = Read_ParGen(paths.Par_Gen);
        overview.Read_Error = read.Error;
        if (read.Error.isEmpty()) {
            const TPar_Gen& p = read.Values;
            overview.Device_Name = p.Eth_Conn_Device_Name;
            overview.Address = QStringList{p.IEC61850_Server_IP1, p.IEC61850_Server_IP2,
                                           p.IEC61850_Server_IP3, p.IEC61850_Server_IP4}
                                   .join(u'.');
        }
    }

    const TLast_Sent_Comparison state = Last_Sent_State(config_dir);
    overview.Sent = state.Kind;
    overview.Sent_Error = state.Error;
    if (state.Kind == TLast_Sent_Comparison::TKind::Failed)
        return overview;

    TCompiled_Banks banks;
    if (overview.Read_Error.isEmpty()) {
        banks = Compile_Configuration(paths, decimal_separator);
        overview.Read_Error = banks.Error;
    }
    if (state.Kind == TLast_Sent_Comparison::TKind::Never_Sent)
        return overview;
    if (!overview.Read_Error.isEmpty()) {
        // Nothing to compare with, but the pair there still tells when it was sent.
        overview.Last_Sent = Kept_Pair_Time(config_dir);
        return overview;
    }
    TBank_Pair compiled;
    compiled.Bank1 = banks.Bank1;
    compiled.Bank2 = banks.Bank2;
    compiled.Where = config_dir + QStringLiteral(" (compiled)");
    TBank_Pair sent;
    const TLast_Sent_Comparison comparison = Compare_With_Last_Sent(config_dir, compiled, &sent);
    overview.Sent = comparison.Kind;
    overview.Sent_Error = comparison.Error;
    if (comparison.Kind != TLast_Sent_Comparison::TKind::Compared)
        return overview;
    overview.Compiled = true;
    overview.Changes = int(comparison.Changes.size());
    overview.Last_Sent = Sent_Time_From_History(config_dir, sent);
    if (!overview.Last_Sent.isValid())
        overview.Last_Sent = Kept_Pair_Time(config_dir);
    return overview;
}

TConfig_Overview_Reader::TConfig_Overview_Reader(TDone done)
    : Done(std::move(done))
{
}

TConfig_Overview_Reader::~TConfig_Overview_Reader()
{
    {
        const std::lock_guard<std::mutex> hold(Mutex);
        Quit = true;
        Dirs.clear();
    }
    Wake.notify_all();
    if (Thread.joinable())
        Thread.join();
}

std::uint64_t TConfig_Overview_Reader::Start(const QStringList& config_dirs, TRead read)
{
    std::uint64_t job = 0;
    {
        const std::lock_guard<std::mutex> hold(Mutex);
        job = ++Job;
        Dirs = config_dirs;
        Read = std::move(read);
        Next = 0;
        // The thread is made at the first list: a dialog never opened costs none.
        if (!Thread.joinable())
            Thread = std::thread([this] { Run(); });
    }
    Wake.notify_all();
    return job;
}

void TConfig_Overview_Reader::Stop()
{
    const std::lock_guard<std::mutex> hold(Mutex);
    ++Job;
    Dirs.clear();
    Next = 0;
}

void TConfig_Overview_Reader::Run()
{
    for (;;) {
        std::uint64_t job = 0;
        int row = 0;
        QString dir;
        TRead read;
        {
            std::unique_lock<std::mutex> hold(Mutex);
            Wake.wait(hold, [this] { return Quit || Next < Dirs.size(); });
            if (Quit)
                return;
            job = Job;
            row = Next++;
            dir = Dirs[row];
            read = Read;
        }
        const TConfig_Overview overview = read(dir);
        Done(job, row, overview);
    }
}
