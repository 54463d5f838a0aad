#pragma once

#include "tables/data_array_map.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TLang_Strings;

// The commissioning report of a configuration: what goes to the device and what went
// there, as a document of plain blocks in the interface language. Only facts come in
// here: a secret (the server password, the TLS key and its password) is only "set" or
// "not set", never its text. The PDF is drawn from this document by
// commissioning_report_picture.h.

struct TReport_Table {
    QStringList Header;
    std::vector<int> Widths; // relative widths of the columns
    std::vector<bool> Fixed; // columns in the fixed-width face (fingerprints)
    std::vector<QStringList> Rows;
};

struct TReport_Block {
    enum class TKind {
        Heading,    // Text: a section's title
        Subheading, // Text: a group within a section
        Fields,     // Fields: label and value, one pair a line
        Table,      // Table: breaks across pages with its header repeated
        Lines,      // Lines: one paragraph each
        Map,        // the data-array map's picture
        Sign_Off,   // Fields: the signers' captions, then the date and signature captions
    };
    TKind Kind = TKind::Lines;
    QString Text;
    std::vector<std::pair<QString, QString>> Fields;
    TReport_Table Table;
    QStringList Lines;
};

struct TCommissioning_Report {
    QString Title;
    std::vector<std::pair<QString, QString>> Header; // software code, configuration, ...
    std::vector<TReport_Block> Blocks;
    TData_Array_Map Map;
    QString Footer;      // left of each footer: software code and configuration
    QString Page_Format; // "Page %1 of %2"
};

struct TReport_Input {
    QString Config_Dir;
    QString Config_Name;     // as the window shows it; empty: the folder's name
    QChar Decimal_Separator; // of the compile, as Step 5 uses it
    QDateTime At;            // the report's time; the TLS dates are judged at it
};

struct TReport_Build {
    TCommissioning_Report Report;
    QString Error; // a file of the configuration cannot be read: which and why
    bool Ok() const { return Error.isEmpty(); }
};

inline constexpr int Report_Records_Shown = 10;

// Reads the configuration (ParGen.xml, both tables, the data-array map, the TLS
// material), compiles it in memory (nothing is written) and reads the kept pair of
// bin/sent and the last Report_Records_Shown lines of its update history. A configuration that does not
// compile or was never sent still gets its report, which says so.
TReport_Build Build_Commissioning_Report(const TReport_Input& input, const TLang_Strings& lang);
