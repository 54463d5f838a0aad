#pragma once

#include <QString>
#include <QVector>
#include <optional>

// The table files of a configuration: a root element holding one element per table
// row, the values as attributes named after the columns, and the version comment after
// the root. Every child element of the root is a row, whatever its name.

struct TTable_File_Rows {
    // Per row read, one value per asked attribute (nullopt where the row lacks it).
    QVector<QVector<std::optional<QString>>> Rows;
    // Row elements in the file, also those beyond the rows taken.
    int File_Row_Count = 0;
    // Not empty when the file could not be read or is not well-formed XML; no row is
    // taken then. A missing file is not an error: no rows, no error.
    QString Error;
};

// Reads the first max_rows rows of the file (every row when max_rows is negative).
TTable_File_Rows Read_Table_File(const QString& path, const QVector<const char*>& attributes,
                                 int max_rows = -1);

// Writes root_name with one "row" element per entry of rows (values in the order of
// attributes), then the version comment, replacing the file atomically. Returns an
// empty text on success, otherwise the message for an error box.
QString Save_Table_File(const QString& path, const char* root_name, const QVector<const char*>& attributes,
                        const QVector<QVector<QString>>& rows);
