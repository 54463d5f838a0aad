#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The configuration's update history: one JSON object a line in bin/sent/history.jsonl,
// one line appended for every update run, never rewritten. Each line names the SHA-256
// of the line before it (all zeros for the first), so that a changed or removed record
// breaks the chain.

inline constexpr const char* Update_History_Name = "history.jsonl";
// The largest history file the readers take (about a hundred thousand records).
inline constexpr qint64 Update_History_Limit = qint64(64) * 1024 * 1024;
// The chain value of the first record.
inline constexpr const char* Update_History_First_Prev =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The values of "result".
namespace Update_Result {
inline constexpr const char* Ended = "ended";
inline constexpr const char* Timed_Out = "timed_out";
inline constexpr const char* Not_Started = "not_started";
inline constexpr const char* Not_Reachable = "not_reachable";
inline constexpr const char* Refused = "refused";
} // namespace Update_Result

// One record: the JSON keys are the member names in lower case (Read_Back: "read_back",
// Bank1_Sha256: "bank1_sha256" ...); an empty optional is written as null.
struct TUpdate_Record {
    QString Time;    // UTC, ISO 8601 ("2027-01-02T18:22:16Z")
    QString User;    // the system's user name
    QString Host;    // the machine's host name
    QString Program; // "tessara 1.000", "tessara-cli 1.000"
    QString Address; // the device address as checked (or as typed when it is none)
    int Option = 0;  // TUpdate_Option
    bool Read_Back = true;
    std::optional<QString> Bank1_Sha256;    // hex, of the bank handed to the updater
    std::optional<QString> Bank2_Sha256;    // null when no banks were sent
    std::optional<QString> Firmware_Sha256; // when the firmware image was sent
    std::optional<int> Changes;             // against the pair sent before; null for the first
    QString Result;                         // one of Update_Result
    std::optional<int> Exit;                // the updater's exit status, or null
    double Seconds = 0;                     // the run's length
    QString Message;                        // what the run said, in English
    QString Prev;                           // the previous line's SHA-256 (set by the append)
    // The line the record went to, 1 for the first (set by the append): a gap tells a
    // removed record from an edited one.
    int Seq = 0;
};

// ProjectDir/bin/sent/history.jsonl.
QString Update_History_Path(const QString& project_dir);

// SHA-256 of data in lower-case hex, as the records and the report name the banks.
QString Sha256_Hex(QByteArrayView data);

// The record's line as it is stored (compact JSON, no newline), and its reading:
// nullopt, with why in problem, when line is not a whole record.
QByteArray Update_Record_Line(const TUpdate_Record& record);
std::optional<TUpdate_Record> Parse_Update_Record(const QByteArray& line, QString* problem = nullptr);

// Appends record (its Prev set to the chain value of the last line there) to the
// configuration's history: bin/sent is made when missing (never through a link), the
// file is created 0600 and only ever opened for appending, the line goes in one write
// and is synced. A last line cut short by a crash stays a line of its own. Returns an
// empty text on success, else the message (the path and the reason).
QString Append_Update_Record(const QString& project_dir, const TUpdate_Record& record);

// One line of the history: a record, or the problem that keeps it from being one
// ("cut short", "not a record: ..."). Line counts from 1.
struct THistory_Line {
    int Line = 0;
    std::optional<TUpdate_Record> Record;
    QString Problem;
    QByteArray Text; // the line's bytes, without its newline
};

struct THistory_Read {
    std::vector<THistory_Line> Lines; // oldest first
    bool Missing = false;             // no history file: never updated
    QString Error;                    // the file could not be read (then Lines is empty)
};

// Reads the configuration's history (a regular file only, within Update_History_Limit).
THistory_Read Read_Update_History(const QString& project_dir);
// The same for the bytes of a history file.
THistory_Read Parse_Update_History(const QByteArray& data);

// The first thing broken in a history: the chain (an edited record, a removed one, a cut
// one) or the kept pair of bin/sent, which must be the one the newest record of a run
// that ended with status 0 names. Line is the history line concerned (0 when none).
struct THistory_Verdict {
    bool Sound = true;
    int Line = 0;
    QString What;            // e.g. "line 4: the record was edited (line 5 names another one)"
    bool Unreadable = false; // the history or the kept pair could not be read (What says why)
};

THistory_Verdict Verify_Update_History(const QString& project_dir);
