#include "update/sent_banks.h"

#include "common/file_access.h"
#include "compiler/bank_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Whether a last-sent pair stands in dir: Never_Sent when neither bank is there at all,
// Failed (with the reason) when something is there that cannot be examined, such as a
// link to nothing in place of a bank or of the folder; Compared when a bank is there.
TLast_Sent_Comparison::TKind Sent_Dir_State(const QString& dir, QString& error)
{
    bool any = false;
    for (const QString& path :
         {dir, dir + u'/' + QLatin1String(Bank1_File_Name), dir + u'/' + QLatin1String(Bank2_File_Name)}) {
        const TPath_Probe probe = Probe_Path(path);
        if (probe.State == TPath_State::Unusable) {
            error = probe.Error;
            return TLast_Sent_Comparison::TKind::Failed;
        }
        if (path != dir)
            any = any || probe.State == TPath_State::Present;
    }
    return any ? TLast_Sent_Comparison::TKind::Compared : TLast_Sent_Comparison::TKind::Never_Sent;
}

} // namespace

QString Last_Sent_Dir(const QString& project_dir)
{
    return project_dir + QStringLiteral("/bin/") + QLatin1String(Sent_Folder_Name);
}

QString Keep_Last_Sent_Pair(const QString& project_dir, const TBank_Pair& pair)
{
    const QString dir = Last_Sent_Dir(project_dir);
    // Saves never go through a link: it could point anywhere, and the second bank
    // carries the key and the passwords.
    const QFileInfo folder(dir);
    // The link is tested first and by itself because exists() and isDir() look at what a link
    // points to: a dangling link would pass for a folder not made yet, which is allowed here.
    if (folder.isSymLink())
        return QStringLiteral("%1: is a symbolic link; the banks sent are not kept there").arg(Shown(dir));
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("%1: is not a folder; the banks sent are not kept there").arg(Shown(dir));
    const QString targets[] = {dir + u'/' + QLatin1String(Bank1_File_Name),
                               dir + u'/' + QLatin1String(Bank2_File_Name)};
    for (const QString& target : targets) {
        if (QFileInfo(target).isSymLink())
            return QStringLiteral("%1: is a symbolic link; the banks sent are not kept there")
                .arg(Shown(target));
    }
    TCompiled_Banks banks;
    banks.Bank1 = pair.Bank1;
    banks.Bank2 = pair.Bank2;
    const QString error = Save_Bank_Files(dir, banks);
    if (!error.isEmpty()) {
        // Half a pair (one bank new, the other old) would be compared as if sent.
        for (const QString& target : targets) {
            if (QFileInfo(target).isFile() && !QFileInfo(target).isSymLink())
                QFile::remove(target);
        }
    }
    return error;
}

TLast_Sent_Comparison Last_Sent_State(const QString& project_dir)
{
    TLast_Sent_Comparison state;
    state.Kind = Sent_Dir_State(Last_Sent_Dir(project_dir), state.Error);
    return state;
}

TLast_Sent_Comparison Compare_With_Last_Sent(const QString& project_dir, const TBank_Pair& pair,
                                             TBank_Pair* sent_out)
{
    TLast_Sent_Comparison comparison;
    const QString dir = Last_Sent_Dir(project_dir);
    comparison.Kind = Sent_Dir_State(dir, comparison.Error);
    if (comparison.Kind != TLast_Sent_Comparison::TKind::Compared)
        return comparison;
    TBank_Pair sent;
    comparison.Error = Read_Bank_Pair(dir, sent);
    if (comparison.Error.isEmpty()) {
        TBank_Diff diff = Compare_Bank_Pairs(sent, pair);
        comparison.Error = diff.Error;
        comparison.Changes = std::move(diff.Changes);
        if (sent_out)
            *sent_out = std::move(sent);
    }
    comparison.Kind = comparison.Error.isEmpty() ? TLast_Sent_Comparison::TKind::Compared
                                                 : TLast_Sent_Comparison::TKind::Failed;
    return comparison;
}

TLast_Sent_Comparison Compare_Banks_With_Last_Sent(const QString& project_dir)
{
    // Never sent is told first: it needs no bank of the configuration.
    TLast_Sent_Comparison state;
    state.Kind = Sent_Dir_State(Last_Sent_Dir(project_dir), state.Error);
    if (state.Kind != TLast_Sent_Comparison::TKind::Compared)
        return state;
    TBank_Pair current;
    if (QString error = Read_Bank_Pair(project_dir + QStringLiteral("/bin"), current); !error.isEmpty()) {
        TLast_Sent_Comparison failed;
        failed.Kind = TLast_Sent_Comparison::TKind::Failed;
        failed.Error = error;
        return failed;
    }
    return Compare_With_Last_Sent(project_dir, current);
}
