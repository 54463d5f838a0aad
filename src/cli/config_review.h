#pragma once

#include "compiler/bank_compiler.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class TLang_Strings;

// One file of a configuration as its form loads, checks and saves it.
struct TFile_Review {
    QString Name; // the file name, "ParGen.xml"...
    QString Path;
    bool Exists = false; // anything of that name, also a file that cannot be read
    QString Load_Error; // the reader's message: the file cannot be read or parsed
    QString Refusal;    // the first failing check, as the form's error box says it
    QStringList Losses; // what saving would drop from the file, one sentence each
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
