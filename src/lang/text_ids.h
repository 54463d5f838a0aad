#pragma once
// Indices of the interface texts. The numbers are the interface to the language files.
namespace Txt {
enum Id : int {
    Certs_Unusable_File = 830,
    Certs_Rows_Lost = 831,
    Vars_Unusable_File = 950,
    Vars_Rows_Lost = 951,
    ParGen_Unusable_File = 1960,
};
} // namespace Txt
