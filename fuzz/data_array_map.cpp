// The data-array map of IEC61850_Variables.xml as tessara-cli map and check read it: any
// bytes. Positions and lengths are whatever 32 bits hold, so every sum must stay exact.
#include "fuzz/fuzz_support.h"
#include "lang/lang_strings.h"
#include "tables/data_array_map.h"

#include <QJsonDocument>
#include <algorithm>

// Writes the input to a file, reads it back as a map and traps wherever that map breaks a rule:
// totals out of range, problems or byte lists out of order, a cell listing a variable that does
// not cover it, or JSON that does not parse. A read that reports an error ends the run before
// these checks. The language strings are static, so one set serves every run of the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TLang_Strings lang;
    const QString path = Fuzz_Write_Input("IEC61850_Variables.xml", data, size);
    const TData_Array_Map_Read read = Read_Data_Array_Map(path);
    if (!read.Error.isEmpty())
        return 0;
    const TData_Array_Map& map = read.Map;
    if (map.Used_Bytes < 0 || map.Used_Bytes > Data_Array::Size || map.Shown_Cells > Data_Array::Cells)
        __builtin_trap();
    // Starting at -1 lets the first problem pass when kinds count from zero. Equal first rows are
    // allowed within a kind: after kind 1, row 5, another kind 1, row 5 passes, row 4 traps, and
    // kind 2 may start again at row 1.
    int previous_kind = -1;
    int previous_row = 0;
    for (const TMap_Problem& problem : map.Problems) {
        if (problem.Rows.isEmpty() || !std::is_sorted(problem.Rows.begin(), problem.Rows.end()))
            __builtin_trap();
        // By kind, then by first row.
        if (int(problem.Kind) < previous_kind
            || (int(problem.Kind) == previous_kind && problem.Rows.front() < previous_row))
            __builtin_trap();
        previous_kind = int(problem.Kind);
        previous_row = problem.Rows.front();
        const std::vector<int64_t> bytes = problem.Byte_List();
        if (!std::is_sorted(bytes.begin(), bytes.end()) || bytes.size() > std::size_t(Data_Array::Cells))
            __builtin_trap();
        if (Map_Problem_Text(problem, lang).isEmpty())
            __builtin_trap();
    }
    for (int cell = 0; cell < Data_Array::Cells; ++cell) {
        for (const int i : map.Users(cell)) {
            if (i < 0 || std::size_t(i) >= map.Variables.size())
                __builtin_trap();
            // The index is proved in range before it is used here. First and Last both belong to
            // the variable: one spanning 4 to 7 may be listed for cell 7, not for cell 8.
            const TMap_Variable& v = map.Variables[std::size_t(i)];
            if (cell < v.First || cell > v.Last)
                __builtin_trap();
        }
    }
    QJsonParseError error;
    QJsonDocument::fromJson(Data_Array_Map_Json(map), &error);
    if (error.error != QJsonParseError::NoError)
        __builtin_trap();
    return 0;
}
