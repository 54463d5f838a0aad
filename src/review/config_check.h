#pragma once

#include "compiler/bank_files.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class TLang_Strings;

// The jobs of check and compile on one configuration folder, without their arguments and
// their printing: the command line runs them for one folder, a fleet for each unit.

// One line of check's findings, as check prints it (not yet made safe for a terminal).
struct TCheck_Line {
    enum class TKind {
        Info,    // a file passes or is absent, the banks' sizes
        Warning, // a finding that fails only a strict check
        Problem, // a finding that fails the check
    };
    TKind Kind = TKind::Info;
    QString Text;
};

struct TConfig_Check {
    // The folder cannot be used ("<dir>: no such folder"...); nothing was checked then.
    QString Folder_Error;
    QVector<TCheck_Line> Lines;
    int Exit = 0; // 0 passes, 1 a finding (with strict: a warning too)

    // The first line of the kind, or empty.
    QString First(TCheck_Line::TKind kind) const;
    bool Warned() const { return !First(TCheck_Line::TKind::Warning).isEmpty(); }
};

// The forms' checks, the TLS findings judged at the time at, and the compile in memory of
// config_dir, as check runs them; strict makes a warning a finding.
TConfig_Check Check_Configuration_Folder(const QString& config_dir, const TLang_Strings& lang, bool strict,
                                         const QDateTime& at);

struct TConfig_Compile {
    TSaved_Banks Saved;
    // Why nothing was compiled (the folder cannot be used), or the compile's or the save's
    // message; empty when the banks are written.
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
};

// Compiles config_dir and writes its banks into out_dir, as compile does.
TConfig_Compile Compile_Configuration_Folder(const QString& config_dir, const QString& out_dir);
