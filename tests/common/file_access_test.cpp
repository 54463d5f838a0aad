#include "common/file_access.h"
#include "common/xml_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QStringList Folder_Entries_Of(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

void Symlink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

struct TPath_Case {
    const char* Name;
    // Makes what stands at path (inside dir); returns the path to examine.
    std::function<QString(const QString& dir)> Make;
    TPath_State Probe;
    QString Read_Says; // empty: the file is read
    bool Needs_Permission_Bits = false;
};

std::vector<TPath_Case> Path_Cases()
{
    const auto file = [](const QString& dir) {
        Write_File_Bytes(dir + QStringLiteral("/f.xml"), "<R/>");
        return dir + QStringLiteral("/f.xml");
    };
    return {
        {"regular_file", file, TPath_State::Present, {}},
        {"link_to_a_regular_file",
         [file](const QString& dir) {
             file(dir);
             Symlink(dir + QStringLiteral("/f.xml"), dir + QStringLiteral("/l.xml"));
             return dir + QStringLiteral("/l.xml");
         },
         TPath_State::Present,
         {}},
        {"missing",
         [](const QString& dir) { return dir + QStringLiteral("/none.xml"); },
         TPath_State::Missing,
         {}},
        {"missing_folder_on_the_way",
         [](const QString& dir) { return dir + QStringLiteral("/no/f.xml"); },
         TPath_State::Missing,
         {}},
        {"folder",
         [](const QString& dir) {
             QDir(dir).mkdir(QStringLiteral("d.xml"));
             return dir + QStringLiteral("/d.xml");
         },
         TPath_State::Present, QStringLiteral("is a folder, not a file; not read")},
        {"fifo",
         [](const QString& dir) {
             ::mkfifo(QFile::encodeName(dir + QStringLiteral("/p.xml")).constData(), 0644);
             return dir + QStringLiteral("/p.xml");
         },
         TPath_State::Present, QStringLiteral("is a FIFO (named pipe), not a regular file; not read")},
        {"device", [](const QString&) { return QStringLiteral("/dev/zero"); }, TPath_State::Present,
         QStringLiteral("is a device, not a regular file; not read")},
        {"socket",
         [](const QString& dir) {
             const QByteArray path = QFile::encodeName(dir + QStringLiteral("/s.xml"));
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
             ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
             ::close(fd);
             return dir + QStringLiteral("/s.xml");
         },
         TPath_State::Present, QStringLiteral("is a socket, not a regular file; not read")},
        {"dangling_link",
         [](const QString& dir) {
             Symlink(dir + QStringLiteral("/gone.xml"), dir + QStringLiteral("/l.xml"));
             return dir + QStringLiteral("/l.xml");
         },
         TPath_State::Unusable, QStringLiteral("a symbolic link to nothing (") + Reason(ENOENT) + u')'},
        {"looping_link",
         [](const QString& dir) {
             Symlink(dir + QStringLiteral("/l.xml"), dir + QStringLiteral("/l.xml"));
             return dir + QStringLiteral("/l.xml");
         },
         TPath_State::Unusable, Reason(ELOOP)},
        {"name_too_long", [](const QString& dir) { return dir + u'/' + QString(300, u'n'); },
         TPath_State::Unusable, Reason(ENAMETOOLONG)},
        {"file_on_the_way", [file](const QString& dir) { return file(dir) + QStringLiteral("/f.xml"); },
         TPath_State::Unusable, Reason(ENOTDIR)},
        {"larger_than_the_limit",
         [](const QString& dir) {
             QFile f(dir + QStringLiteral("/big.xml"));
             f.open(QIODevice::WriteOnly);
             f.resize(1001);
             return f.fileName();
         },
         TPath_State::Present,
         QStringLiteral("is 1001 bytes, more than the 1000 bytes such a file may have; not read")},
        {"folder_without_search_permission",
         [file](const QString& dir) {
             QDir(dir).mkdir(QStringLiteral("closed"));
             Write_File_Bytes(dir + QStringLiteral("/closed/f.xml"), "<R/>");
             ::chmod(QFile::encodeName(dir + QStringLiteral("/closed")).constData(), 0600);
             return dir + QStringLiteral("/closed/f.xml");
         },
         TPath_State::Unusable, Reason(EACCES), true},
        {"unreadable_file",
         [file](const QString& dir) {
             ::chmod(QFile::encodeName(file(dir)).constData(), 0);
             return dir + QStringLiteral("/f.xml");
         },
         TPath_State::Present, Reason(EACCES), true},
    };
}

// Only what does not exist is missing; what cannot be examined or is no regular file of
// the allowed size is an error naming it, and none of them makes the reader wait.
TEST(File_Access, Each_Kind_Of_Path_Is_Examined_And_Read_Or_Refused_At_Once)
{
    for (const TPath_Case& c : Path_Cases()) {
        SCOPED_TRACE(c.Name);
        if (c.Needs_Permission_Bits && !Permission_Checks_Possible())
            continue;
        QTemporaryDir dir;
        const QString path = c.Make(dir.path());
        {
            const TPermission_Checks as_owner;
            const TPath_Probe probe = Probe_Path(path);
            EXPECT_EQ(probe.State, c.Probe);
            const TFile_Content content = Read_Regular_File(path, 1000);
            EXPECT_EQ(content.Missing, c.Probe == TPath_State::Missing);
            if (c.Probe == TPath_State::Missing) {
                EXPECT_TRUE(content.Error.isEmpty());
            } else if (c.Read_Says.isEmpty()) {
                EXPECT_TRUE(content.Ok()) << content.Error.toStdString();
                EXPECT_EQ(content.Data, QByteArray("<R/>"));
            } else {
                EXPECT_EQ(content.Error, QDir::toNativeSeparators(path) + QStringLiteral(": ") + c.Read_Says)
                    << content.Error.toStdString();
                EXPECT_TRUE(content.Data.isEmpty());
                if (c.Probe == TPath_State::Unusable) {
                    EXPECT_EQ(probe.Error, content.Error);
                }
            }
            // The XML loader follows the same rules.
            pugi::xml_document doc;
            bool missing = false;
            const QString error = Load_Xml_File(path, doc, &missing, 1000);
            EXPECT_EQ(missing, c.Probe == TPath_State::Missing);
            EXPECT_EQ(error, content.Error);
        }
        ::chmod(QFile::encodeName(dir.path() + QStringLiteral("/closed")).constData(), 0700);
    }
}

