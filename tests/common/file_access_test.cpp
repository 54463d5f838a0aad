#include "common/file_access.h"
#include "common/xml_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Takes the text from the C library, as the expected messages do not spell out the wording of
// system errors. The bytes are in the encoding of the locale.
QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Hidden brings in names with a leading dot, such as the temporaries of a save, and System brings
// in FIFOs, sockets and broken links. The order is by name with capitals first, so "ParGen.xml"
// comes before "notes.txt".
QStringList Folder_Entries_Of(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// Returns void because ASSERT_EQ needs it. A failure ends this helper but not its caller.
void Symlink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// A kind of path, how the probe must class it and what the reader must say about it.
struct TPath_Case {
    const char* Name;
    // Makes what stands at path (inside dir); returns the path to examine.
    std::function<QString(const QString& dir)> Make;
    TPath_State Probe;
    QString Read_Says; // empty: the file is read
    // Set where the outcome rests on chmod, which does not stop root.
    bool Needs_Permission_Bits = false;
};

// A function and not a constant table, since the expected messages are put together with Reason at
// run time. The name of 300 letters is longer than the 255 bytes that common Linux file systems
// allow.
std::vector<TPath_Case> Path_Cases()
{
    // The closures below capture this helper by value, because they are called after the function
    // has returned.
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
             // bind creates the socket file, and close does not remove it, so it is still there
             // when the path is examined.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // One byte fewer than the array is copied; the zeroed structure then supplies the
             // terminating null.
             std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
             ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
             ::close(fd);
             return dir + QStringLiteral("/s.xml");
         },
         TPath_State::Present, QStringLiteral("is a socket, not a regular file; not read")},
        {"dangling_link",
         [](const QString& dir) {
             // The target is never made. Following the link ends in ENOENT, as for a path that
             // does not exist, yet the link itself is there, so the state is Unusable and not
             // Missing.
             Symlink(dir + QStringLiteral("/gone.xml"), dir + QStringLiteral("/l.xml"));
             return dir + QStringLiteral("/l.xml");
         },
         TPath_State::Unusable, QStringLiteral("a symbolic link to nothing (") + Reason(ENOENT) + u')'},
        {"looping_link",
         [](const QString& dir) {
             // The link names itself, so resolving it ends in ELOOP.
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
             // Grows the file without writing data. The tests read with a limit of 1000, so this
             // is one byte too many.
             f.resize(1001);
             return f.fileName();
         },
         TPath_State::Present,
         QStringLiteral("is 1001 bytes, more than the 1000 bytes such a file may have; not read")},
        {"folder_without_search_permission",
         [file](const QString& dir) {
             QDir(dir).mkdir(QStringLiteral("closed"));
             // Written before the chmod to 0600. That mode has no search bit, so nothing inside
             // the folder can be reached afterwards.
             Write_File_Bytes(dir + QStringLiteral("/closed/f.xml"), "<R/>");
             ::chmod(QFile::encodeName(dir + QStringLiteral("/closed")).constData(), 0600);
             return dir + QStringLiteral("/closed/f.xml");
         },
         TPath_State::Unusable, Reason(EACCES), true},
        {"unreadable_file",
         [file](const QString& dir) {
             ::chmod(QFile::encodeName(file(dir)).constData(), 0);
             // Present although it cannot be read: examining a path needs search permission on its
             // folders, not read permission on the file.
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
            // Held for this block only, so that the permission bits count for the calls under
            // test. It ends before the chmod below opens "closed" again for the removal of the
            // folder.
            const TPermission_Checks as_owner;
            const TPath_Probe probe = Probe_Path(path);
            EXPECT_EQ(probe.State, c.Probe);
            const TFile_Content content = Read_Regular_File(path, 1000);
            EXPECT_EQ(content.Missing, c.Probe == TPath_State::Missing);
            if (c.Probe == TPath_State::Missing) {
                // An absent file is told by the flag alone, not by an error.
                EXPECT_TRUE(content.Error.isEmpty());
            } else if (c.Read_Says.isEmpty()) {
                EXPECT_TRUE(content.Ok()) << content.Error.toStdString();
                EXPECT_EQ(content.Data, QByteArray("<R/>"));
            } else {
                EXPECT_EQ(content.Error, QDir::toNativeSeparators(path) + QStringLiteral(": ") + c.Read_Says)
                    << content.Error.toStdString();
                EXPECT_TRUE(content.Data.isEmpty());
                if (c.Probe == TPath_State::Unusable) {
                    // For an unusable path the probe already has the full message. A folder or
                    // FIFO passes the probe as Present and is refused by the reader.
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
    // The pattern is a dot, the name of the saved file, ".tessara-save-" and six characters.
    const QStringList ours = {QStringLiteral(".ParGen.xml.tessara-save-a1B2c3")};
    // Near misses that must stay: no dot and marker, four characters in place of six, the
    // temporary of another file, a backup, and the file itself.
    const QStringList others = {QStringLiteral("ParGen.xml.a1B2c3"),
                                QStringLiteral(".ParGen.xml.tessara-save-a1B2"),
                                QStringLiteral(".Tessara.xml.tessara-save-a1B2c3"),
                                QStringLiteral("ParGen.xml.OLD001"), QStringLiteral("ParGen.xml")};
    for (const QString& name : ours + others)
        Write_File_Bytes(dir.filePath(name), "x");
    Remove_Stale_Temporaries(dir.path(), QStringLiteral("ParGen.xml"));
    QStringList expected = others;
    // Folder_Entries_Of returns names in sorted order.
    expected.sort();
    EXPECT_EQ(Folder_Entries_Of(dir.path()), expected);
}

TEST(Folder_Lock, One_Holder_At_A_Time_And_A_Bounded_Wait)
{
    QTemporaryDir dir;
    {
        const TFolder_Lock first(dir.path());
        ASSERT_TRUE(first.Held());
        // Waits up to 50 ms and then gives up, which the message shows as 0.05 s. The lock also
        // keeps out a second holder in the same process.
        const TFolder_Lock second(dir.path(), 50);
        EXPECT_FALSE(second.Held());
        EXPECT_EQ(second.Error(),
                  QDir::toNativeSeparators(dir.path())
                      + QStringLiteral(": configuration in use: another save into this folder is "
                                       "still running after 0.05 s; not written"));
    }
    // first was destroyed at the end of the block and has released the folder.
    const TFolder_Lock again(dir.path(), 50);
    EXPECT_TRUE(again.Held());
    EXPECT_TRUE(again.Error().isEmpty());
    // No file of the lock's own: the folder holds what it held.
    EXPECT_TRUE(Folder_Entries_Of(dir.path()).isEmpty());
}

} // namespace

namespace {

// A socket bound at path (kept open by the returned descriptor).
int Make_Socket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(qMin<qsizetype>(native.size(), 100)));
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

} // namespace

TEST(Save_File_Atomic, Refuses_A_File_Larger_Than_Its_Reader_Takes)
{
    struct TCase {
        qsizetype Size;
        qint64 Limit;
        bool Written;
    };
    for (const TCase& c : {TCase{10, 10, true}, TCase{11, 10, false}, TCase{0, 0, true},
                           TCase{File_Limits::Settings_File + 1, File_Limits::Settings_File, false}}) {
        SCOPED_TRACE(c.Size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tessara.xml"));
        Write_File_Bytes(path, "old");
        const QString error = Save_File_Atomic(path, QByteArray(c.Size, 'x'), TFile_Access::Default, c.Limit);
        if (c.Written) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(Read_File_Bytes(path).size(), c.Size);
        } else {
            EXPECT_EQ(error, QDir::toNativeSeparators(path)
                                 + QStringLiteral(": would be %1 bytes, more than the %2 bytes its readers "
                                                  "take; not written")
                                       .arg(c.Size)
                                       .arg(c.Limit));
            EXPECT_EQ(Read_File_Bytes(path), QByteArray("old"));
        }
        EXPECT_EQ(Folder_Entries_Of(dir.path()), QStringList{QStringLiteral("Tessara.xml")});
    }
}

TEST(Save_File_Atomic, Replaces_Only_A_Regular_File)
{
    struct TCase {
        const char* Name;
        std::function<void(const QString& path)> Make;
        QString Says; // empty: written
        bool Needs_Root = false;
    };
    int socket_fd = -1;
    const std::vector<TCase> cases = {
        {"missing", [](const QString&) {}, {}},
        {"regular_file", [](const QString& path) { Write_File_Bytes(path, "old"); }, {}},
        {"fifo", [](const QString& path) { Make_Fifo(path); },
         QStringLiteral("is a FIFO (named pipe), not a regular file; not written")},
        {"folder", [](const QString& path) { QDir().mkpath(path); },
         QStringLiteral("is a folder, not a file; not written")},
        {"socket", [&](const QString& path) { socket_fd = Make_Socket(path); },
         QStringLiteral("is a socket, not a regular file; not written")},
        {"link", [](const QString& path) { Symlink(QStringLiteral("/dev/null"), path); },
         QStringLiteral("is a symbolic link; not written")},
        // A device node of the folder's own (made as root): the null device's numbers.
        {"character_device",
         [](const QString& path) {
             ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3));
         },
         QStringLiteral("is a device, not a regular file; not written"), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Needs_Root && ::geteuid() != 0)
            continue;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bank1.bin"));
        c.Make(path);
        const unsigned before = Node_Kind(path);
        const QString error = Save_File_Atomic(path, "new", TFile_Access::Default, 100);
        if (c.Says.isEmpty()) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(Read_File_Bytes(path), QByteArray("new"));
        } else {
            EXPECT_EQ(error, QDir::toNativeSeparators(path) + QStringLiteral(": ") + c.Says);
            EXPECT_EQ(Node_Kind(path), before) << "the node is left as it was";
        }
        if (socket_fd >= 0)
            ::close(socket_fd);
        socket_fd = -1;
        // Nothing is left beside it.
        QStringList entries = Folder_Entries_Of(dir.path());
        entries.removeAll(QStringLiteral("bank1.bin"));
        EXPECT_EQ(entries, QStringList());
    }
}

