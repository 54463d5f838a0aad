#pragma once
// Indices of the interface texts. The numbers are the interface to the language files.
namespace Txt {
enum Id : int {
    // The data-array map of the variables table and its findings.
    Vars_Map = 960,
    Vars_Map_Hint = 961,
    Vars_Map_Title = 962,
    Vars_Map_Used = 963,
    Vars_Map_Free = 964,
    Vars_Map_Problems = 965,
    Vars_Map_Free_Legend = 966,
    Vars_Map_Warning_Legend = 967,
    Vars_Map_Bit_Legend = 968,
    Vars_Map_Save = 969,
    Vars_Map_Save_Hint = 970,
    Vars_Map_Close = 971,
    Vars_Map_Close_Hint = 972,
    Vars_Map_Save_Title = 973,
    Vars_Map_Png_Filter = 974,
    Vars_Map_Svg_Filter = 975,
    Vars_Map_Byte_Tip = 976,
    Vars_Map_Bit_Tip = 977,
    Vars_Map_Row_Tip = 978,
    Vars_Map_Outside_Tip = 979,
    Vars_Map_Overlap = 980,
    Vars_Map_Past_End = 981,
    Vars_Map_Same_Name = 982,
    Vars_Map_One_Byte = 983,
    Vars_Map_Bytes = 984,
    Vars_Map_And = 985,
};
} // namespace Txt
