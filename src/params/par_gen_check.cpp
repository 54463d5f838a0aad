#include "params/par_gen_check.h"

#include "common/int_reader.h"

#include <array>

namespace {

enum class TRange { Byte, Port, Poll_Time };

struct TCheck {
    bool TPar_Gen::*Condition; // nullptr: always checked
    QString TPar_Gen::*Value;
    TRange Range;
    int Message;
};

using P = TPar_Gen;
using R = TRange;

// In the order the messages are reported: the first failing check wins.
constexpr std::array<TCheck, 36> Checks = {{
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Primary_DNS1, R::Byte, 1951},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Primary_DNS2, R::Byte, 1952},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Primary_DNS3, R::Byte, 1953},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Primary_DNS4, R::Byte, 1954},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Secondary_DNS1, R::Byte, 1955},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Secondary_DNS2, R::Byte, 1956},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Secondary_DNS3, R::Byte, 1957},
    {&P::Eth_Conn_Enable_DNS, &P::Eth_Conn_Secondary_DNS4, R::Byte, 1958},
    {nullptr, &P::IEC61850_Server_IP1, R::Byte, 607},
    {nullptr, &P::IEC61850_Server_IP2, R::Byte, 608},
    {nullptr, &P::IEC61850_Server_IP3, R::Byte, 609},
    {nullptr, &P::IEC61850_Server_IP4, R::Byte, 610},
    {nullptr, &P::IEC61850_Server_SM1, R::Byte, 611},
    {nullptr, &P::IEC61850_Server_SM2, R::Byte, 612},
    {nullptr, &P::IEC61850_Server_SM3, R::Byte, 613},
    {nullptr, &P::IEC61850_Server_SM4, R::Byte, 614},
    {&P::IEC61850_Server_EN_GAT, &P::IEC61850_Server_GAT1, R::Byte, 615},
    {&P::IEC61850_Server_EN_GAT, &P::IEC61850_Server_GAT2, R::Byte, 616},
    {&P::IEC61850_Server_EN_GAT, &P::IEC61850_Server_GAT3, R::Byte, 617},
    {&P::IEC61850_Server_EN_GAT, &P::IEC61850_Server_GAT4, R::Byte, 618},
    {nullptr, &P::IEC61850_Server_Port, R::Port, 437},
    {nullptr, &P::Ethernet_IP1, R::Byte, 469},
    {nullptr, &P::Ethernet_IP2, R::Byte, 470},
    {nullptr, &P::Ethernet_IP3, R::Byte, 471},
    {nullptr, &P::Ethernet_IP4, R::Byte, 472},
    {nullptr, &P::Ethernet_SM1, R::Byte, 473},
    {nullptr, &P::Ethernet_SM2, R::Byte, 474},
    {nullptr, &P::Ethernet_SM3, R::Byte, 475},
    {nullptr, &P::Ethernet_SM4, R::Byte, 476},
    {&P::Ethernet_EN_GAT, &P::Ethernet_GAT1, R::Byte, 477},
    {&P::Ethernet_EN_GAT, &P::Ethernet_GAT2, R::Byte, 478},
    {&P::Ethernet_EN_GAT, &P::Ethernet_GAT3, R::Byte, 479},
    {&P::Ethernet_EN_GAT, &P::Ethernet_GAT4, R::Byte, 480},
    {nullptr, &P::Ethernet_TCP_Port, R::Port, 485},
    {nullptr, &P::Ethernet_UDP_Port, R::Port, 486},
    {nullptr, &P::NTP_Poll_Time, R::Poll_Time, 1921},
}};

bool In_Range(const QString& text, TRange range)
{
    const int32_t v = Read_Integer_Or(text, -1);
    switch (range) {
    case TRange::Byte:
        return v >= 0 && v <= 255;
    case TRange::Port:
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
        if (check.Condition && !(par.*check.Condition))
            continue;
        if (!In_Range(par.*check.Value, check.Range))
            return TPar_Gen_Refusal{check.Message, check.Value};
    }
    return std::nullopt;
}

std::optional<int> Controllo_Dati(const TPar_Gen& par)
{
    if (const std::optional<TPar_Gen_Refusal> refusal = First_Refusal(par))
        return refusal->Message;
    return std::nullopt;
}
