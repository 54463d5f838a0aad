#include "compiler/bank_files.h"

#include "common/xml_file.h"

#include <QDir>
#include <QFileInfo>

QString Save_Bank_Files(const QString& bin_dir, const TCompiled_Banks& banks)
{
    if (!banks.Ok())
        return banks.Error;
    if (!QFileInfo(bin_dir).isDir() && !QDir().mkpath(bin_dir))
        return QStringLiteral("%1: the folder cannot be created").arg(QDir::toNativeSeparators(bin_dir));
    // The larger second bank first: when the disk is full, the pair on disk stays the
    // old, consistent one.
    if (QString error = Save_File_Atomic(bin_dir + u'/' + QLatin1String(Bank2_File_Name), banks.Bank2,
                                         TFile_Access::Owner_Only);
        !error.isEmpty())
        return error;
    return Save_File_Atomic(bin_dir + u'/' + QLatin1String(Bank1_File_Name), banks.Bank1,
                            TFile_Access::Default);
}