TEST(Write_Named_Output, Writes_Into_Streams_And_Replaces_Only_Regular_Files)
{
    QTemporaryDir dir;
    // A regular file: replaced atomically.
    const QString file = dir.filePath(QStringLiteral("map.svg"));
    Write_File_Bytes(file, "old");
    EXPECT_EQ(Write_Named_Output(file, "new", TFile_Access::Default, 100), QString());
    EXPECT_EQ(Read_File_Bytes(file), QByteArray("new"));

    // A FIFO with a reader: written into, and still a FIFO.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    Make_Fifo(fifo);
    QByteArray received;
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    QString error;
    for (int attempt = 0; attempt < 200; ++attempt) {
        error = Write_Named_Output(fifo, "through the pipe", TFile_Access::Default, 100);
        if (error.isEmpty())
            break;
        QThread::msleep(10); // the reader has not opened its end yet
    }
    reader.join();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(received, QByteArray("through the pipe"));
    EXPECT_EQ(Node_Kind(fifo), unsigned(S_IFIFO));

    // A FIFO nobody reads: said at once, not waited for.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Write_Named_Output(fifo, "x", TFile_Access::Default, 100),
              QDir::toNativeSeparators(fifo)
                  + QStringLiteral(": no program reads from this FIFO; not written"));
    EXPECT_LT(timer.elapsed(), 5000);

    // Devices: written into, never replaced; a full one is an error.
    EXPECT_EQ(Write_Named_Output(QStringLiteral("/dev/null"), "x", TFile_Access::Default, 100), QString());
    EXPECT_EQ(Write_Named_Output(QStringLiteral("/dev/full"), "x", TFile_Access::Default, 100),
              QStringLiteral("/dev/full: ") + Reason(ENOSPC));
    EXPECT_EQ(Node_Kind(QStringLiteral("/dev/full")), unsigned(S_IFCHR));
    // Beyond the reader's limit, nothing is written anywhere.
    EXPECT_TRUE(Write_Named_Output(file, QByteArray(101, 'x'), TFile_Access::Default, 100)
                    .endsWith(QStringLiteral("more than the 100 bytes its readers take; not written")));
    EXPECT_EQ(Read_File_Bytes(file), QByteArray("new"));
    // A folder is refused as by any save.
    EXPECT_EQ(Write_Named_Output(dir.path(), "x", TFile_Access::Default, 100),
              QDir::toNativeSeparators(dir.path())
                  + QStringLiteral(": is a folder, not a file; not written"));
}

