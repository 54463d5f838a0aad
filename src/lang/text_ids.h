#pragma once
// Indices of the interface texts. The numbers are the interface to the language files.
namespace Txt {
enum Id : int {
    Certs_Export = 827,
    Certs_Import = 828,
    Certs_Export_Hint = 829,
    Certs_Import_Hint = 830,
    Certs_Export_Title = 831,
    Certs_Import_Title = 832,
    Vars_Export = 947,
    Vars_Import = 948,
    Vars_Export_Hint = 949,
    Vars_Import_Hint = 950,
    Vars_Export_Title = 951,
    Vars_Import_Title = 952,
    Msg_Csv_Filter_Semicolon = 1106,
    Msg_Csv_Filter_Comma = 1107,
    Msg_Csv_Filter_Import = 1108,
    Msg_Csv_Replace_Question = 1109,
    Msg_Csv_Unsaved_Question = 1110,
    Msg_Csv_Row_Loss = 1111,
    Msg_Csv_Empty = 1112,
    Msg_Csv_Unknown_Column = 1113,
    Msg_Csv_Repeated_Column = 1114,
    Msg_Csv_Too_Many_Fields = 1115,
    Msg_Csv_Unterminated_Quote = 1116,
    Msg_Csv_Too_Many_Rows = 1117,
    Msg_Csv_Bad_Character = 1118,
    Msg_Csv_Too_Large = 1119,
};
} // namespace Txt
