/*
 * Keeps a copy of the bank pair handed to the updater and compares later pairs with it.
 * Keep_Last_Sent_Pair tests the folder and both file names before it writes, and clears the files
 * away when the save fails. The comparisons read that copy back and report through Kind, so a
 * caller must look at Kind before using Changes. Compare_Banks_With_Last_Sent only loads the
 * current pair from bin and leaves the rest to Compare_With_Last_Sent.
 */
#include "update/sent_banks.h"

#include "compiler/bank_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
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

TLast_Sent_Comparison Compare_With_Last_Sent(const QString& project_dir, const TBank_Pair& pair)
{
    TLast_Sent_Comparison comparison;
    const QString dir = Last_Sent_Dir(project_dir);
    const bool has_bank1 = QFileInfo::exists(dir + u'/' + QLatin1String(Bank1_File_Name));
    const bool has_bank2 = QFileInfo::exists(dir + u'/' + QLatin1String(Bank2_File_Name));
    // Only when both files are absent does Kind stay Never_Sent. With just one of them there, the
    // pair still goes to Read_Bank_Pair, and its error text becomes the result's.
    if (!has_bank1 && !has_bank2)
        return comparison;
    TBank_Pair sent;
    comparison.Error = Read_Bank_Pair(dir, sent);
    if (comparison.Error.isEmpty()) {
        TBank_Diff diff = Compare_Bank_Pairs(sent, pair);
        comparison.Error = diff.Error;
        comparison.Changes = std::move(diff.Changes);
    }
    // Set after both steps, since either the read or the comparison can have filled in Error.
    comparison.Kind = comparison.Error.isEmpty() ? TLast_Sent_Comparison::TKind::Compared
                                                 : TLast_Sent_Comparison::TKind::Failed;
    return comparison;
}

TLast_Sent_Comparison Compare_Banks_With_Last_Sent(const QString& project_dir)
{
    // Never sent is told first: it needs no bank of the configuration.
    const QString dir = Last_Sent_Dir(project_dir);
    if (!QFileInfo::exists(dir + u'/' + QLatin1String(Bank1_File_Name))
        && !QFileInfo::exists(dir + u'/' + QLatin1String(Bank2_File_Name)))
        return {};
    TBank_Pair current;
    if (QString error = Read_Bank_Pair(project_dir + QStringLiteral("/bin"), current); !error.isEmpty()) {
        TLast_Sent_Comparison failed;
        failed.Kind = TLast_Sent_Comparison::TKind::Failed;
        failed.Error = error;
        return failed;
    }
    return Compare_With_Last_Sent(project_dir, current);
}