TEST(Read_Named_Input, Reads_Streams_Within_The_Bound_And_Never_Waits_Forever)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("points.csv"));
    Make_Fifo(fifo);
    {
        // A writer that comes a moment later is waited for.
        std::thread writer([&] {
            QThread::msleep(100);
            QFile out(fifo);
            if (out.open(QIODevice::WriteOnly))
                out.write("Enable,Name\r\nY,A\r\n");
        });
        const TFile_Content content = Read_Named_Input(fifo, 1000, 5000);
        writer.join();
        EXPECT_TRUE(content.Ok()) << content.Error.toStdString();
        EXPECT_EQ(content.Data, QByteArray("Enable,Name\r\nY,A\r\n"));
    }
    {
        // Nobody writes: given up after the wait.
        const TFile_Content content = Read_Named_Input(fifo, 1000, 200);
        EXPECT_EQ(content.Error, QDir::toNativeSeparators(fifo)
                                     + QStringLiteral(": nothing was written into it for 0.2 s; not read"));
    }
    {
        // More than the bound: refused, not held.
        std::thread writer([&] {
            QFile out(fifo);
            if (out.open(QIODevice::WriteOnly))
                out.write(QByteArray(5000, 'x'));
        });
        const TFile_Content content = Read_Named_Input(fifo, 1000, 5000);
        writer.join();
        EXPECT_TRUE(content.Too_Large);
        EXPECT_TRUE(content.Data.isEmpty());
        EXPECT_TRUE(content.Error.endsWith(
            QStringLiteral("gives more than the 1000 bytes such a file may have; not read")))
            << content.Error.toStdString();
    }
    EXPECT_TRUE(Read_Named_Input(QStringLiteral("/dev/zero"), 1000).Too_Large);
    const TFile_Content empty = Read_Named_Input(QStringLiteral("/dev/null"), 1000);
    EXPECT_TRUE(empty.Ok());
    EXPECT_TRUE(empty.Data.isEmpty());
    // A regular file and a missing one as Read_Regular_File has them.
    Write_File_Bytes(dir.filePath(QStringLiteral("f.csv")), "abc");
    EXPECT_EQ(Read_Named_Input(dir.filePath(QStringLiteral("f.csv")), 1000).Data, QByteArray("abc"));
    EXPECT_TRUE(Read_Named_Input(dir.filePath(QStringLiteral("none.csv")), 1000).Missing);
}

