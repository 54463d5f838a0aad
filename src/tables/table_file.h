#pragma once

#include <QString>
#include <QVector>
#include <optional>
#include <span>

// The table files of a configuration: a root element holding one element per table
// row, the values as attributes named after the columns, and the version comment after
// the root. Every child element of the root is a row, whatever its name.

struct TTable_File_Rows {
    // Per row read, one value per asked attribute (nullopt where the row lacks it).
    QVector<QVector<std::optional<QString>>> Rows;
    // Row elements in the file, also those beyond the rows taken.
    int File_Row_Count = 0;
    // Not empty when the file could not be read, is not well-formed XML or has no usable
    // root; no row is taken then. A missing file is not an error: no rows, no error.
    QString Error;
};

// Reads the first max_rows rows of the file (every row when max_rows is negative).
TTable_File_Rows Read_Table_File(const QString& path, std::span<const char* const> attributes,
                                 int max_rows = -1);

// Writes root_name with one "row" element per entry of rows (values in the order of
// attributes), then the version comment, replacing the file atomically. Returns an
// empty text on success, otherwise the message for an error box.
QString Save_Table_File(const QString& path, const char* root_name, std::span<const char* const> attributes,
                        const QVector<QVector<QString>>& rows);

// What saving a loaded table would drop from its file: the rows from the first row
// whose key column is empty, and the rows beyond the table's size.
struct TTable_Save_Loss {
    int File_Rows = 0;            // row elements in the file
    int Saved_Rows = 0;           // rows OK writes back
    int First_Empty_Key = 0;      // table row (from 1) whose key is empty and ends the list; 0: none
    int Dropped_At_Empty_Key = 0; // file rows within the table from First_Empty_Key on
    int Beyond_Table = 0;         // file rows past the table's size

    int Lost() const { return File_Rows - Saved_Rows; }
};

// saved_rows: the rows before the first empty key among the table's rows.
TTable_Save_Loss Table_Save_Loss(int file_rows, qsizetype saved_rows, int table_rows);

// Row numbers as a list for a message: "4, 7, 12".
QString Row_Numbers_Text(const QVector<int>& rows);
