#pragma once
// Indices of the interface texts. The numbers are the interface to the language files.
namespace Txt {
enum Id : int {
    Main_Already_Running = 90,
};
} // namespace Txt
