#include "compiler_fixture.h"

#include "compiler/bank_files.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The file's permission bits as the system keeps them.
unsigned Mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0xFFFF;
    return unsigned(info.st_mode) & 07777;
}

TCompiled_Banks Small_Banks()
{
    TCompiled_Banks banks;
    banks.Bank1 = QByteArray(2048, '\1');
    banks.Bank2 = QByteArray(1079, '\2');
    return banks;
}

} // namespace

TEST(Bank_Files, Creates_A_Missing_Folder_And_Writes_Both)
{
    QTemporaryDir dir;
    const QString bin = dir.path() + QStringLiteral("/config/bin");
    ASSERT_EQ(Save_Bank_Files(bin, Small_Banks()), QString());
    EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/bank1.bin")), Small_Banks().Bank1);
    EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/bank2.bin")), Small_Banks().Bank2);
    // Only the bank without secrets may be read by others.
    EXPECT_EQ(Mode(bin + QStringLiteral("/bank2.bin")), 0600u);
    EXPECT_NE(Mode(bin + QStringLiteral("/bank1.bin")) & 0044u, 0u);
    EXPECT_EQ(QDir(bin).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// An earlier bank2.bin that others could read is replaced by an owner-only one.
TEST(Bank_Files, Replaces_An_Open_Bank2_With_An_Owner_Only_One)
{
    QTemporaryDir dir;
    const QString bank2 = dir.path() + QStringLiteral("/bank2.bin");
    Write_File_Bytes(bank2, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(bank2).constData(), 0644), 0);
    ASSERT_EQ(Save_Bank_Files(dir.path(), Small_Banks()), QString());
    EXPECT_EQ(Read_File_Bytes(bank2), Small_Banks().Bank2);
    EXPECT_EQ(Mode(bank2), 0600u);
}

// A bin that cannot be a folder: an error naming it, and nothing written anywhere.
TEST(Bank_Files, Unwritable_Folder_Is_Reported)
{
    QTemporaryDir dir;
    const QString bin = dir.path() + QStringLiteral("/bin");
    Write_File_Bytes(bin, "a file where the folder should be");
    const QString error = Save_Bank_Files(bin, Small_Banks());
    EXPECT_TRUE(error.contains(QStringLiteral("bin"))) << error.toStdString();
    EXPECT_EQ(Read_File_Bytes(bin), "a file where the folder should be");
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

// The temporary file of a save that was killed (it may hold the secrets of bank2) is
// cleared by the next save; every other file in the folder is the user's and stays,
// also one named like a temporary file of another program.
TEST(Bank_Files, Next_Save_Clears_What_A_Killed_Save_Left)
{
    QTemporaryDir dir;
    const QStringList ours = {QStringLiteral(".bank2.bin.tessara-save-AbC123"),
                              QStringLiteral(".bank1.bin.tessara-save-xYz789")};
    const QStringList users = {QStringLiteral("bank2.bin.backup"),
                               QStringLiteral("bank2.bin.240115"),
                               QStringLiteral("bank1.bin.OLD001"),
                               QStringLiteral("bank2.bin.AbC123"),
                               QStringLiteral(".bank2.bin.tessara-save-AbC1234"),
                               QStringLiteral(".ParGen.xml.tessara-save-AbC123")};
    for (const QString& name : ours + users)
        Write_File_Bytes(dir.filePath(name), name.toUtf8());
    ASSERT_EQ(Save_Bank_Files(dir.path(), Small_Banks()), QString());
    QStringList expected = users + QStringList{QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin")};
    expected.sort();
    QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    entries.sort();
    EXPECT_EQ(entries, expected);
    for (const QString& name : users)
        EXPECT_EQ(Read_File_Bytes(dir.filePath(name)), name.toUtf8()) << name.toStdString();
}

// Compile and save in one call: the banks on disk are the compiler's, and the result
// tells a compile that failed from a save that failed.
TEST(Compile_And_Save_Banks, Writes_The_Compiled_Banks)
{
    TConfig_Folder config;
    config.Write_Variables({Variable_Row(QStringLiteral("Temp"))});
    const QString bin = config.File(QStringLiteral("bin"));
    const TSaved_Banks saved = Compile_And_Save_Banks(config.Paths(), bin, u',');
    ASSERT_TRUE(saved.Ok()) << saved.Error().toStdString();
    EXPECT_EQ(saved.Error(), QString());
    const TCompiled_Banks expected = config.Compile(u',');
    EXPECT_EQ(saved.Banks.Bank1, expected.Bank1);
    EXPECT_EQ(saved.Banks.Bank2, expected.Bank2);
    EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/bank1.bin")), expected.Bank1);
    EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/bank2.bin")), expected.Bank2);
    EXPECT_EQ(Mode(bin + QStringLiteral("/bank2.bin")), 0600u);
}

TEST(Compile_And_Save_Banks, A_File_That_Does_Not_Parse_Writes_Nothing)
{
    TConfig_Folder config;
    config.Write_Raw(QStringLiteral("IEC61850_Variables.xml"), "<IEC61850_Variables><row");
    const QString bin = config.File(QStringLiteral("bin"));
    const TSaved_Banks saved = Compile_And_Save_Banks(config.Paths(), bin, u'.');
    EXPECT_FALSE(saved.Compiled());
    EXPECT_FALSE(saved.Ok());
    EXPECT_TRUE(saved.Error().contains(QStringLiteral("IEC61850_Variables.xml")))
        << saved.Error().toStdString();
    EXPECT_EQ(saved.Error(), saved.Banks.Error);
    EXPECT_EQ(saved.Save_Error, QString());
    EXPECT_FALSE(QFileInfo::exists(bin));
}

TEST(Compile_And_Save_Banks, A_Folder_That_Cannot_Be_Made_Keeps_The_Banks_And_Says_Why)
{
    TConfig_Folder config;
    const QString bin = config.File(QStringLiteral("bin"));
    Write_File_Bytes(bin, "a file where the folder should be");
    const TSaved_Banks saved = Compile_And_Save_Banks(config.Paths(), bin, u'.');
    EXPECT_TRUE(saved.Compiled());
    EXPECT_FALSE(saved.Ok());
    EXPECT_EQ(saved.Banks.Bank2, config.Compile().Bank2);
    EXPECT_EQ(saved.Error(), saved.Save_Error);
    EXPECT_TRUE(saved.Save_Error.contains(QStringLiteral("bin"))) << saved.Save_Error.toStdString();
    EXPECT_EQ(Read_File_Bytes(bin), "a file where the folder should be");
}
