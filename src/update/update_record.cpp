#include "update/update_record.h"

#include "common/file_access.h"
#include "compiler/bank_diff.h"
#include "compiler/bank_files.h"
#include "update/sent_banks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Lock_Wait_Ms = 10000;

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool Is_Sha256_Hex(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QJsonValue Optional_Text(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue Optional_Int(const std::optional<int>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

bool Is_Result(const QString& text)
{
    for (const char* result : {Update_Result::Ended, Update_Result::Timed_Out, Update_Result::Not_Started,
                               Update_Result::Not_Reachable, Update_Result::Refused}) {
        if (text == QLatin1String(result))
            return true;
    }
    return false;
}

// A whole number held by a JSON number (QJsonValue keeps every number as a double).
std::optional<int> Whole_Number(const QJsonValue& value, int lowest)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < lowest || d > 2147483647.0)
        return std::nullopt;
    return int(d);
}

// The lines of a history file: each without its newline; the last one without a
// newline, when there is such, is cut short.
struct TSplit_Lines {
    std::vector<QByteArrayView> Lines;
    bool Last_Cut = false;
};

TSplit_Lines Split_Lines(QByteArrayView data)
{
    TSplit_Lines split;
    qsizetype from = 0;
    while (from < data.size()) {
        const qsizetype end = data.indexOf('\n', from);
        if (end < 0) {
            split.Lines.push_back(data.sliced(from));
            split.Last_Cut = true;
            break;
        }
        split.Lines.push_back(data.sliced(from, end - from));
        from = end + 1;
    }
    return split;
}

QString Record_Problem(const QString& text)
{
    return QStringLiteral("not a record: %1").arg(text);
}

} // namespace

QString Update_History_Path(const QString& project_dir)
{
    return Last_Sent_Dir(project_dir) + u'/' + QLatin1String(Update_History_Name);
}

QByteArray Update_Record_Line(const TUpdate_Record& r)
{
    QJsonObject o;
    o.insert(QStringLiteral("seq"), r.Seq);
    o.insert(QStringLiteral("time"), r.Time);
    o.insert(QStringLiteral("user"), r.User);
    o.insert(QStringLiteral("host"), r.Host);
    o.insert(QStringLiteral("program"), r.Program);
    o.insert(QStringLiteral("address"), r.Address);
    o.insert(QStringLiteral("option"), r.Option);
    o.insert(QStringLiteral("read_back"), r.Read_Back);
    o.insert(QStringLiteral("bank1_sha256"), Optional_Text(r.Bank1_Sha256));
    o.insert(QStringLiteral("bank2_sha256"), Optional_Text(r.Bank2_Sha256));
    o.insert(QStringLiteral("firmware_sha256"), Optional_Text(r.Firmware_Sha256));
    o.insert(QStringLiteral("changes"), Optional_Int(r.Changes));
    o.insert(QStringLiteral("result"), r.Result);
    o.insert(QStringLiteral("exit"), Optional_Int(r.Exit));
    // Milliseconds are plenty, and keep the number short.
    o.insert(QStringLiteral("seconds"), std::round(r.Seconds * 1000.0) / 1000.0);
    o.insert(QStringLiteral("message"), r.Message);
    o.insert(QStringLiteral("prev"), r.Prev);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<TUpdate_Record> Parse_Update_Record(const QByteArray& line, QString* problem)
{
    const auto fail = [problem](const QString& why) -> std::optional<TUpdate_Record> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(
            QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset + 1));
    if (!doc.isObject())
        return fail(Record_Problem(QStringLiteral("not a JSON object")));
    const QJsonObject o = doc.object();

    TUpdate_Record r;
    const auto text = [&](const char* key, QString& into) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return false;
        into = v.toString();
        return true;
    };
    const auto hash = [&](const char* key, std::optional<QString>& into) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isNull())
            return true;
        if (!v.isString() || !Is_Sha256_Hex(v.toString()))
            return false;
        into = v.toString();
        return true;
    };
    const auto number = [&](const char* key, std::optional<int>& into, bool nullable, int lowest) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (nullable && v.isNull())
            return true;
        into = Whole_Number(v, lowest);
        return into.has_value();
    };
    const auto bad = [&](const char* key) {
        return fail(Record_Problem(QStringLiteral("\"%1\" is missing or not what it should be").arg(key)));
    };

    std::optional<int> seq;
    if (!number("seq", seq, false, 1))
        return bad("seq");
    r.Seq = *seq;
    for (auto [key, into] :
         {std::pair{"time", &r.Time}, std::pair{"user", &r.User}, std::pair{"host", &r.Host},
          std::pair{"program", &r.Program}, std::pair{"address", &r.Address}, std::pair{"result", &r.Result},
          std::pair{"message", &r.Message}, std::pair{"prev", &r.Prev}}) {
        if (!text(key, *into))
            return bad(key);
    }
    if (!Is_Result(r.Result))
        return bad("result");
    if (!Is_Sha256_Hex(r.Prev))
        return bad("prev");
    std::optional<int> option;
    if (!number("option", option, false, 0))
        return bad("option");
    r.Option = *option;
    if (!o.value(QLatin1String("read_back")).isBool())
        return bad("read_back");
    r.Read_Back = o.value(QLatin1String("read_back")).toBool();
    for (auto [key, into] :
         {std::pair{"bank1_sha256", &r.Bank1_Sha256}, std::pair{"bank2_sha256", &r.Bank2_Sha256},
          std::pair{"firmware_sha256", &r.Firmware_Sha256}}) {
        if (!hash(key, *into))
            return bad(key);
    }
    if (!number("changes", r.Changes, true, 0))
        return bad("changes");
    if (!number("exit", r.Exit, true, 0))
        return bad("exit");
    const QJsonValue seconds = o.value(QLatin1String("seconds"));
    if (!seconds.isDouble() || !std::isfinite(seconds.toDouble()) || seconds.toDouble() < 0)
        return bad("seconds");
    r.Seconds = seconds.toDouble();
    return r;
}

