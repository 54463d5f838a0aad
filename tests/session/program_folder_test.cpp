/*
 * Checks which folder the program keeps its files in, and what is copied there first.
 * Resolve_App_Dir gets the three candidate folders and a function that answers whether a folder is
 * writable; it returns either the executable's folder or the user's data folder, and seeds the
 * latter. The tests build both layouts in a temporary directory and pass a fixed answer for
 * writability, so the result does not depend on the account that runs them.
 */
#include "session/program_folder.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Program_Folder_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An installed layout: the executable's folder holds no LANGUAGE folder, and the shipped
        // files lie elsewhere. User_Data_Dir is only named, not created, so a test can see whether
        // the call made it.
        Folders.Executable_Dir = Root.filePath(QStringLiteral("usr/bin"));
        Folders.Shipped_Dir = Root.filePath(QStringLiteral("usr/share/tessara"));
        Folders.User_Data_Dir = Root.filePath(QStringLiteral("home/.local/share/Tessara"));
        QDir().mkpath(Folders.Executable_Dir);
        Write_File_Bytes(Folders.Shipped_Dir + QStringLiteral("/LANGUAGE/English.lng"), "STR0 = Begin");
        Write_File_Bytes(Folders.Shipped_Dir + QStringLiteral("/LANGUAGE/Italiano.lng"), "STR0 = Inizio");
        Write_File_Bytes(Folders.Shipped_Dir + QStringLiteral("/Ethernet_Update.exe"), "#!/bin/sh\n");
        // Set after writing, because the file has no write permission from here on. The execute
        // bit matters: the tests expect the seeded updater to be executable as well.
        QFile::setPermissions(Folders.Shipped_Dir + QStringLiteral("/Ethernet_Update.exe"),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QTemporaryDir Root;
    TProgram_Folders Folders;
};

TEST_F(Program_Folder_Test, Writable_Portable_Folder_Is_The_Program_Folder)
{
    // This folder is the only difference from the next test, which passes the same writability
    // answer. It is what marks the program as portable.
    QDir().mkpath(Folders.Executable_Dir + QStringLiteral("/LANGUAGE"));
    const QString dir = Resolve_App_Dir(Folders, [](const QString&) { return true; });
    EXPECT_EQ(dir, Folders.Executable_Dir);
    // Nothing may be seeded when the program's own folder is used.
    EXPECT_FALSE(QFileInfo::exists(Folders.User_Data_Dir));
}

TEST_F(Program_Folder_Test, Installed_Program_Uses_The_User_Folder_Even_When_Its_Folder_Is_Writable)
{
    // As root, /usr/bin is writable; the user's files must still not go there.
    const QString dir = Resolve_App_Dir(Folders, [](const QString&) { return true; });
    EXPECT_EQ(dir, Folders.User_Data_Dir);
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/LANGUAGE/English.lng")));
}

TEST_F(Program_Folder_Test, Installed_Program_Uses_The_User_Folder_Seeded_Without_Overwriting)
{
    // The user's own version is there before the call and must survive, while the absent
    // English.lng is filled in: seeding goes file by file, not folder by folder.
    Write_File_Bytes(Folders.User_Data_Dir + QStringLiteral("/LANGUAGE/Italiano.lng"), "STR0 = Mine");
    const QString dir = Resolve_App_Dir(Folders, [](const QString&) { return false; });
    EXPECT_EQ(dir, Folders.User_Data_Dir);
    EXPECT_EQ(Read_File_Bytes(dir + QStringLiteral("/LANGUAGE/English.lng")), QByteArray("STR0 = Begin"));
    EXPECT_EQ(Read_File_Bytes(dir + QStringLiteral("/LANGUAGE/Italiano.lng")), QByteArray("STR0 = Mine"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/Ethernet_Update.exe")).isExecutable());
}

// A portable folder the user cannot write (unpacked by an administrator, on a read-only
// share): the user's folder gets the languages, the firmware image and the updater from
// the portable folder itself, and nothing else of it.
TEST_F(Program_Folder_Test, Unwritable_Portable_Folder_Seeds_The_User_Folder_From_Its_Own_Files)
{
    const QString portable = Root.filePath(QStringLiteral("opt/tessara"));
    Folders.Executable_Dir = portable;
    // With no shipped folder, the seeded files can only have come from the portable one.
    Folders.Shipped_Dir = Root.filePath(QStringLiteral("opt/share/tessara")); // not there
    Write_File_Bytes(portable + QStringLiteral("/LANGUAGE/Deutsch.lng"), "STR0 = Anfang");
    Write_File_Bytes(portable + QStringLiteral("/LANGUAGE/Deutsch.bmp"), "BM flag");
    Write_File_Bytes(portable + QStringLiteral("/MASTER/Sim52018.sim"), "firmware");
    Write_File_Bytes(portable + QStringLiteral("/Ethernet_Update.exe"), "#!/bin/sh\n");
    QFile::setPermissions(portable + QStringLiteral("/Ethernet_Update.exe"),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The settings and the project below are bait: they lie beside the files to be seeded and must
    // stay behind.
    Write_File_Bytes(portable + QStringLiteral("/Tessara.xml"), "<Conf_Settings/>");
    Write_File_Bytes(portable + QStringLiteral("/PROJECTS/Plant/ParGen.xml"), "<Par_Gen/>");
    Write_File_Bytes(Folders.User_Data_Dir + QStringLiteral("/LANGUAGE/Deutsch.lng"), "STR0 = Meins");

    const QString dir = Resolve_App_Dir(Folders, [](const QString&) { return false; });
    EXPECT_EQ(dir, Folders.User_Data_Dir);
    // Deutsch.lng keeps the user's text while Deutsch.bmp, from the same folder, is copied.
    EXPECT_EQ(Read_File_Bytes(dir + QStringLiteral("/LANGUAGE/Deutsch.lng")), QByteArray("STR0 = Meins"));
    EXPECT_EQ(Read_File_Bytes(dir + QStringLiteral("/LANGUAGE/Deutsch.bmp")), QByteArray("BM flag"));
    EXPECT_EQ(Read_File_Bytes(dir + QStringLiteral("/MASTER/Sim52018.sim")), QByteArray("firmware"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/Ethernet_Update.exe")).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/Tessara.xml")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/PROJECTS")));
}

} // namespace