TEST(Commit_Record, Only_A_Whole_Record_Of_Our_Own_Temporaries_Is_Read)
{
    const QString t1 = QStringLiteral(".bank1.bin.tessara-save-Ab12Cd");
    const QString t2 = QStringLiteral(".bank2.bin.tessara-save-xY9z0Q");
    const QByteArray whole =
        Commit_Record_Text({{t2, QStringLiteral("bank2.bin")}, {t1, QStringLiteral("bank1.bin")}});
    EXPECT_EQ(whole, QByteArray("tessara commit 1\n"
                                ".bank2.bin.tessara-save-xY9z0Q\tbank2.bin\n"
                                ".bank1.bin.tessara-save-Ab12Cd\tbank1.bin\n"
                                "end\n"));
    struct TCase {
        const char* Name;
        QByteArray Text;
        bool Read;
    };
    const std::vector<TCase> cases = {
        {"whole", whole, true},
        {"cut_before_its_end", whole.left(whole.size() - 4), false},
        {"cut_inside_its_end", whole.left(whole.size() - 2), false},
        {"no_files", "tessara commit 1\nend\n", false},
        {"empty", "", false},
        {"another_version", QByteArray(whole).replace("commit 1", "commit 2"), false},
        {"a_user_file_as_temporary", "tessara commit 1\nbank1.bin.OLD001\tbank1.bin\nend\n", false},
        {"temporary_of_another_file", "tessara commit 1\n.bank2.bin.tessara-save-Ab12Cd\tbank1.bin\nend\n",
         false},
        {"target_in_another_folder", "tessara commit 1\n.x.tessara-save-Ab12Cd\t../x\nend\n", false},
        {"short_random_part", "tessara commit 1\n.bank1.bin.tessara-save-Ab12\tbank1.bin\nend\n", false},
        {"one_target_twice",
         "tessara commit "
         "1\n.bank1.bin.tessara-save-Ab12Cd\tbank1.bin\n.bank1.bin.tessara-save-Zz12Cd\tbank1.bin\nend\n",
         false},
        {"three_names_on_a_line", "tessara commit 1\n.bank1.bin.tessara-save-Ab12Cd\tbank1.bin\tx\nend\n",
         false},
        {"blank_line", "tessara commit 1\n\n.bank1.bin.tessara-save-Ab12Cd\tbank1.bin\nend\n", false},
        {"something_after_its_end", whole + "x", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::pair<QString, QString>> renames;
        EXPECT_EQ(Parse_Commit_Record(c.Text, renames), c.Read);
        if (c.Read) {
            EXPECT_EQ(Commit_Record_Text(renames), c.Text);
        }
    }
}

// What a save killed at each moment leaves, and what readers and the next holder of
// the folder make of it.
TEST(Settle_Folder, Carries_Out_A_Whole_Record_And_Drops_Any_Other)
{
    const QString t1 = QStringLiteral(".bank1.bin.tessara-save-Ab12Cd");
    const QString t2 = QStringLiteral(".bank2.bin.tessara-save-xY9z0Q");
    const QByteArray record =
        Commit_Record_Text({{t2, QStringLiteral("bank2.bin")}, {t1, QStringLiteral("bank1.bin")}});
    struct TCase {
        const char* Name;
        QByteArray Record;    // empty: none
        bool Bank2_Renamed;   // the killed save had renamed bank2.bin already
        QByteArray Expected1; // what readers read, and the folder then holds
        QByteArray Expected2;
    };
    const std::vector<TCase> cases = {
        {"killed_before_its_record", {}, false, "old1", "old2"},
        {"killed_while_writing_its_record", record.left(40), false, "old1", "old2"},
        {"killed_after_its_record", record, false, "new1", "new2"},
        {"killed_between_the_renames", record, true, "new1", "new2"},
        {"killed_before_removing_its_record", record, false, "new1", "new2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString folder = dir.path();
        const bool all_renamed = std::string(c.Name) == "killed_before_removing_its_record";
        Write_File_Bytes(folder + QStringLiteral("/bank1.bin"), all_renamed ? "new1" : "old1");
        Write_File_Bytes(folder + QStringLiteral("/bank2.bin"),
                         all_renamed || c.Bank2_Renamed ? "new2" : "old2");
        if (!all_renamed)
            Write_File_Bytes(folder + u'/' + t1, "new1");
        if (!all_renamed && !c.Bank2_Renamed)
            Write_File_Bytes(folder + u'/' + t2, "new2");
        if (!c.Record.isEmpty())
            Write_File_Bytes(folder + u'/' + QLatin1String(Commit_Record_Name), c.Record);

        EXPECT_EQ(Read_Settled(folder, QStringLiteral("bank1.bin"), 100).Data, c.Expected1);
        EXPECT_EQ(Read_Settled(folder, QStringLiteral("bank2.bin"), 100).Data, c.Expected2);
        {
            const TFolder_Lock lock(folder);
            ASSERT_TRUE(lock.Held());
            EXPECT_EQ(Settle_Folder(folder), QString());
            Remove_Stale_Temporaries(folder, QStringLiteral("bank1.bin"));
            Remove_Stale_Temporaries(folder, QStringLiteral("bank2.bin"));
        }
        EXPECT_EQ(Read_File_Bytes(folder + QStringLiteral("/bank1.bin")), c.Expected1);
        EXPECT_EQ(Read_File_Bytes(folder + QStringLiteral("/bank2.bin")), c.Expected2);
        EXPECT_EQ(Folder_Entries_Of(folder),
                  (QStringList{QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin")}));
    }
}

TEST(Folder_Lock, Readers_Share_It_And_Writers_Have_It_Alone)
{
    QTemporaryDir dir;
    {
        const TFolder_Lock reader(dir.path(), 50, TLock_Mode::Shared);
        const TFolder_Lock other_reader(dir.path(), 50, TLock_Mode::Shared);
        EXPECT_TRUE(reader.Held());
        EXPECT_TRUE(other_reader.Held());
        const TFolder_Lock writer(dir.path(), 50);
        EXPECT_FALSE(writer.Held());
        EXPECT_TRUE(writer.Error().endsWith(QStringLiteral("still running after 0.05 s; not written")));
    }
    const TFolder_Lock writer(dir.path(), 50);
    ASSERT_TRUE(writer.Held());
    const TFolder_Lock reader(dir.path(), 50, TLock_Mode::Shared);
    EXPECT_FALSE(reader.Held());
    EXPECT_EQ(reader.Error(), QDir::toNativeSeparators(dir.path())
                                  + QStringLiteral(": configuration in use: a save into this folder is still "
                                                   "running after 0.05 s; not read"));
}
