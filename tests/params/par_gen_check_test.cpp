/*
 * Checks which error, if any, Controllo_Dati reports for a set of parameters. Each case starts
 * from a set that passes, changes a few fields and names the expected message, or none. Cases with
 * two wrong fields fix the order of the checks, since the first failure is the one reported.
 */
#include "params/par_gen_check.h"
#include "lang/text_ids.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A set that passes: the defaults of a new configuration with a poll time.
TPar_Gen Valid()
{
    // A default set fails for its poll time alone, so filling in that one field is enough to make
    // it pass.
    TPar_Gen par;
    par.NTP_Poll_Time = QStringLiteral("0");
    return par;
}

// One change to a valid set and its outcome. Expected holds the text id of the message, or nothing
// when the set is accepted.
struct TCheck_Case {
    const char* Name;
    std::function<void(TPar_Gen&)> Change;
    std::optional<int> Expected;
};

// Found by googletest through the parameter's type; a failure then shows the case name instead of
// raw bytes.
void PrintTo(const TCheck_Case& c, std::ostream* os)
{
    *os << c.Name;
}

// Needs no members of its own, since every case builds its parameter set afresh.
class Controllo_Dati_Cases : public ::testing::TestWithParam<TCheck_Case> {};

// Shortens the table below, where each field takes a QString.
const auto S = [](const char* s) { return QString::fromUtf8(s); };

} // namespace

TEST(Controllo_Dati, new_configuration_is_refused_until_a_poll_time_is_typed)
{
    // The check reports its first failure, so this error also shows that every default checked
    // before the poll time passes.
    EXPECT_EQ(Controllo_Dati(TPar_Gen{}), Txt::ParGen_NTP_Poll_Time_Error);
    EXPECT_EQ(Controllo_Dati(Valid()), std::nullopt);
}

TEST_P(Controllo_Dati_Cases, first_failing_check)
{
    // A fresh set for each case, so that the fields changed by Change are the sole difference from
    // an accepted one.
    TPar_Gen par = Valid();
    GetParam().Change(par);
    const TPar_Gen before = par;
    EXPECT_EQ(Controllo_Dati(par), GetParam().Expected);
    // The check must leave the set untouched, also where it accepts blanks, hex or leading zeros:
    // " 12" may not be turned into "12".
    EXPECT_EQ(par, before);
}

