#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <vector>

// Files as they come: a configuration folder may hold a link, a FIFO or a device in place
// of a file, or a file far larger than any the program writes. Reading never blocks and
// never takes more than a reader's limit; writing never goes through a symbolic link.

enum class TFile_Access { Default, Owner_Only };

// The largest file each reader takes. Far above any file the program writes, low enough
// that a wrong file (a disk image, a link to /dev/zero) is refused before it is read.
// Every writer checks what it is about to write against the limit of the file's reader,
// so that nothing is saved that the program then refuses to read.
namespace File_Limits {
inline constexpr qint64 Configuration_File = 32 * 1024 * 1024; // ParGen.xml and the table files
inline constexpr qint64 Settings_File = 1024 * 1024;           // Tessara.xml
inline constexpr qint64 Language_File = 256 * 1024 * 1024;     // read line by line, never whole
inline constexpr qint64 Flag_Picture = 4 * 1024 * 1024;
inline constexpr qint64 Csv_File = 16 * 1024 * 1024;          // a table's CSV file
inline constexpr qint64 Pem_File = 1024 * 1024;               // a PEM file loaded into a cell or field
inline constexpr qint64 Bank_File = 524288;                   // the device's second bank region
inline constexpr qint64 Updater_Parameter_File = 1024 * 1024; // Ethernet_Update.xml: a few paths
// A file no reader of the program reads back (the map's pictures).
inline constexpr qint64 Unread = qint64(1) << 62;
} // namespace File_Limits

// "<path>: would be N bytes, more than the M bytes its readers take; not written" when
// size exceeds limit, else empty.
QString Write_Limit_Refusal(const QString& path, qint64 size, qint64 limit);

enum class TPath_State {
    Missing,  // nothing of that name: the one case a reader may treat as "not configured"
    Present,  // something is there (what it is, the reader finds out when it opens it)
    Unusable, // cannot be examined: no search permission, a dangling or looping link...
};

struct TPath_Probe {
    TPath_State State = TPath_State::Missing;
    QString Error; // for Unusable: the path and the system's reason
};

// Examines path (following links) without opening it.
TPath_Probe Probe_Path(const QString& path);

// A regular file open for reading. Opening looks at what the path is before it opens
// anything, opens without waiting (so a FIFO swapped in at the last moment cannot stall
// it) and refuses all but a regular file of at most limit bytes.
class TInput_File {
public:
    TInput_File() = default;
    ~TInput_File();
    TInput_File(const TInput_File&) = delete;
    TInput_File& operator=(const TInput_File&) = delete;

    // False when the file is missing (Missing()) or refused (Error()).
    bool Open(const QString& path, qint64 limit);
    // Up to max bytes; empty at the end or on an error (see Error()).
    QByteArray Read(qint64 max);
    // Read into buffer (room for max bytes): the count read, 0 at the end, -1 on an error.
    qint64 Read_Into(char* buffer, qint64 max);
    // Back to the first byte for another pass.
    bool Rewind();

    bool Missing() const { return Is_Missing; }
    bool Too_Large() const { return Is_Too_Large; }
    const QString& Error() const { return Error_Text; } // the path and the reason
    const QString& Reason() const { return Reason_Text; }
    qint64 Size() const { return File_Size; }

private:
    void Close();
    void Fail(const QString& reason);
    // A regular file of at most limit bytes; otherwise the refusal is set.
    bool Regular_Within(const struct stat& st, qint64 limit);

    int Fd = -1;
    QString Path;
    qint64 Limit = 0;
    qint64 File_Size = 0;
    qint64 Taken = 0;
    bool Is_Missing = false;
    bool Is_Too_Large = false;
    QString Error_Text;
    QString Reason_Text;
};

struct TFile_Content {
    QByteArray Data;
    bool Missing = false;   // no such file (not an error for most readers)
    bool Too_Large = false; // refused for its size; Error says so
    QString Error;          // the path and the reason; empty when read or missing
    QString Reason;         // the reason alone
    bool Ok() const { return !Missing && Error.isEmpty(); }
};

// The whole of a regular file of at most limit bytes.
TFile_Content Read_Regular_File(const QString& path, qint64 limit);

// A file the user names on the command line: "-" is standard input, and a FIFO or a
// character device is read as a stream up to limit bytes (a larger stream is refused).
// A FIFO that nobody writes into is given up after wait_ms of silence instead of being
// waited for forever; standard input is the user's own and is waited for. Anything else
// is read as Read_Regular_File reads it.
TFile_Content Read_Named_Input(const QString& path, qint64 limit, int wait_ms = 10000);

// "<path>: is a symbolic link; not written" when path is one, else empty.
QString Symbolic_Link_Refusal(const QString& path);

// Why nothing may be renamed over path: a symbolic link, or anything that exists and is
// not a regular file ("<path>: is a FIFO (named pipe), not a regular file; not written");
// empty when path is missing or a regular file.
QString Write_Target_Refusal(const QString& path);

// Replaces path by a new file holding data: the bytes go to a temporary file of ours
// beside it (".<name>.tessara-save-XXXXXX"), which is synced and then renamed over the
// target, so an interrupted save leaves the old file whole. Never writes through a link
// at path, and never replaces anything but a regular file (Write_Target_Refusal); data
// larger than limit, the limit of the file's reader, is refused. A file that existed
// keeps its permission bits; Owner_Only makes them 0600. The caller holds the folder's
// lock (TFolder_Lock); Save_File_Atomic takes it itself.
QString Replace_File_Atomic(const QString& path, const QByteArray& data, TFile_Access access, qint64 limit);

