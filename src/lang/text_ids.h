#pragma once
// Indices of the interface texts. The numbers are the interface to the language files.
namespace Txt {
enum Id : int {
    // Buttons of the message boxes, shared by every window.
    Msg_Button_Yes = 1190,
    Msg_Button_No = 1191,
    Msg_Button_OK = 1192,
    Msg_Button_Cancel = 1193,
    // Tooltip line of the key and certificate fields: how many lines the text holds.
    ParGen_Field_Lines = 2090,
};
} // namespace Txt
