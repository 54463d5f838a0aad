#pragma once

#include <QByteArray>
#include <QString>
#include <sys/stat.h>
#include <vector>

// Files as they come: a configuration folder may hold a link, a FIFO or a device in place
// of a file, or a file far larger than any the program writes. Reading never blocks and
// never takes more than a reader's limit; writing never goes through a symbolic link.

enum class TFile_Access { Default, Owner_Only };

// The largest file each reader takes. Far above any file the program writes, low enough
// that a wrong file (a disk image, a link to /dev/zero) is refused before it is read.
namespace File_Limits {
inline constexpr qint64 Configuration_File = 32 * 1024 * 1024; // ParGen.xml and the table files
inline constexpr qint64 Settings_File = 1024 * 1024;           // Tessara.xml
inline constexpr qint64 Language_File = 256 * 1024 * 1024;     // read line by line, never whole
inline constexpr qint64 Flag_Picture = 4 * 1024 * 1024;
} // namespace File_Limits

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

// "<path>: is a symbolic link; not written" when path is one, else empty.
QString Symbolic_Link_Refusal(const QString& path);

// Replaces path by a new file holding data: the bytes go to a temporary file of ours
// beside it (".<name>.tessara-save-XXXXXX"), which is synced and then renamed over the
// target, so an interrupted save leaves the old file whole. Never writes through a link
// at path. A file that existed keeps its permission bits; Owner_Only makes them 0600.
// The caller holds the folder's lock (TFolder_Lock); Save_File_Atomic takes it itself.
QString Replace_File_Atomic(const QString& path, const QByteArray& data, TFile_Access access);

// One file of Replace_Files_Atomic; data must outlive the call.
struct TFile_Replacement {
    QString Path;
    const QByteArray* Data = nullptr;
    TFile_Access Access = TFile_Access::Default;
};

// Replace_File_Atomic for files that belong together, in the order given: every
// temporary is written and synced first, then all are renamed, then each folder is
// synced once. A failure before the renames (a full disk) leaves every old file as it
// was, and each file is whole after a crash, old or new; only a crash in the moment of
// the renames themselves can leave some files new and the others old.
QString Replace_Files_Atomic(const std::vector<TFile_Replacement>& files);

// Removes the temporary files a killed save of file_name left in folder: only names of
// the pattern above, never a file of the user's ("bank2.bin.OLD001"). Call it holding
// the folder's lock, so that no save in progress loses its file.
void Remove_Stale_Temporaries(const QString& folder, const QString& file_name);

// The writers of one folder one at a time: an exclusive lock on the folder itself
// (flock), held for the life of the object. It waits at most wait_ms for another
// writer; then Error() says "configuration in use". A folder that cannot be opened or a
// file system without locks gives no lock and no error: the write itself then reports
// what is wrong, or goes ahead as it would have without the lock.
class TFolder_Lock {
public:
    static constexpr int Default_Wait_Ms = 10000;

    explicit TFolder_Lock(const QString& folder, int wait_ms = Default_Wait_Ms);
    ~TFolder_Lock();
    TFolder_Lock(const TFolder_Lock&) = delete;
    TFolder_Lock& operator=(const TFolder_Lock&) = delete;

    bool Held() const { return Is_Held; }
    const QString& Error() const { return Error_Text; }

private:
    int Fd = -1;
    bool Is_Held = false;
    QString Error_Text;
};

// The system's text for an errno value.
QString System_Reason(int error);