// One file of Replace_Files_Atomic; data must outlive the call.
struct TFile_Replacement {
    QString Path;
    const QByteArray* Data = nullptr;
    TFile_Access Access = TFile_Access::Default;
    qint64 Limit = 0; // the limit of the file's reader
};

// Replace_File_Atomic for files of one folder that belong together (the bank pair):
// they are replaced as a whole. Every temporary is written and synced, then a commit
// record naming them (Commit_Record_Name) is written and synced, then all are renamed and
// the record removed. Before the record is whole, the old files stand; once it is, the
// new ones do: a save killed in between is rolled back or forward by the next holder of
// the folder's lock (Settle_Folder), and a reader that finds the record reads the files
// it names (Read_Settled). The caller holds the folder's lock.
QString Replace_Files_Atomic(const std::vector<TFile_Replacement>& files);

// The commit record of Replace_Files_Atomic, in the folder of its files.
inline constexpr const char* Commit_Record_Name = ".tessara-commit";

// What a commit record says: the new file (a temporary's path) for each target name.
// Empty when the folder holds no record, or one that is not whole (its save never came
// to the renames, so the old files stand).
std::map<QString, QString> Committed_Replacements(const QString& folder);

// The commit record's text for the given (temporary name, target name) pairs, and its
// reading: false when the text is not a whole record. Names are file names within one
// folder.
QByteArray Commit_Record_Text(const std::vector<std::pair<QString, QString>>& renames);
bool Parse_Commit_Record(const QByteArray& text, std::vector<std::pair<QString, QString>>& renames);

// Completes or undoes what a killed Replace_Files_Atomic left in folder: a whole commit
// record is carried out (each temporary it names that still exists is renamed over its
// target), a partial one is dropped; then the record is removed. Call it holding the
// folder's lock exclusively. Returns an empty text or the message.
QString Settle_Folder(const QString& folder);

// Reads the file name in folder as it stands once any commit there is carried out: the
// new file a whole commit record names, else the file itself. The caller holds the
// folder's lock (shared is enough). named: the folder was named by the user, so its file
// may be a FIFO or a device, read as a stream (Read_Named_Input).
TFile_Content Read_Settled(const QString& folder, const QString& file_name, qint64 limit, bool named = false);

// Replaces the file at path atomically (Replace_File_Atomic), after waiting for any other
// writer of the folder (TFolder_Lock) and clearing the temporaries a killed save of the
// same file left. Returns an empty text on success, otherwise a message for an error box
// naming the file and the reason.
QString Save_File_Atomic(const QString& path, const QByteArray& data, TFile_Access access, qint64 limit);

// Removes the temporary files a killed save of file_name left in folder: only names of
// the pattern above, never a file of the user's ("bank2.bin.OLD001"). Call it holding
// the folder's lock, and after Settle_Folder where a pair may be committed there.
void Remove_Stale_Temporaries(const QString& folder, const QString& file_name);

// Writes an output the user named on the command line (--out, --svg, export's file):
// a FIFO or a character device there (/dev/stdout, /dev/null, a pipe) is written into as
// a stream and never replaced, and so is a regular file that is the program's own
// standard output or error (/dev/stdout of a command run with "> file"); anything else
// is Save_File_Atomic's, which refuses what is not a regular file.
QString Write_Named_Output(const QString& path, const QByteArray& data, TFile_Access access, qint64 limit);

enum class TLock_Mode {
    Exclusive, // a writer of the folder
    Shared,    // a reader of files that belong together (the bank pair)
};

// The writers of one folder one at a time, and readers of a pair only between them: a
// lock on the folder itself (flock), held for the life of the object. It waits at most
// wait_ms for another holder; then Error() says "configuration in use". A folder that
// cannot be opened or a file system without locks gives no lock and no error: the write
// itself then reports what is wrong, or goes ahead as it would have without the lock.
class TFolder_Lock {
public:
    static constexpr int Default_Wait_Ms = 10000;

    explicit TFolder_Lock(const QString& folder, int wait_ms = Default_Wait_Ms,
                          TLock_Mode mode = TLock_Mode::Exclusive);
    ~TFolder_Lock();
    TFolder_Lock(const TFolder_Lock&) = delete;
    TFolder_Lock& operator=(const TFolder_Lock&) = delete;

    bool Held() const { return Is_Held; }
    const QString& Error() const { return Error_Text; }
    // Gives the lock up before the object ends.
    void Release();

private:
    int Fd = -1;
    bool Is_Held = false;
    QString Error_Text;
};

// A shared lock on folder with no commit pending there: a whole commit record left by a
// killed save is first carried out under an exclusive lock, so that whoever reads the
// files by their names (the updater) finds one save's pair.
struct TSettled_Pair_Lock {
    std::unique_ptr<TFolder_Lock> Lock; // null when Error is set
    QString Error;                      // in use, or the killed save could not be carried out
};
TSettled_Pair_Lock Lock_Settled_Pair(const QString& folder, int wait_ms = TFolder_Lock::Default_Wait_Ms);

// The system's text for an errno value.
QString System_Reason(int error);