// Numbers are tested at the edges of their ranges. An address part goes from 0 to 255, so $FF
// passes while 256 and 0x100 fail. A server port goes from 0 to 65535 with a gap at 10000: 9999
// and 10001 pass, 10000 does not. The poll time ends at 10000000. A leading blank is accepted, a
// trailing or inner one is not.
INSTANTIATE_TEST_SUITE_P(
    Values, Controllo_Dati_Cases,
    ::testing::Values(
        TCheck_Case{"dns_off_accepts_300", [](TPar_Gen& p) { p.Eth_Conn_Primary_DNS1 = S("300"); }, std::nullopt},
        TCheck_Case{"dns_on_refuses_primary_1",
                    [](TPar_Gen& p) {
                        // The switch brings the DNS fields into the check. The case above has the
                        // same 300 with the switch off and passes.
                        p.Eth_Conn_Enable_DNS = true;
                        p.Eth_Conn_Primary_DNS1 = S("300");
                    },
                    Txt::ParGen_Primary_DNS1_Error},
        TCheck_Case{"dns_on_refuses_primary_4",
                    [](TPar_Gen& p) {
                        p.Eth_Conn_Enable_DNS = true;
                        // The first value above the range of an address part.
                        p.Eth_Conn_Primary_DNS4 = S("256");
                    },
                    Txt::ParGen_Primary_DNS4_Error},
        TCheck_Case{"dns_on_refuses_secondary_3",
                    [](TPar_Gen& p) {
                        p.Eth_Conn_Enable_DNS = true;
                        p.Eth_Conn_Secondary_DNS3 = S("-1");
                    },
                    Txt::ParGen_Secondary_DNS3_Error},
        TCheck_Case{"dns_before_the_server_address",
                    [](TPar_Gen& p) {
                        // Both fields are wrong, and the DNS message is expected, so the DNS
                        // fields come before the server address.
                        p.Eth_Conn_Enable_DNS = true;
                        p.Eth_Conn_Primary_DNS2 = S("300");
                        p.IEC61850_Server_IP1 = S("300");
                    },
                    Txt::ParGen_Primary_DNS2_Error},
        TCheck_Case{"server_address_without_dns", [](TPar_Gen& p) { p.IEC61850_Server_IP1 = S("300"); },
                    Txt::ParGen_Server_IP1_Error},
        TCheck_Case{"server_mask_4", [](TPar_Gen& p) { p.IEC61850_Server_SM4 = S("x"); },
                    Txt::ParGen_Server_SM4_Error},
        TCheck_Case{"server_gateway_off_accepts_999", [](TPar_Gen& p) { p.IEC61850_Server_GAT2 = S("999"); },
                    std::nullopt},
        TCheck_Case{"server_gateway_on_refuses_999",
                    [](TPar_Gen& p) {
                        // The gateway has its own switch: 999 passes while it is off, as the case
                        // above shows.
                        p.IEC61850_Server_EN_GAT = true;
                        p.IEC61850_Server_GAT2 = S("999");
                    },
                    Txt::ParGen_Server_GAT2_Error},
        TCheck_Case{"server_port_10000", [](TPar_Gen& p) { p.IEC61850_Server_Port = S("10000"); },
                    Txt::ParGen_Server_Port_Error},
        TCheck_Case{"server_port_0", [](TPar_Gen& p) { p.IEC61850_Server_Port = S("0"); }, std::nullopt},
        TCheck_Case{"server_port_9999", [](TPar_Gen& p) { p.IEC61850_Server_Port = S("9999"); }, std::nullopt},
        TCheck_Case{"server_port_10001", [](TPar_Gen& p) { p.IEC61850_Server_Port = S("10001"); }, std::nullopt},
        TCheck_Case{"server_port_65535", [](TPar_Gen& p) { p.IEC61850_Server_Port = S("65535"); }, std::nullopt},
        TCheck_Case{"server_port_65536", [](TPar_Gen& p) { p.IEC61850_Server_Port = S("65536"); },
                    Txt::ParGen_Server_Port_Error},
        TCheck_Case{"server_port_empty", [](TPar_Gen& p) { p.IEC61850_Server_Port = S(""); },
                    Txt::ParGen_Server_Port_Error},
        TCheck_Case{"server_before_ethernet",
                    [](TPar_Gen& p) {
                        // The refused port and the bad Ethernet address compete. The port message
                        // wins, so the whole server group is checked before the Ethernet group.
                        p.IEC61850_Server_Port = S("10000");
                        p.Ethernet_IP1 = S("300");
                    },
                    Txt::ParGen_Server_Port_Error},
        TCheck_Case{"ethernet_address_3", [](TPar_Gen& p) { p.Ethernet_IP3 = S("1000"); },
                    Txt::ParGen_Ethernet_IP3_Error},
        TCheck_Case{"ethernet_mask_1", [](TPar_Gen& p) { p.Ethernet_SM1 = S("2 55"); },
                    Txt::ParGen_Ethernet_SM1_Error},
        TCheck_Case{"ethernet_gateway_off_accepts_letters", [](TPar_Gen& p) { p.Ethernet_GAT4 = S("abc"); },
                    std::nullopt},
        TCheck_Case{"ethernet_gateway_on_refuses_letters",
                    [](TPar_Gen& p) {
                        // Letters in a gateway part matter once the gateway is switched on, the
                        // same rule as for the server.
                        p.Ethernet_EN_GAT = true;
                        p.Ethernet_GAT4 = S("abc");
                    },
                    Txt::ParGen_Ethernet_GAT4_Error},
        TCheck_Case{"equal_tcp_and_udp_ports_are_fine",
                    [](TPar_Gen& p) {
                        // Both ports are valid by themselves, just above the refused 10000, and no
                        // check compares them with each other.
                        p.Ethernet_TCP_Port = S("10001");
                        p.Ethernet_UDP_Port = S("10001");
                    },
                    std::nullopt},
        TCheck_Case{"tcp_port_10000", [](TPar_Gen& p) { p.Ethernet_TCP_Port = S("10000"); },
                    Txt::ParGen_Ethernet_TCP_Port_Error},
        TCheck_Case{"udp_port_negative", [](TPar_Gen& p) { p.Ethernet_UDP_Port = S("-5"); },
                    Txt::ParGen_Ethernet_UDP_Port_Error},
        TCheck_Case{"poll_time_10000000", [](TPar_Gen& p) { p.NTP_Poll_Time = S("10000000"); }, std::nullopt},
        TCheck_Case{"poll_time_10000001", [](TPar_Gen& p) { p.NTP_Poll_Time = S("10000001"); },
                    Txt::ParGen_NTP_Poll_Time_Error},
        TCheck_Case{"poll_time_minus_1", [](TPar_Gen& p) { p.NTP_Poll_Time = S("-1"); },
                    Txt::ParGen_NTP_Poll_Time_Error},
        TCheck_Case{"poll_time_beyond_32_bits", [](TPar_Gen& p) { p.NTP_Poll_Time = S("4294967296"); },
                    Txt::ParGen_NTP_Poll_Time_Error},
        TCheck_Case{"leading_blank_passes", [](TPar_Gen& p) { p.Ethernet_IP2 = S(" 12"); }, std::nullopt},
        TCheck_Case{"trailing_blank_fails", [](TPar_Gen& p) { p.Ethernet_IP2 = S("12 "); },
                    Txt::ParGen_Ethernet_IP2_Error},
        TCheck_Case{"hex_dollar_ff_passes", [](TPar_Gen& p) { p.Ethernet_IP2 = S("$FF"); }, std::nullopt},
        TCheck_Case{"hex_0x100_fails", [](TPar_Gen& p) { p.Ethernet_IP2 = S("0x100"); },
                    Txt::ParGen_Ethernet_IP2_Error},
        TCheck_Case{"leading_zeros_pass", [](TPar_Gen& p) { p.Ethernet_IP2 = S("007"); }, std::nullopt},
        TCheck_Case{"dhcp_does_not_exempt_the_server_address",
                    [](TPar_Gen& p) {
                        // The server address is checked even when the cable connection uses DHCP,
                        // unlike the DNS and gateway fields, which depend on a switch.
                        p.Eth_Conn_DHCP_Cable = true;
                        p.IEC61850_Server_IP3 = S("256");
                    },
                    Txt::ParGen_Server_IP3_Error},
        TCheck_Case{"free_texts_are_not_checked",
                    [](TPar_Gen& p) {
                        // Five fields that look wrong or incomplete are changed at once, and the
                        // set still passes. Even with TLS switched on, the key isn't looked at
                        // here.
                        p.IEC61850_Server_Password = S("");
                        p.Eth_Conn_Device_Name = S("a name far longer than thirty-one characters");
                        p.NTP_Server_URL = S("not a url");
                        p.TLS_Server_Key = S("???");
                        p.TLS_Server_Enable = true;
                    },
                    std::nullopt}),
    [](const ::testing::TestParamInfo<TCheck_Case>& info) { return std::string(info.param.Name); });
