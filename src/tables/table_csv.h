#pragma once

#include "tables/iec61850_variables_file.h"
#include "tables/tls_known_cert_file.h"

#include "common/file_access.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVector>
#include <optional>

class TLang_Strings;

// The two tables as CSV files for spreadsheets (RFC 4180): a header line naming the
// columns with the attribute names of the table file, then one line per row, each field
// the cell's text unchanged.
//
// Writing: UTF-8 with a byte-order mark, lines ending CR LF; a field is quoted when it
// holds the separator, a double quote, CR or LF, and its quotes are doubled.
//
// Reading: the bytes are decoded as language files are (byte-order mark for UTF-8 or
// UTF-16, else UTF-8 when valid, else Windows-1252); lines may end CR LF, LF or CR; the
// separator is ",", ";" or tab, taken from the header line unless given; header names
// match in any letter case and order, blanks around them ignored; a column the header
// leaves out, or a field a short line leaves out, takes the value the table file gives a
// missing attribute; quoted fields may span lines. An empty line is a row of empty
// fields; such rows at the end of the file are no rows. A file whose byte-order mark
// names UTF-8 or UTF-16 must be that throughout. A check-box column takes the usual
// spellings of yes and no (y, yes, true, 1 / n, no, false, 0, empty; any letter case,
// blanks around) as exactly "Y" or "N" and refuses any other value.
//
// Formulas: a cell that begins with "=", "+", "-", "@", tab or CR is evaluated by a
// spreadsheet. With TCsv_Formulas::As_Text the writer puts "'" before such a cell (and
// before one whose leading quotes are followed by such a character, so that nothing is
// lost), and the reader takes that one "'" away again; As_Is leaves cells alone.

struct TCsv_Layout {
    QVector<const char*> Columns; // attribute names in file order
    int Max_Rows = 0;             // data rows the table holds
    QVector<int> Check_Columns;   // the columns of check boxes, holding "Y" or "N"
};

enum class TCsv_Formulas { As_Is, As_Text };

inline TCsv_Formulas Csv_Formulas(bool as_text)
{
    return as_text ? TCsv_Formulas::As_Text : TCsv_Formulas::As_Is;
}

// The formula cells a window's message after export names at most.
inline constexpr qsizetype Csv_Formula_Cells_Shown = 10;

// A cell of a CSV file: the line it starts on (the header is line 1), its layout column.
struct TCsv_Cell {
    int Line = 0;
    int Column = 0;

    bool operator==(const TCsv_Cell&) const = default;
};

const TCsv_Layout& IEC61850_Csv_Layout();
const TCsv_Layout& TLS_Known_Cert_Csv_Layout();

struct TCsv_Problem {
    enum TKind {
        None,
        Empty,              // no header line
        Unknown_Column,     // Detail: the header name
        Repeated_Column,    // Detail: the header name
        Too_Many_Fields,    // a line with more fields than the header
        Unterminated_Quote, // Line: where the quoted field opens
        Too_Many_Rows,      // Line: where the first row too many starts
        Bad_Character,      // Detail: the character as "U+0001"; the table file cannot hold it
        Too_Large,          // the file is beyond Csv_Max_File_Size
        Bad_Check_Value,    // Column: the check-box column; Detail: the value
        Bad_Encoding,       // Detail: "UTF-8" or "UTF-16", what the byte-order mark names
    };
    TKind Kind = None;
    int Line = 0; // from 1; the header is line 1
    QString Detail;
    int Column = -1; // layout column, where the kind names one

    bool operator==(const TCsv_Problem&) const = default;
};

struct TCsv_Rows {
    // Per data row, one value per column of the layout (nullopt: the file has none).
    QVector<QVector<std::optional<QString>>> Rows;
    QVector<int> Lines;   // per row, the line it starts on
    QVector<int> Columns; // the layout columns the header names, in file order
    QChar Separator;
    TCsv_Problem Problem; // when set, Rows is empty
};

// Reads CSV bytes for the layout; separator "," ";" or "\t", or nullopt to detect it.
TCsv_Rows Read_Csv(const QByteArray& bytes, const TCsv_Layout& layout, std::optional<QChar> separator = {},
                   TCsv_Formulas formulas = TCsv_Formulas::As_Is);

