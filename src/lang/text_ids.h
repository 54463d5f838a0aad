#pragma once
// Indices of the interface texts. The numbers are the interface to the language files.
namespace Txt {
enum Id : int {
    Certs_Unusable_File = 833,
    Certs_Rows_Lost = 834,
    Vars_Unusable_File = 953,
    Vars_Rows_Lost = 954,
    ParGen_Unusable_File = 1960,
};
} // namespace Txt
