#pragma once

#include "compiler/bank_compiler.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class TLang_Strings;
struct TTLS_Inspection;

// One file of a configuration as its form loads, checks and saves it.
struct TFile_Review {
    QString Name; // the file name, "ParGen.xml"...
    QString Path;
    bool Exists = false;
    QString Load_Error; // the reader's message: the file cannot be read or parsed
    QString Refusal;    // the first failing check, as the form's error box says it
    QStringList Losses; // what saving would drop from the file, one sentence each
    // Writes the file as the form's OK does with what was loaded; returns the error text.
    std::function<QString()> Save;

    bool Passes() const { return Load_Error.isEmpty() && Refusal.isEmpty() && Losses.isEmpty(); }
};

TConfig_Paths Config_Paths(const QString& config_dir);

// ParGen.xml, IEC61850_Variables.xml and TLS_Known_Cert.xml of config_dir, in this order.
// A missing ParGen.xml is checked as the form would check its defaults; a missing
// table file is an empty table.
QVector<TFile_Review> Review_Configuration(const QString& config_dir, const TLang_Strings& lang);

// The findings of the TLS inspection as check prints them, one warning line each: none
// while TLS is off, those of the known certificates only while only known certificates
// are accepted.
QStringList TLS_Warning_Lines(const TTLS_Inspection& inspection, const TLang_Strings& lang);
