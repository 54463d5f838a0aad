#pragma once

#include "compiler/variable_cells.h"
#include "tables/iec61850_variables_file.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class TLang_Strings;

// Where the variables lie in the converter's internal data array, as the compiler
// places them, and the layout problems the device would not report: two variables on
// the same byte (or bit), a variable running past the end, two variables of one name.
namespace Data_Array {
inline constexpr int Size = IEC61850_NByte_IN; // bytes 0 to 1437
// Bytes past the end that the map shows, and that a problem lists at most.
inline constexpr int Past_End_Shown = 64;
inline constexpr int Cells = Size + Past_End_Shown;
} // namespace Data_Array

// One variable handed to the analysis: the row the user knows it by and the cells the
// compiler reads its place from.
struct TMap_Input {
    int Row = 0;
    QString Name;
    TVariable_Place Place;
};

// What a variable occupies: bytes First to Last (Last = First - 1 for a length of 0,
// which occupies nothing); a bit variable occupies bit Bit of byte First == Last.
struct TMap_Variable {
    int Row = 0;
    QString Name;
    int64_t First = 0;
    int64_t Last = -1;
    int Bit = -1; // 0..7 for a bit variable, -1 otherwise

    bool Is_Bit() const { return Bit >= 0; }
    bool Occupies() const { return Last >= First; }
};

// In this order: the order of the problem list and of its JSON.
enum class TMap_Problem_Kind { Overlap, Past_End, Duplicate_Name };

struct TMap_Problem {
    TMap_Problem_Kind Kind = TMap_Problem_Kind::Overlap;
    QVector<int> Rows;                              // ascending
    std::vector<std::pair<int64_t, int64_t>> Bytes; // ascending runs first..last; none for a name
    QString Name;                                   // Duplicate_Name: the name, trimmed

    // The bytes one by one, past the end at most Data_Array::Past_End_Shown of them.
    std::vector<int64_t> Byte_List() const;
};

class TData_Array_Map {
public:
    std::vector<TMap_Variable> Variables; // in input order
    std::vector<TMap_Problem> Problems;   // by kind, then first row
    int Used_Bytes = 0;                   // bytes of the array at least one variable uses

    // The variables (indices into Variables, ascending) that use cell b: a byte of the
    // array or, from Data_Array::Size on, one of the bytes past the end that are shown.
    std::span<const int> Users(int cell) const;
    // Byte b of the array is used by a byte variable and something else.
    bool Byte_Conflict(int byte) const { return Valid(byte) && Whole_Conflict[std::size_t(byte)]; }
    // The bits of byte b that two bit variables use.
    uint8_t Bit_Conflicts(int byte) const { return Valid(byte) ? Bit_Conflict[std::size_t(byte)] : 0; }
    // The problems that name a row, in problem order (indices into Problems).
    std::vector<int> Problems_Of_Row(int row) const;
    // Past-end cells in use: the picture shows the array up to this cell (exclusive).
    int Shown_Cells = Data_Array::Size;

private:
    friend TData_Array_Map Analyse_Data_Array(const std::vector<TMap_Input>& inputs);
    static bool Valid(int byte) { return byte >= 0 && byte < Data_Array::Size; }

    std::vector<std::size_t> User_Start; // Data_Array::Cells + 1 offsets into User_List
    std::vector<int> User_List;
    std::vector<bool> Whole_Conflict;
    std::vector<uint8_t> Bit_Conflict;
};

// The analysis itself, linear in the number of variables and the bytes they occupy.
TData_Array_Map Analyse_Data_Array(const std::vector<TMap_Input>& inputs);

// The rows of the variables table that OK would save (before the first empty Name) and
// that are enabled ("Y"), with their row numbers 1 to 50.
std::vector<TMap_Input> Map_Inputs_From_Table(const QVector<TIEC61850_Variable_Row>& rows);

struct TData_Array_Map_Read {
    TData_Array_Map Map;
    QString Error; // the file cannot be read or parsed
};

// The rows the compile takes from IEC61850_Variables.xml (Enable exactly "Y"), row
// numbers being the rows' places in the file. A missing file has no variables.
TData_Array_Map_Read Read_Data_Array_Map(const QString& variables_path);

// One sentence per problem, e.g. "rows 3 and 7 overlap at bytes 104-105".
QString Map_Problem_Text(const TMap_Problem& problem, const TLang_Strings& lang);

// {"size", "used_bytes", "variables": [...], "problems": [...]}, keys in this order.
QByteArray Data_Array_Map_Json(const TData_Array_Map& map);
