#pragma once

#include "compiler/bank_compiler.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <vector>

class TLang_Strings;
struct TIEC61850_Variables_Read;
struct TTLS_Known_Cert_Read;
struct TTLS_Finding;
struct TTLS_Inspection;

// One file of a configuration as its form loads, checks and saves it.
struct TFile_Review {
    QString Name; // the file name, "ParGen.xml"...
    QString Path;
    bool Exists = false; // anything of that name, also a file that cannot be read
    QString Load_Error;  // the reader's message: the file cannot be read or parsed
    QString Refusal;     // the first failing check, as the form's error box says it
    QStringList Losses;  // what saving would drop from the file, one sentence each
    // Findings that neither OK nor the compile refuse, one sentence each.
    QStringList Warnings;
    // Writes the file as the form's OK does with what was loaded; returns the error text.
    std::function<QString()> Save;

    bool Passes() const { return Load_Error.isEmpty() && Refusal.isEmpty() && Losses.isEmpty(); }
};

TConfig_Paths Config_Paths(const QString& config_dir);

// Why config_dir cannot be used as a configuration folder ("<dir>: no such folder", the
// system's reason, "not a folder"); empty when it can.
QString Config_Folder_Error(const QString& config_dir);

// ParGen.xml, IEC61850_Variables.xml and TLS_Known_Cert.xml of config_dir, in this order.
// A missing ParGen.xml is checked as the form would check its defaults; a missing
// table file is an empty table.
QVector<TFile_Review> Review_Configuration(const QString& config_dir, const TLang_Strings& lang);

// The table file at path judged by rows read from elsewhere (an imported CSV) as if the
// form had loaded them: the same checks, losses and save.
TFile_Review Review_Variables_Rows(const QString& path, const TIEC61850_Variables_Read& read,
                                   const TLang_Strings& lang);
TFile_Review Review_Known_Certificates_Rows(const QString& path, const TTLS_Known_Cert_Read& read,
                                            const TLang_Strings& lang);
// The findings of the TLS inspection as check prints them, one warning line each: none
// while TLS is off, those of the known certificates only while only known certificates
// are accepted.
QStringList TLS_Warning_Lines(const TTLS_Inspection& inspection, const TLang_Strings& lang);
// One finding of a TLS inspection on one line: its code, where, the text, the detail.
QString TLS_Finding_Line(const TTLS_Finding& finding, const TTLS_Inspection& inspection,
                         const TLang_Strings& lang);

// What check tells about a configuration that concerns what an update sends: the files'
// warnings and the TLS findings, and what check fails on in a file that is there (one
// that cannot be read, values its form refuses). None of it stops a compile or an update.
struct TConfig_Warning {
    QString File;         // "ParGen.xml"...
    QString Text;         // the finding itself
    QString Line;         // as check prints it
    bool Refused = false; // check fails on it (not only a warning)
};
struct TConfig_Warnings {
    std::vector<TConfig_Warning> Entries;
    bool Empty() const { return Entries.empty(); }
};
// The review of config_dir as check makes it, each line as check prints it and in its
// order, with lang's texts and the TLS findings judged at the time at.
TConfig_Warnings Review_Warnings(const QString& config_dir, const TLang_Strings& lang, const QDateTime& at);
