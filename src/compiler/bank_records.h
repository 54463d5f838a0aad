#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The compiled records of the IEC 61850 server. Addresses are absolute device
// addresses, assigned when the second bank is assembled.

// One IEC 61850 variable. Its name is kept as the bank stores it, one byte per UTF-16
// code unit (the unit's low 8 bits): the Name_Size bytes from Name_Offset on in the
// server record's Names, so that a table of thousands of variables is not thousands of
// separate texts.
struct TIEC61850_Var {
    uint32_t Name_Offset = 0;
    uint32_t Name_Size = 0; // code units of the name
    uint32_t Name_Add = 0;
    uint32_t Data_Type = 0; // 2 digital (bit), 4 integer, 6 floating point
    uint32_t Position = 0;
    uint32_t Start_Bit = 0;
    uint32_t Length = 0; // always 1 for digital
    uint32_t Read_Only = 0;
    float Multiplication_Factor = 0.0f;
    uint16_t Operation = 0; // 0 none, 1 integer to float, 2 float to integer
    uint16_t Options = 0;   // bit 0 byte swap, bit 1 word swap
};

// One certificate text; the length counts its UTF-8 bytes plus the terminating zero.
struct TTLS_Certificate {
    QString Certificate;
    uint32_t Certificate_Add = 0;
    uint32_t Certificate_Length = 1;
};

// The server's TLS settings.
struct TTLS_Bank {
    QString key;
    uint32_t key_add = 0;
    uint32_t Key_Length = 1;
    QString Key_Password;
    uint32_t Key_Password_Add = 0;
    TTLS_Certificate Server_Cert;
    TTLS_Certificate Root_Cert;
    uint32_t Known_Cert_En = 0;
    uint32_t Known_Cert_Num = 0;
    uint32_t Known_Cert_Add = 0;
    std::vector<TTLS_Certificate> Known_Cert;
};

// The IEC 61850 server. A default-constructed record is the reset state.
struct TIEC61850 {
    uint16_t port = 102;
    uint32_t TLS_Enable = 0;
    TTLS_Bank TLS_Data;
    QString Password;
    uint32_t Password_Add = 0;
    uint32_t Var_Number = 0;
    uint32_t Var_Add = 0;
    std::vector<TIEC61850_Var> Variables;
    std::string Names; // the variables' names one after another

    std::string_view Name(const TIEC61850_Var& v) const
    {
        return std::string_view(Names).substr(v.Name_Offset, v.Name_Size);
    }
};

// The NTP client values read with the parameters.
struct TMQTT {
    QString NTP_Server_Address;
    uint32_t NTP_Server_Poll = 0;
};
