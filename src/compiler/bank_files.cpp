#include "compiler/bank_files.h"

#include "common/file_access.h"

#include <QDir>
#include <QFileInfo>

QString Save_Bank_Files(const QString& bin_dir, const TCompiled_Banks& banks)
{
    if (!banks.Ok())
        return banks.Error;
    const QString bank1 = bin_dir + u'/' + QLatin1String(Bank1_File_Name);
    const QString bank2 = bin_dir + u'/' + QLatin1String(Bank2_File_Name);
    // A link in place of the folder or of a bank would carry the bank data (and the key
    // and passwords in it) to wherever it points.
    for (const QString& path : {bin_dir, bank2, bank1}) {
        if (QString refusal = Symbolic_Link_Refusal(path); !refusal.isEmpty())
            return refusal;
    }
    if (!QFileInfo(bin_dir).isDir() && !QDir().mkpath(bin_dir))
        return QStringLiteral("%1: the folder cannot be created").arg(QDir::toNativeSeparators(bin_dir));
    // Two compiles into one folder write one after the other, so the pair on disk is
    // always one compile's.
    const TFolder_Lock lock(bin_dir);
    if (!lock.Error().isEmpty())
        return lock.Error();
    // A save that was killed leaves its temporary file beside the old bank; the next
    // save clears it away. Files of any other name are the user's and stay.
    if (lock.Held()) {
        Remove_Stale_Temporaries(bin_dir, QLatin1String(Bank1_File_Name));
        Remove_Stale_Temporaries(bin_dir, QLatin1String(Bank2_File_Name));
    }
    // Both new banks are whole on the disk before either name changes: when the disk is
    // full, the pair on disk stays the old, consistent one.
    return Replace_Files_Atomic(
        {{bank2, &banks.Bank2, TFile_Access::Owner_Only}, {bank1, &banks.Bank1, TFile_Access::Default}});
}

TSaved_Banks Compile_And_Save_Banks(const TConfig_Paths& paths, const QString& bin_dir,
                                    QChar decimal_separator)
{
    TSaved_Banks saved;
    saved.Banks = Compile_Configuration(paths, decimal_separator);
    if (saved.Banks.Ok())
        saved.Save_Error = Save_Bank_Files(bin_dir, saved.Banks);
    return saved;
}
