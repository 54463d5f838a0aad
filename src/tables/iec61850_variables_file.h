#pragma once

#include "common/table_attributes.h"
#include "compiler/compiled_texts.h"
#include "tables/table_file.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>
#include <vector>

class TLang_Strings;

// The IEC 61850 variables of a configuration (IEC61850_Variables.xml): one row per
// variable, the cells by column of the variables table.
namespace IEC61850_Col {
enum : int {
    Enable = 1,
    Name,
    Type,
    Length,
    Read_Only,
    Position,
    Start_Bit,
    Conversion,
    Multiplication_Factor,
    Swap,
    Swap_Word,
    Mnemonic,
    Count // columns including the row-number column 0
};
// Column c holds the attribute c - 1 of the file.
static_assert(Mnemonic == IEC61850_Variables_Attributes::Mnemonic + 1);
static_assert(Count == IEC61850_Variables_Attributes::Count + 1);
} // namespace IEC61850_Col

inline constexpr int IEC61850_Table_Rows = 50;
// Size of the converter's internal data array; Position lies in 0 to NByte_IN - 1.
inline constexpr int IEC61850_NByte_IN = 1438;
inline constexpr const char* IEC61850_Variables_Root = "IEC61850_Variables";

struct TIEC61850_Variable_Row {
    std::array<QString, IEC61850_Col::Count> Cells; // [0] unused

    QString& operator[](int col) { return Cells[col]; }
    const QString& operator[](int col) const { return Cells[col]; }
    bool operator==(const TIEC61850_Variable_Row&) const = default;
};

// The values the cell editors offer.
const QStringList& IEC61850_Type_Items();
const QStringList& IEC61850_Start_Bit_Items();
const QStringList& IEC61850_Conversion_Items();
const QStringList& IEC61850_Factor_Items();
// The Type that needs a Start Bit.
QString IEC61850_Digital_Type();

// A row as a fresh table holds it: enabled, everything else empty.
TIEC61850_Variable_Row New_IEC61850_Row();

struct TIEC61850_Variables_Read {
    QVector<TIEC61850_Variable_Row> Rows;
    int File_Row_Count = 0;
    QString Error;
};

// Reads the first max_rows rows (all when negative) as the table shows them: a missing
// Enable reads "Y", a missing ReadOnly, Swap or SwapWord reads "N", any other missing
// attribute reads empty; values are taken unchanged. A missing file gives no rows.
TIEC61850_Variables_Read Read_IEC61850_Variables(const QString& path, int max_rows = -1);
// One row from its values in attribute order (nullopt: the attribute is missing), with
// the same defaults as reading the file.
TIEC61850_Variable_Row IEC61850_Row_From_Values(const QVector<std::optional<QString>>& values);

// The table as the form holds it once the file is loaded: IEC61850_Table_Rows rows, the
// file's first rows in order, fresh rows after them.
QVector<TIEC61850_Variable_Row> IEC61850_Form_Rows(const TIEC61850_Variables_Read& file);

// What OK after loading this file would drop from it.
TTable_Save_Loss IEC61850_Save_Loss(const TIEC61850_Variables_Read& file);

// Writes the rows up to the first whose Name is empty after trimming, cells unchanged.
// Returns an empty text on success, otherwise the message for an error box.
QString Save_IEC61850_Variables(const QString& path, const QVector<TIEC61850_Variable_Row>& rows);

// The rows that count: those before the first empty (trimmed) Name.
qsizetype IEC61850_Used_Rows(const QVector<TIEC61850_Variable_Row>& rows);

// The rows (numbered from 1) that saving would drop although they hold data: from the
// first row with an empty Name on, those with a cell that is not blank, the check-box
// columns (Enable, Read Only, Swap, Swap Word) left aside as paste does.
QVector<int> IEC61850_Rows_Lost_On_Save(const QVector<TIEC61850_Variable_Row>& rows);

// What the compile would make of the rows OK saves (before the first empty Name), rows
// numbered from 1: an Enable neither "Y" nor "N" leaves its row out; the Name of a row
// the compile takes ("Y") may hold characters the bank stores otherwise.
std::vector<TCompile_Finding> IEC61850_Compile_Findings(const QVector<TIEC61850_Variable_Row>& rows);

// Checks the enabled rows before the first empty Name; returns the message of the
// first failing check, or an empty text when every row is valid.
QString Controllo_Dati(const QVector<TIEC61850_Variable_Row>& rows, const TLang_Strings& lang,
                       int nbyte_in = IEC61850_NByte_IN);

// The first failing check: its message and the cell it refused (table row from 1, column).
struct TIEC61850_Refusal {
    QString Message;
    int Row = 0;
    int Col = 0;
};
std::optional<TIEC61850_Refusal> IEC61850_First_Refusal(const QVector<TIEC61850_Variable_Row>& rows,
                                                        const TLang_Strings& lang,
                                                        int nbyte_in = IEC61850_NByte_IN);
