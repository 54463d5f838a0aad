#pragma once

#include <array>
#include <cstddef>

// The attributes of a row of the two table files, in the order in which a row holds
// them (and in which its cells stand in the table, after the row number). The files'
// readers and writers and the compiler take the names from here.

// IEC61850_Variables.xml
namespace IEC61850_Variables_Attributes {
enum Id : int {
    Enable,
    Name,
    Type,
    Length,
    ReadOnly,
    Position,
    StartBit,
    Conversion,
    MultiplicationFactor,
    Swap,
    SwapWord,
    Mnemonic,
};
inline constexpr std::array<const char*, 12> Names = {
    "Enable",   "Name",       "Type",
    "Length",   "ReadOnly",   "Position",
    "StartBit", "Conversion", "MultiplicationFactor",
    "Swap",     "SwapWord",   "Mnemonic",
};
inline constexpr std::size_t Count = Names.size();
static_assert(Mnemonic + 1 == Count);
} // namespace IEC61850_Variables_Attributes

// TLS_Known_Cert.xml
namespace TLS_Known_Cert_Attributes {
enum Id : int {
    Enable,
    Certificate,
    Mnemonic,
};
inline constexpr std::array<const char*, 3> Names = {"Enable", "Certificate", "Mnemonic"};
inline constexpr std::size_t Count = Names.size();
static_assert(Mnemonic + 1 == Count);
} // namespace TLS_Known_Cert_Attributes
