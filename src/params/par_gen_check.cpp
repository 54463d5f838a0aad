/*
 * Tests the numeric texts of a TPar_Gen against a table and reports the first one out of range. A
 * table row names the value, its kind of range, its message and, where one applies, the flag that
 * switches the check on. First_Refusal walks the rows in order and returns message and value
 * together; Controllo_Dati runs the same walk and passes on the message alone. No state is kept
 * between calls.
 */
#include "params/par_gen_check.h"

#include "common/int_reader.h"
#include "lang/text_ids.h"

#include <array>

namespace {

// A new kind needs its own case in In_Range; without one its values reach the final return and are
// refused.
enum class TRange { Byte, Port, Poll_Time };

struct TCheck {
    bool TPar_Gen::*Condition; // nullptr: always checked
    // A member pointer rather than a copy, so that a window can compare it with the member its
    // field is tied to.
    QString TPar_Gen::*Value;
    TRange Range;
    Txt::Id Message;
};

using P = TPar_Gen;
using R = TRange;

// In the order the messages are reported: the first failing check wins.
constexpr std::array<TCheck, 36> Checks = {{
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Primary_DNS1, R::Byte, Txt::ParGen_Primary_DNS1_Error},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Primary_DNS2, R::Byte, Txt::ParGen_Primary_DNS2_Error},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Primary_DNS3, R::Byte, Txt::ParGen_Primary_DNS3_Error},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Primary_DNS4, R::Byte, Txt::ParGen_Primary_DNS4_Error},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Secondary_DNS1, R::Byte, Txt::ParGen_Secondary_DNS1_Error},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Secondary_DNS2, R::Byte, Txt::ParGen_Secondary_DNS2_Error},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Secondary_DNS3, R::Byte, Txt::ParGen_Secondary_DNS3_Error},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Secondary_DNS4, R::Byte, Txt::ParGen_Secondary_DNS4_Error},
    {nullptr, &P::IEC61850_Server_IP1, R::Byte, Txt::ParGen_Server_IP1_Error},
    {nullptr, &P::IEC61850_Server_IP2, R::Byte, Txt::ParGen_Server_IP2_Error},
    {nullptr, &P::IEC61850_Server_IP3, R::Byte, Txt::ParGen_Server_IP3_Error},
    {nullptr, &P::IEC61850_Server_IP4, R::Byte, Txt::ParGen_Server_IP4_Error},
    {nullptr, &P::IEC61850_Server_SM1, R::Byte, Txt::ParGen_Server_SM1_Error},
    {nullptr, &P::IEC61850_Server_SM2, R::Byte, Txt::ParGen_Server_SM2_Error},
    {nullptr, &P::IEC61850_Server_SM3, R::Byte, Txt::ParGen_Server_SM3_Error},
    {nullptr, &P::IEC61850_Server_SM4, R::Byte, Txt::ParGen_Server_SM4_Error},
    {&P::IEC61850_Server_EN_GAT, &P::IEC61850_Server_GAT1, R::Byte, Txt::ParGen_Server_GAT1_Error},
    {&P::IEC61850_Server_EN_GAT, &P::IEC61850_Server_GAT2, R::Byte, Txt::ParGen_Server_GAT2_Error},
    {&P::IEC61850_Server_EN_GAT, &P::IEC61850_Server_GAT3, R::Byte, Txt::ParGen_Server_GAT3_Error},
    {&P::IEC61850_Server_EN_GAT, &P::IEC61850_Server_GAT4, R::Byte, Txt::ParGen_Server_GAT4_Error},
    {nullptr, &P::IEC61850_Server_Port, R::Port, Txt::ParGen_Server_Port_Error},
    {nullptr, &P::Ethernet_IP1, R::Byte, Txt::ParGen_Ethernet_IP1_Error},
    {nullptr, &P::Ethernet_IP2, R::Byte, Txt::ParGen_Ethernet_IP2_Error},
    {nullptr, &P::Ethernet_IP3, R::Byte, Txt::ParGen_Ethernet_IP3_Error},
    {nullptr, &P::Ethernet_IP4, R::Byte, Txt::ParGen_Ethernet_IP4_Error},
    {nullptr, &P::Ethernet_SM1, R::Byte, Txt::ParGen_Ethernet_SM1_Error},
    {nullptr, &P::Ethernet_SM2, R::Byte, Txt::ParGen_Ethernet_SM2_Error},
    {nullptr, &P::Ethernet_SM3, R::Byte, Txt::ParGen_Ethernet_SM3_Error},
    {nullptr, &P::Ethernet_SM4, R::Byte, Txt::ParGen_Ethernet_SM4_Error},
    {&P::Ethernet_EN_GAT, &P::Ethernet_GAT1, R::Byte, Txt::ParGen_Ethernet_GAT1_Error},
    {&P::Ethernet_EN_GAT, &P::Ethernet_GAT2, R::Byte, Txt::ParGen_Ethernet_GAT2_Error},
    {&P::Ethernet_EN_GAT, &P::Ethernet_GAT3, R::Byte, Txt::ParGen_Ethernet_GAT3_Error},
    {&P::Ethernet_EN_GAT, &P::Ethernet_GAT4, R::Byte, Txt::ParGen_Ethernet_GAT4_Error},
    {nullptr, &P::Ethernet_TCP_Port, R::Port, Txt::ParGen_Ethernet_TCP_Port_Error},
    {nullptr, &P::Ethernet_UDP_Port, R::Port, Txt::ParGen_Ethernet_UDP_Port_Error},
    {nullptr, &P::NTP_Poll_Time, R::Poll_Time, Txt::ParGen_NTP_Poll_Time_Error},
}};

bool In_Range(const QString& text, TRange range)
{
    // The -1 works as a marker because each range below starts at 0; a range that let -1 in would
    // also accept text such as "abc".
    const int32_t v = Read_Integer_Or(text, -1);
    switch (range) {
    case TRange::Byte:
        return v >= 0 && v <= 255;
    case TRange::Port:
        // So 0, 9999, 10001 and 65535 pass, while 10000 and 65536 are refused.
        return v >= 0 && v <= 65535 && v != 10000;
    case TRange::Poll_Time:
        return v >= 0 && v <= 10000000;
    }
    return false;
}

} // namespace

std::optional<TPar_Gen_Refusal> First_Refusal(const TPar_Gen& par)
{
    for (const TCheck& check : Checks) {
        // With its flag off a value is not looked at: a gateway byte of "300" passes while the
        // gateway is off and is refused once it is on.
        if (check.Condition && !(par.*check.Condition))
            continue;
        if (!In_Range(par.*check.Value, check.Range))
            return TPar_Gen_Refusal{check.Message, check.Value};
    }
    // No row refused its value; rows skipped because of their flag count as passed.
    return std::nullopt;
}

std::optional<int> Controllo_Dati(const TPar_Gen& par)
{
    // Sharing the walk keeps both functions agreed on which failure comes first.
    if (const std::optional<TPar_Gen_Refusal> refusal = First_Refusal(par))
        return refusal->Message;
    return std::nullopt;
}