// The bytes of a CSV file the user names ("-" or a FIFO read as a stream), within
// Csv_Max_File_Size; an empty text, or the message naming the file.
QString Read_Csv_File_Bytes(const QString& path, const TLang_Strings& lang, QByteArray& bytes);

// The CSV bytes of rows (values in the layout's column order).
QByteArray Write_Csv(const TCsv_Layout& layout, const QVector<QVector<QString>>& rows, QChar separator,
                     TCsv_Formulas formulas = TCsv_Formulas::As_Is);

// The cells of rows that a spreadsheet would evaluate as formulas, as Write_Csv writes
// them with As_Is, in file order.
QVector<TCsv_Cell> Csv_Formula_Cells(const TCsv_Layout& layout, const QVector<QVector<QString>>& rows);

// "line 3 Name, line 5 Mnemonic"; at most max_cells of them, then "…".
QString Csv_Cells_Text(const QVector<TCsv_Cell>& cells, const TCsv_Layout& layout, const TLang_Strings& lang,
                       qsizetype max_cells = -1);

// The message for a problem, in the language of lang.
QString Csv_Problem_Text(const TCsv_Problem& problem, const TCsv_Layout& layout, const TLang_Strings& lang);

// The separator a spreadsheet of this system expects: ";" where numbers use a
// decimal comma, else ",".
QChar Csv_Default_Separator();

// A CSV file larger than this is refused unread: the largest table is a few hundred
// kilobytes.
inline constexpr qint64 Csv_Max_File_Size = File_Limits::Csv_File;

// ---------------------------------------------------------------------------------
// The two tables. The readers give what the table-file readers give: rows with the
// defaults of missing attributes, File_Row_Count the rows of the CSV, and Error the
// message (naming the line) when the file is refused, with no row then.

// The rows that OK saves (those before the first empty Name), as CSV.
QByteArray IEC61850_To_Csv(const QVector<TIEC61850_Variable_Row>& rows, QChar separator,
                           TCsv_Formulas formulas = TCsv_Formulas::As_Is);
TIEC61850_Variables_Read IEC61850_From_Csv(const QByteArray& bytes, const TLang_Strings& lang,
                                           std::optional<QChar> separator = {},
                                           TCsv_Formulas formulas = TCsv_Formulas::As_Is);
// The cells of those rows that a spreadsheet evaluates as formulas.
QVector<TCsv_Cell> IEC61850_Csv_Formula_Cells(const QVector<TIEC61850_Variable_Row>& rows);

// The rows that OK saves (those before the first empty Certificate), as CSV.
QByteArray TLS_Known_Cert_To_Csv(const QVector<TTLS_Known_Cert_Row>& rows, QChar separator,
                                 TCsv_Formulas formulas = TCsv_Formulas::As_Is);
TTLS_Known_Cert_Read TLS_Known_Cert_From_Csv(const QByteArray& bytes, const TLang_Strings& lang,
                                             std::optional<QChar> separator = {},
                                             TCsv_Formulas formulas = TCsv_Formulas::As_Is);
QVector<TCsv_Cell> TLS_Known_Cert_Csv_Formula_Cells(const QVector<TTLS_Known_Cert_Row>& rows);

// Files. The readers report a file that cannot be read or is too large in Error, its
// name first, and put the file name before a refusal too.
TIEC61850_Variables_Read Read_IEC61850_Csv_File(const QString& path, const TLang_Strings& lang,
                                                std::optional<QChar> separator = {},
                                                TCsv_Formulas formulas = TCsv_Formulas::As_Is);
TTLS_Known_Cert_Read Read_TLS_Known_Cert_Csv_File(const QString& path, const TLang_Strings& lang,
                                                  std::optional<QChar> separator = {},
                                                  TCsv_Formulas formulas = TCsv_Formulas::As_Is);
// Replace the file atomically; an empty text on success, otherwise the message.
QString Save_IEC61850_Csv_File(const QString& path, const QVector<TIEC61850_Variable_Row>& rows,
                               QChar separator, TCsv_Formulas formulas = TCsv_Formulas::As_Is);
QString Save_TLS_Known_Cert_Csv_File(const QString& path, const QVector<TTLS_Known_Cert_Row>& rows,
                                     QChar separator, TCsv_Formulas formulas = TCsv_Formulas::As_Is);
