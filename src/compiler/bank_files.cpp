#include "compiler/bank_files.h"

#include "common/xml_file.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>

QString Save_Bank_Files(const QString& bin_dir, const TCompiled_Banks& banks)
{
    if (!banks.Ok())
        return banks.Error;
    if (!QFileInfo(bin_dir).isDir() && !QDir().mkpath(bin_dir))
        return QStringLiteral("%1: the folder cannot be created").arg(QDir::toNativeSeparators(bin_dir));
    // A save that was killed leaves its temporary file ("bank2.bin.Xy12Zq", six random
    // letters and digits) beside the old bank; the next save clears it away. A name
    // without any capital or digit ("bank2.bin.backup") is taken for the user's own.
    static const QRegularExpression stale(QStringLiteral("^bank[12]\\.bin\\.(?=.*[A-Z0-9])[A-Za-z0-9]{6}$"));
    QDir bin(bin_dir);
    for (const QString& name : bin.entryList(QDir::Files | QDir::Hidden)) {
        if (stale.match(name).hasMatch())
            bin.remove(name);
    }
    // The larger second bank first: when the disk is full, the pair on disk stays the
    // old, consistent one.
    if (QString error = Save_File_Atomic(bin_dir + u'/' + QLatin1String(Bank2_File_Name), banks.Bank2,
                                         TFile_Access::Owner_Only);
        !error.isEmpty())
        return error;
    return Save_File_Atomic(bin_dir + u'/' + QLatin1String(Bank1_File_Name), banks.Bank1,
                            TFile_Access::Default);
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
