#pragma once

// The 20 children of every Operation of Ethernet_Update.xml, in their order, as the
// updater reads them. Shared by the stand-in updater and the tests of the file; kept
// apart from the program's own list so that each checks the other.
inline const char* const Operation_Elements[20] = {
    "Ope_Protection_Enabled", "Ope_GoToBoot_Before", "Ope_GoToApp_Before", "Ope_IP_Address",
    "Ope_Port",               "Ope_Port_Sec",        "Ope_Erase_Memory",   "Ope_FileName",
    "Ope_Start_Address",      "Ope_Memory_Type",     "Ope_Bank_Type",      "Ope_Read_Back",
    "Ope_Write_CSS",          "Ope_Address_CSS",     "Ope_Command_CSS",    "Ope_Write_Internal_Data",
    "Ope_WID_Address",        "Ope_WID_Command",     "Ope_WID_Data",       "Ope_GoToApp_After",
};