QString Append_Update_Record(const QString& project_dir, const TUpdate_Record& record)
{
    const QString bin_dir = project_dir + QStringLiteral("/bin");
    const QString sent_dir = Last_Sent_Dir(project_dir);
    const QString path = Update_History_Path(project_dir);
    const auto failed = [](const QString& where, int error) {
        return QStringLiteral("%1: %2; the update is not recorded").arg(Shown(where), System_Reason(error));
    };
    // Nothing is written that the history's reader would not take as a record (the
    // chain's values, set below, always pass).
    TUpdate_Record probe = record;
    probe.Seq = 1;
    probe.Prev = QLatin1String(Update_History_First_Prev);
    QString problem;
    if (!Parse_Update_Record(Update_Record_Line(probe), &problem))
        return QStringLiteral("%1: the record would be refused when read (%2); the update is not recorded")
            .arg(Shown(path), problem);
    for (const QString& dir : {bin_dir, sent_dir}) {
        if (::mkdir(QFile::encodeName(dir).constData(), 0777) != 0 && errno != EEXIST)
            return failed(dir, errno);
    }
    // Never through a link: the folder and the file are opened without following one.
    const int dir_fd =
        ::open(QFile::encodeName(sent_dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(QFile::encodeName(sent_dir).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return QStringLiteral("%1: is a symbolic link; the update is not recorded").arg(Shown(sent_dir));
        return failed(sent_dir, error);
    }
    const QByteArray name = QByteArray(Update_History_Name);
    struct stat before {};
    const bool existed = ::fstatat(dir_fd, name.constData(), &before, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed && !S_ISREG(before.st_mode)) {
        ::close(dir_fd);
        const QString refusal = Write_Target_Refusal(path);
        return refusal.isEmpty()
                   ? QStringLiteral("%1: is not a regular file; the update is not recorded").arg(Shown(path))
                   : refusal;
    }
    const int fd = ::openat(dir_fd, name.constData(),
                            O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        ::close(dir_fd);
        if (error == ELOOP)
            return QStringLiteral("%1: is a symbolic link; the update is not recorded").arg(Shown(path));
        return failed(path, error);
    }
    const auto done = [&](const QString& result) {
        ::close(fd);
        ::close(dir_fd);
        return result;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return done(failed(path, errno));
    if (!S_ISREG(st.st_mode))
        return done(QStringLiteral("%1: is not a regular file; the update is not recorded").arg(Shown(path)));
    ::fcntl(fd, F_SETFL, O_RDWR | O_APPEND);
    // It holds no secret, but who ran what against which device is the owner's.
    if ((st.st_mode & 07777) != 0600 && st.st_uid == ::geteuid())
        ::fchmod(fd, 0600);

    // One appender at a time: each record names the line before it.
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            break; // no locks on this file system: append as it comes
        if (waited.elapsed() >= Lock_Wait_Ms)
            return done(
                QStringLiteral("%1: in use by another update for over %2 s; the update is not recorded")
                    .arg(Shown(path))
                    .arg(Lock_Wait_Ms / 1000));
        QThread::msleep(20);
    }
    if (::fstat(fd, &st) != 0)
        return done(failed(path, errno));
    if (st.st_size > Update_History_Limit)
        return done(QStringLiteral("%1: larger than %2 bytes; the update is not recorded")
                        .arg(Shown(path))
                        .arg(Update_History_Limit));
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype have = 0;
    while (have < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + have, size_t(data.size() - have), off_t(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done(failed(path, errno));
        if (n == 0)
            break;
        have += n;
    }
    data.truncate(have);

    const TSplit_Lines split = Split_Lines(data);
    TUpdate_Record r = record;
    r.Seq = int(split.Lines.size()) + 1;
    r.Prev = split.Lines.empty() ? QLatin1String(Update_History_First_Prev) : Sha256_Hex(split.Lines.back());
    QByteArray line;
    // A line cut short by a crash stays a line of its own, and is named as such.
    if (split.Last_Cut)
        line += '\n';
    line += Update_Record_Line(r);
    line += '\n';
    if (data.size() + line.size() > Update_History_Limit)
        return done(Write_Limit_Refusal(path, data.size() + line.size(), Update_History_Limit));

    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done(failed(path, n < 0 ? errno : ENOSPC));
        written += n;
    }
    if (::fsync(fd) != 0)
        return done(failed(path, errno));
    if (!existed)
        ::fsync(dir_fd);
    return done({});
}

THistory_Read Parse_Update_History(const QByteArray& data)
{
    THistory_Read read;
    const TSplit_Lines split = Split_Lines(data);
    for (size_t k = 0; k < split.Lines.size(); ++k) {
        THistory_Line line;
        line.Line = int(k) + 1;
        line.Text = split.Lines[k].toByteArray();
        const bool cut = split.Last_Cut && k + 1 == split.Lines.size();
        QString problem;
        line.Record = Parse_Update_Record(line.Text, &problem);
        if (cut) {
            // The record's one write never came to its newline.
            line.Record.reset();
            line.Problem = QStringLiteral("cut short (no end of line)");
        } else if (!line.Record) {
            line.Problem = problem.startsWith(QLatin1String("not JSON"))
                               ? QStringLiteral("cut short or damaged: ") + problem
                               : problem;
        }
        read.Lines.push_back(std::move(line));
    }
    return read;
}

THistory_Read Read_Update_History(const QString& project_dir)
{
    const QString path = Update_History_Path(project_dir);
    const TPath_Probe probe = Probe_Path(Last_Sent_Dir(project_dir));
    if (probe.State == TPath_State::Unusable) {
        THistory_Read read;
        read.Error = probe.Error;
        return read;
    }
    const TFile_Content file = Read_Regular_File(path, Update_History_Limit);
    if (file.Missing) {
        THistory_Read read;
        read.Missing = true;
        return read;
    }
    if (!file.Error.isEmpty()) {
        THistory_Read read;
        read.Error = file.Error;
        return read;
    }
    return Parse_Update_History(file.Data);
}

THistory_Verdict Verify_Update_History(const QString& project_dir)
{
    THistory_Verdict verdict;
    const auto broken = [&verdict](int line, const QString& what) {
        verdict.Sound = false;
        verdict.Line = line;
        verdict.What = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(what) : what;
        return verdict;
    };
    const THistory_Read read = Read_Update_History(project_dir);
    if (!read.Error.isEmpty()) {
        verdict.Sound = false;
        verdict.Unreadable = true;
        verdict.What = read.Error;
        return verdict;
    }

    // The chain, oldest first: the first thing broken is named.
    const THistory_Line* last_sent = nullptr;
    for (size_t k = 0; k < read.Lines.size(); ++k) {
        const THistory_Line& line = read.Lines[k];
        if (!line.Record) {
            if (line.Problem.startsWith(QLatin1String("cut short")))
                return broken(line.Line, QStringLiteral("the record was ") + line.Problem);
            return broken(line.Line, QStringLiteral("the record was edited (%1)").arg(line.Problem));
        }
        const TUpdate_Record& r = *line.Record;
        if (r.Seq > line.Line) {
            const int gone = r.Seq - line.Line;
            return broken(line.Line,
                          gone == 1
                              ? QStringLiteral("a record before it was removed (it is record %1)").arg(r.Seq)
                              : QStringLiteral("%1 records before it were removed (it is record %2)")
                                    .arg(gone)
                                    .arg(r.Seq));
        }
        if (r.Seq < line.Line)
            return broken(line.Line,
                          QStringLiteral("the record was edited or added by hand (it says it is record %1)")
                              .arg(r.Seq));
        const QString expected =
            k == 0 ? QLatin1String(Update_History_First_Prev) : Sha256_Hex(read.Lines[k - 1].Text);
        if (r.Prev != expected) {
            if (k == 0)
                return broken(line.Line,
                              QStringLiteral("the record was edited (its \"prev\" is not the first one's)"));
            return broken(line.Line - 1,
                          QStringLiteral("the record was edited (line %1 names another one)").arg(line.Line));
        }
        if (r.Result == QLatin1String(Update_Result::Ended) && r.Exit == 0 && r.Bank1_Sha256
            && r.Bank2_Sha256)
            last_sent = &line;
    }

    // The kept pair is replaced only by a run that ended with status 0.
    const QString sent_dir = Last_Sent_Dir(project_dir);
    const QString bank1 = sent_dir + u'/' + QLatin1String(Bank1_File_Name);
    const QString bank2 = sent_dir + u'/' + QLatin1String(Bank2_File_Name);
    const bool kept =
        Probe_Path(bank1).State != TPath_State::Missing || Probe_Path(bank2).State != TPath_State::Missing;
    if (!last_sent) {
        if (kept)
            return broken(
                0, QStringLiteral("%1: the kept pair is not one the history records (no run that ended "
                                  "with status 0 sent banks)")
                       .arg(Shown(sent_dir)));
        return verdict;
    }
    if (!kept)
        return broken(
            last_sent->Line,
            QStringLiteral("the kept pair of %1 is missing; this record sent one").arg(Shown(sent_dir)));
    TBank_Pair pair;
    if (const QString error = Read_Bank_Pair(sent_dir, pair); !error.isEmpty()) {
        verdict.Sound = false;
        verdict.Unreadable = true;
        verdict.Line = last_sent->Line;
        verdict.What = error;
        return verdict;
    }
    QStringList differ;
    if (Sha256_Hex(pair.Bank1) != *last_sent->Record->Bank1_Sha256)
        differ << QLatin1String(Bank1_File_Name);
    if (Sha256_Hex(pair.Bank2) != *last_sent->Record->Bank2_Sha256)
        differ << QLatin1String(Bank2_File_Name);
    if (!differ.isEmpty())
        return broken(last_sent->Line,
                      QStringLiteral("the kept pair of %1 is not the one this record sent (%2 %3)")
                          .arg(Shown(sent_dir), differ.join(QStringLiteral(" and ")),
                               differ.size() > 1 ? QStringLiteral("differ") : QStringLiteral("differs")));
    return verdict;
}

QString Sha256_Hex(QByteArrayView data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}
