#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 2048-byte image of the communication parameters, the whole of bank1.bin. All
// numbers little-endian; addresses first octet first.
namespace Parameter_Block {
inline constexpr std::size_t Size = 2048;

// Offsets of the fields in the block.
inline constexpr std::size_t Fixed_250000_A = 0x000;
inline constexpr std::size_t Fixed_250000_B = 0x004;
inline constexpr std::size_t Fixed_9600 = 0x00C;
inline constexpr std::size_t IEC61850_Server_IP = 0x028;
inline constexpr std::size_t IEC61850_Server_SM = 0x02C;
inline constexpr std::size_t IEC61850_Server_GAT = 0x030;
inline constexpr std::size_t Fixed_10000 = 0x034;
inline constexpr std::size_t Ethernet_TCP_Port = 0x036;
inline constexpr std::size_t Fixed_10001 = 0x038;
inline constexpr std::size_t NTP_Text_Address = 0x03C;
inline constexpr std::size_t NTP_Poll_Time = 0x040;
inline constexpr std::size_t Ethernet_UDP_Port = 0x068;
inline constexpr std::size_t Ethernet_IP = 0x184;
inline constexpr std::size_t Ethernet_SM = 0x188;
inline constexpr std::size_t Ethernet_GAT = 0x18C;
inline constexpr std::size_t Fixed_Eights = 0x1B4; // 8 bytes of value 8
inline constexpr std::size_t Fixed_Eights_Size = 8;
inline constexpr std::size_t Network_Flags = 0x4E8;
inline constexpr std::size_t Eth_Conn_Device_Name = 0x514;
inline constexpr std::size_t Eth_Conn_Device_Name_Size = 32;
inline constexpr std::size_t Eth_Conn_Secondary_DNS = 0x53C;
inline constexpr std::size_t Eth_Conn_Primary_DNS = 0x58C;
inline constexpr std::size_t IEC61850_Data_Address = 0x5E8;
inline constexpr std::size_t Parameter_Version = 0x66C;
inline constexpr std::size_t Parameter_Version_Size = 8;
inline constexpr std::size_t Block_Checksum = 0x7FC;

// The device name keeps at least one terminating zero in its field.
inline constexpr int Device_Name_Max = 31;
inline constexpr const char* Version_Text = "1.000";

// Device addresses of the banks and of the parts of the second bank.
inline constexpr uint32_t Bank1_Device_Address = 0x07000;
inline constexpr uint32_t Bank2_Device_Address = 0x80000;
inline constexpr uint32_t NTP_Text_Device_Address = 0x80000;
inline constexpr uint32_t IEC61850_Section_Device_Address = 0x80400;
} // namespace Parameter_Block

class TParameter_Block {
public:
    using TBytes = std::array<uint8_t, Parameter_Block::Size>;

    TParameter_Block() { Set_Default_Parameters(); }

    // Every byte: fixed values, block defaults, zero elsewhere (addresses, version and
    // checksum included).
    void Set_Default_Parameters();
    // "1.000" followed by three zero bytes.
    void Set_Parameter_Version();
    // Seals the block with its byte-sum checksum and copies the 2048 bytes into buffer
    // from position on; returns position + 2048. The caller provides the room.
    std::size_t Put_Parameter_Block(std::size_t position, uint8_t* buffer);

    void Put_U8(std::size_t offset, uint8_t value) { Bytes[offset] = value; }
    void Put_U16(std::size_t offset, uint16_t value);
    void Put_U32(std::size_t offset, uint32_t value);
    void Put_IP(std::size_t offset, const std::array<uint8_t, 4>& octets);
    uint16_t Get_U16(std::size_t offset) const;
    uint32_t Get_U32(std::size_t offset) const;

    // Sum of the unsigned bytes 0x000..0x7FB.
    uint32_t Compute_Checksum() const;

    const TBytes& Data() const { return Bytes; }

private:
    TBytes Bytes{};
};