TEST(Save_File_Atomic, Never_Writes_Through_A_Link)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("notes.txt"));
    Write_File_Bytes(outside, "notes");
    ASSERT_TRUE(QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString link = dir.filePath(QStringLiteral("ParGen.xml"));
    Symlink(outside, link);
    for (const TFile_Access access : {TFile_Access::Default, TFile_Access::Owner_Only}) {
        EXPECT_EQ(Save_File_Atomic(link, "<Par_Gen/>", access, File_Limits::Configuration_File),
                  QDir::toNativeSeparators(link) + QStringLiteral(": is a symbolic link; not written"));
        EXPECT_EQ(Replace_File_Atomic(link, "<Par_Gen/>", access, File_Limits::Configuration_File),
                  QDir::toNativeSeparators(link) + QStringLiteral(": is a symbolic link; not written"));
    }
    EXPECT_EQ(Read_File_Bytes(outside), "notes");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(outside).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // A file of the folder that was a link counts as nothing the program may write, so
    // no temporary file is left either.
    EXPECT_EQ(Folder_Entries_Of(dir.path()),
              (QStringList{QStringLiteral("ParGen.xml"), QStringLiteral("notes.txt")}));
}

TEST(Save_File_Atomic, Keeps_The_Permission_Bits_Of_The_File_It_Replaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
    Write_File_Bytes(path, "old");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_EQ(Save_File_Atomic(path, "new", TFile_Access::Default, File_Limits::Configuration_File),
              QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Read_File_Bytes(path), "new");
}

// Files replaced together: both new ones land, each with its own permission bits; when
// the second cannot be written (the disk full, here a file-size limit), the first keeps
// its old content too, and no temporary is left.
TEST(Replace_Files_Atomic, Replaces_Both_Or_Neither)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("bank2.bin"));
    const QString second = dir.filePath(QStringLiteral("bank1.bin"));
    Write_File_Bytes(first, "old first");
    Write_File_Bytes(second, "old second");
    ::chmod(QFile::encodeName(second).constData(), 0640);

    const QByteArray small = "new first";
    const QByteArray large(100000, 'x');
    QString error;
    {
        const TFile_Size_Limit full_disk(4096);
        error = Replace_Files_Atomic({{first, &small, TFile_Access::Owner_Only, 1 << 20},
                                      {second, &large, TFile_Access::Default, 1 << 20}});
    }
    EXPECT_TRUE(error.contains(QStringLiteral("bank1.bin"))) << error.toStdString();
    EXPECT_EQ(Read_File_Bytes(first), QByteArray("old first"));
    EXPECT_EQ(Read_File_Bytes(second), QByteArray("old second"));
    EXPECT_EQ(Folder_Entries_Of(dir.path()),
              (QStringList{QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin")}));

    const QByteArray new_second = "new second";
    ASSERT_EQ(Replace_Files_Atomic({{first, &small, TFile_Access::Owner_Only, 1 << 20},
                                    {second, &new_second, TFile_Access::Default, 1 << 20}}),
              QString());
    EXPECT_EQ(Read_File_Bytes(first), small);
    EXPECT_EQ(Read_File_Bytes(second), new_second);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(second).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Folder_Entries_Of(dir.path()),
              (QStringList{QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin")}));
}

TEST(Remove_Stale_Temporaries, Takes_Only_Leftovers_Of_Our_Own_Saves)
{
    QTemporaryDir dir;
    const QStringList ours = {QStringLiteral(".ParGen.xml.tessara-save-a1B2c3")};
    const QStringList others = {QStringLiteral("ParGen.xml.a1B2c3"),
                                QStringLiteral(".ParGen.xml.tessara-save-a1B2"),
                                QStringLiteral(".Tessara.xml.tessara-save-a1B2c3"),
                                QStringLiteral("ParGen.xml.OLD001"), QStringLiteral("ParGen.xml")};
    for (const QString& name : ours + others)
        Write_File_Bytes(dir.filePath(name), "x");
    Remove_Stale_Temporaries(dir.path(), QStringLiteral("ParGen.xml"));
    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(Folder_Entries_Of(dir.path()), expected);
}

TEST(Folder_Lock, One_Holder_At_A_Time_And_A_Bounded_Wait)
{
    QTemporaryDir dir;
    {
        const TFolder_Lock first(dir.path());
        ASSERT_TRUE(first.Held());
        const TFolder_Lock second(dir.path(), 50);
        EXPECT_FALSE(second.Held());
        EXPECT_EQ(second.Error(),
                  QDir::toNativeSeparators(dir.path())
                      + QStringLiteral(": configuration in use: another save into this folder is "
                                       "still running after 0.05 s; not written"));
    }
    const TFolder_Lock again(dir.path(), 50);
    EXPECT_TRUE(again.Held());
    EXPECT_TRUE(again.Error().isEmpty());
    // No file of the lock's own: the folder holds what it held.
    EXPECT_TRUE(Folder_Entries_Of(dir.path()).isEmpty());
}

} // namespace
