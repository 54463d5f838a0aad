/*
 * Builds the parameter image in memory: defaults go in first, setters then overwrite single
 * fields, and sealing sums the finished bytes before copying them out. An offset passed in must
 * leave room for its whole field.
 */
#include "compiler/parameter_block.h"

#include <cstring>

using namespace Parameter_Block;

void TParameter_Block::Set_Default_Parameters()
{
    // Clearing wipes fields set earlier, the version included, so defaults come before any other
    // setter.
    Bytes.fill(0);
    Put_U32(Fixed_250000_A, 250000);
    Put_U32(Fixed_250000_B, 250000);
    Put_U32(Fixed_9600, 9600);
    Put_IP(IEC61850_Server_IP, {192, 168, 2, 205});
    Put_IP(IEC61850_Server_SM, {255, 255, 255, 0});
    Put_IP(IEC61850_Server_GAT, {255, 255, 255, 255});
    Put_U16(Fixed_10000, 10000);
    Put_U16(Ethernet_TCP_Port, 10001);
    Put_U16(Fixed_10001, 10001);
    for (std::size_t i = 0; i < Fixed_Eights_Size; ++i)
        Bytes[Fixed_Eights + i] = 8;
}

void TParameter_Block::Set_Parameter_Version()
{
    std::memset(&Bytes[Parameter_Version], 0, Parameter_Version_Size);
    std::memcpy(&Bytes[Parameter_Version], Version_Text, std::strlen(Version_Text));
}

uint32_t TParameter_Block::Compute_Checksum() const
{
    // Stops short of the checksum's own field, so sealing again gives the same sum; at most 2044 *
    // 255 = 521220, which cannot overflow.
    uint32_t sum = 0;
    for (std::size_t i = 0; i < Block_Checksum; ++i)
        sum += Bytes[i];
    return sum;
}

std::size_t TParameter_Block::Put_Parameter_Block(std::size_t position, uint8_t* buffer)
{
    // Must precede the copy; a field changed later needs another call.
    Put_U32(Block_Checksum, Compute_Checksum());
    std::memcpy(buffer + position, Bytes.data(), Size);
    return position + Size;
}

void TParameter_Block::Put_U16(std::size_t offset, uint16_t value)
{
    Bytes[offset] = uint8_t(value);
    Bytes[offset + 1] = uint8_t(value >> 8);
}

void TParameter_Block::Put_U32(std::size_t offset, uint32_t value)
{
    // Lowest byte first: 250000 (0x0003D090) is stored as 90 D0 03 00.
    for (int i = 0; i < 4; ++i)
        Bytes[offset + i] = uint8_t(value >> (8 * i));
}

void TParameter_Block::Put_IP(std::size_t offset, const std::array<uint8_t, 4>& octets)
{
    std::memcpy(&Bytes[offset], octets.data(), 4);
}

uint16_t TParameter_Block::Get_U16(std::size_t offset) const
{
    return uint16_t(Bytes[offset] | (Bytes[offset + 1] << 8));
}

uint32_t TParameter_Block::Get_U32(std::size_t offset) const
{
    // Starts at the highest byte, so 90 D0 03 00 gives 250000 again.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | Bytes[offset + i];
    return v;
}
