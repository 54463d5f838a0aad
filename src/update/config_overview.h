#pragma once

#include "update/sent_banks.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// What the open dialog shows beside a configuration's name: the device it is for, when it
// was last sent and what has changed since. Read without writing anything: the
// configuration is compiled in memory and compared with its last-sent pair as the update
// dialog compares.

struct TConfig_Overview {
    bool Has_Par_Gen = false; // ParGen.xml is there (missing: the defaults, no device named)
    QString Device_Name;      // Eth_Conn_Device_Name
    QString Address;          // IEC61850_Server_IP1..4 (with their fallbacks), dotted
    // The configuration cannot be read: ParGen.xml, or another file the compile stops at.
    QString Read_Error;

    // Never_Sent, Failed (Sent_Error: something there cannot be read or compared) or
    // Compared (Changes; Compiled false when the configuration could not be compiled).
    TLast_Sent_Comparison::TKind Sent = TLast_Sent_Comparison::TKind::Never_Sent;
    QString Sent_Error;
    bool Compiled = false;
    int Changes = 0;
    // When the kept pair was sent: the start of the update run the history names for it,
    // else when the pair was written; invalid when not known.
    QDateTime Last_Sent;
};

TConfig_Overview Read_Config_Overview(const QString& config_dir, QChar decimal_separator);

// Reads the overviews of a list of configurations on a thread of its own, one row after
// another, and tells each row as it is read. A new list replaces the one being read; the
// row in hand is finished and told with its old job number, so the receiver drops it.
class TConfig_Overview_Reader {
public:
    using TRead = std::function<TConfig_Overview(const QString& config_dir)>;
    // Called on the reader's thread.
    using TDone = std::function<void(std::uint64_t job, int row, const TConfig_Overview& overview)>;

    explicit TConfig_Overview_Reader(TDone done);
    // Drops the list and waits for the row in hand only.
    ~TConfig_Overview_Reader();
    TConfig_Overview_Reader(const TConfig_Overview_Reader&) = delete;
    TConfig_Overview_Reader& operator=(const TConfig_Overview_Reader&) = delete;

    // Starts reading config_dirs with read; returns the job number the rows come with.
    std::uint64_t Start(const QStringList& config_dirs, TRead read);
    // Drops what is left of the list.
    void Stop();

private:
    void Run();

    TDone Done;
    std::mutex Mutex;
    std::condition_variable Wake;
    std::uint64_t Job = 0;
    QStringList Dirs;
    TRead Read;
    int Next = 0;
    bool Quit = false;
    std::thread Thread;
};
