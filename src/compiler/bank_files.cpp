#include "compiler/bank_files.h"

#include "common/file_access.h"

#include <QDir>
#include <QFileInfo>

// Every bank the compiler makes is one its readers take.
static_assert(File_Limits::Bank_File >= qint64(Bank2_Layout::Capacity)
              && File_Limits::Bank_File >= qint64(Parameter_Block::Size));

QString Save_Bank_Files(const QString& bin_dir, const TCompiled_Banks& banks)
{
    if (!banks.Ok())
        return banks.Error;
    const QString bank1 = bin_dir + u'/' + QLatin1String(Bank1_File_Name);
    const QString bank2 = bin_dir + u'/' + QLatin1String(Bank2_File_Name);
    // A link in place of the folder or of a bank would carry the bank data (and the key
    // and passwords in it) to wherever it points; a FIFO or a device in place of a bank
    // is no place for one either.
    if (QString refusal = Symbolic_Link_Refusal(bin_dir); !refusal.isEmpty())
        return refusal;
    for (const QString& path : {bank2, bank1}) {
        if (QString refusal = Write_Target_Refusal(path); !refusal.isEmpty())
            return refusal;
    }
    if (!QFileInfo(bin_dir).isDir() && !QDir().mkpath(bin_dir))
        return QStringLiteral("%1: the folder cannot be created").arg(QDir::toNativeSeparators(bin_dir));
    // Two compiles into one folder write one after the other, and readers of the pair
    // read between them, so the pair on disk is always one compile's.
    const TFolder_Lock lock(bin_dir);
    if (!lock.Error().isEmpty())
        return lock.Error();
    // A save that was killed after its commit record was whole is carried out first;
    // one killed before leaves only temporary files, which the next save clears away.
    // Files of any other name are the user's and stay.
    if (lock.Held()) {
        if (QString error = Settle_Folder(bin_dir); !error.isEmpty())
            return error;
        Remove_Stale_Temporaries(bin_dir, QLatin1String(Bank1_File_Name));
        Remove_Stale_Temporaries(bin_dir, QLatin1String(Bank2_File_Name));
    }
    // Both banks change as one: a full disk or a killed compile leaves the old pair or the
    // new one, never one bank of each.
    return Replace_Files_Atomic({{bank2, &banks.Bank2, TFile_Access::Owner_Only, File_Limits::Bank_File},
                                 {bank1, &banks.Bank1, TFile_Access::Default, File_Limits::Bank_File}});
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
