#pragma once

#include "params/par_gen.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

class TLang_Strings;

// The device list of a fleet: a CSV file with one row per converter, read by the tables'
// CSV reader (encodings, byte-order mark, separator, line ends, quoted fields). Its
// columns, named in any order and letter case:
//   Configuration   the unit's configuration name (required);
//   Address         the device address for the update (optional);
//   every key of ParGen.xml by its name, the value as the parameters form stores it
//                   (flags "1" or "0");
//   the stem of each four-byte address group (Ethernet_IP, Eth_Conn_Primary_DNS, ...)
//                   holding a dotted address for its four keys;
//   TLS_Server_Key_File, TLS_Server_Server_Certificate_File,
//   TLS_Server_Root_Certificate_File
//                   a PEM file, relative to the list's folder, whose text goes into the
//                   field without "_File".
// An empty cell keeps the value the unit has. An unknown column, a repeated one, or two
// columns for one key (Ethernet_IP beside Ethernet_IP4) refuse the whole list; what is
// wrong with a cell refuses its row only.

enum class TDevice_Column_Kind {
    Configuration,
    Address,
    Key,     // one key of ParGen.xml
    Octets,  // the four keys of an address group
    Pem_File // the text of a file for one key
};

struct TDevice_Column {
    QString Name; // as the list's columns are spelled here
    TDevice_Column_Kind Kind = TDevice_Column_Kind::Key;
    // Key and Pem_File: the key; Octets: the keys of bytes 1 to 4.
    QVector<const TPar_Gen_Key*> Keys;
};

// Every column a device list may have, in one fixed order.
const QVector<TDevice_Column>& Device_List_Columns();

// One cell of a row that is not empty.
struct TDevice_Cell {
    int Column = 0; // index into Device_List_Columns()
    QString Text;
};

struct TDevice_Row {
    int Line = 0;                // the line the row starts on (the header is line 1)
    QString Configuration;       // as written
    QVector<TDevice_Cell> Cells; // the non-empty cells other than Configuration, in file order
};

struct TDevice_List {
    QString Folder; // the list's folder, against which the PEM files are found
    QVector<TDevice_Row> Rows;
    // Empty, or the message (naming the line) when the list is refused; no rows then.
    QString Error;
};

// The list from CSV bytes; folder is where its PEM files lie. Rows of empty fields only
// are left out (a spreadsheet's blank lines).
TDevice_List Device_List_From_Csv(const QByteArray& bytes, const QString& folder, const TLang_Strings& lang);

// The list from the file the user names ("-" for standard input); its errors begin with
// the file name.
TDevice_List Read_Device_List(const QString& path, const TLang_Strings& lang);

// What a row's cells make of the parameter set.
struct TDevice_Values {
    // Each key the row sets, with its value as the form stores it.
    QVector<std::pair<const TPar_Gen_Key*, QString>> Keys;
    std::optional<QString> Address; // canonical, when the row gives one
    // When the row is refused: the column and the reason; nothing is set then.
    QString Column;
    QString Refusal;

    bool Refused() const { return !Refusal.isEmpty(); }
};

// Judges the cells of row: the address as Step 5 does, each flag "1" or "0", each dotted
// address as four numbers 0 to 255, each PEM file read (regular file within
// File_Limits::Pem_File, UTF-8 text).
TDevice_Values Device_Row_Values(const TDevice_Row& row, const QString& folder);

// par with the row's keys set.
void Apply_Device_Values(const TDevice_Values& values, TPar_Gen& par);

// Why name cannot be a configuration made from the list (the new-configuration dialog's
// rule), or empty.
QString Configuration_Name_Refusal(const QString& name);
