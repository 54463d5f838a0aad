#pragma once

#include "compiler/bank_diff.h"

#include <QString>
#include <vector>

// The banks last handed to the updater for a configuration, kept in its bin/sent folder,
// and what has changed since.

inline constexpr const char* Sent_Folder_Name = "sent";

// ProjectDir/bin/sent.
QString Last_Sent_Dir(const QString& project_dir);

// Keeps pair as the configuration's last-sent pair: both files replaced atomically,
// bank2.bin for its owner only. Refuses a bin/sent or a bank file there that is a
// symbolic link. When a file cannot be written, neither is left behind, so an older
// pair is never taken for the one sent. Returns an empty text on success, else the
// message for a warning box.
QString Keep_Last_Sent_Pair(const QString& project_dir, const TBank_Pair& pair);

struct TLast_Sent_Comparison {
    enum class TKind {
        Never_Sent, // no last-sent pair: the configuration has not been sent yet
        Compared,
        Failed, // a bank is missing or damaged (Error says which)
    };
    TKind Kind = TKind::Never_Sent;
    std::vector<TBank_Change> Changes;
    QString Error;
};

// Compares pair with the configuration's last-sent pair; sent, when given, receives that
// pair as read.
TLast_Sent_Comparison Compare_With_Last_Sent(const QString& project_dir, const TBank_Pair& pair,
                                             TBank_Pair* sent = nullptr);
// Whether the configuration has a last-sent pair, without reading it: Never_Sent, Failed
// (Error: something stands there that cannot be examined, such as a link to nothing) or
// Compared (a bank is there; Changes stay empty).
TLast_Sent_Comparison Last_Sent_State(const QString& project_dir);
// Compares bin/bank1.bin and bin/bank2.bin, the banks the update step has just written,
// with the last-sent pair.
TLast_Sent_Comparison Compare_Banks_With_Last_Sent(const QString& project_dir);
