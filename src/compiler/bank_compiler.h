#pragma once

#include "compiler/bank_records.h"
#include "compiler/compiled_texts.h"
#include "compiler/parameter_block.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

// Layout of bank2.bin: the NTP text field, then the IEC 61850 section (header, known
// certificate table, variable table, the shared zero byte, the text pool).
namespace Bank2_Layout {
inline constexpr std::size_t Capacity = 524288; // device region 0x80000..0xFFFFF
inline constexpr std::size_t NTP_Text_Size = 1024;
inline constexpr std::size_t Header_Size = 54;
inline constexpr std::size_t Known_Cert_Entry_Size = 8;
inline constexpr std::size_t Variable_Record_Size = 32;
// Header field offsets from the section start.
inline constexpr std::size_t H_Port = 0;
inline constexpr std::size_t H_TLS_Enable = 2;
inline constexpr std::size_t H_Key_Add = 6;
inline constexpr std::size_t H_Key_Length = 10;
inline constexpr std::size_t H_Key_Password_Add = 14;
inline constexpr std::size_t H_Server_Cert_Add = 18;
inline constexpr std::size_t H_Server_Cert_Length = 22;
inline constexpr std::size_t H_Root_Cert_Add = 26;
inline constexpr std::size_t H_Root_Cert_Length = 30;
inline constexpr std::size_t H_Known_Cert_Num = 34;
inline constexpr std::size_t H_Known_Cert_Add = 38;
inline constexpr std::size_t H_Password_Add = 42;
inline constexpr std::size_t H_Var_Number = 46;
inline constexpr std::size_t H_Var_Add = 50;
// Variable record field offsets.
inline constexpr std::size_t V_Name_Add = 0;
inline constexpr std::size_t V_Data_Type = 4;
inline constexpr std::size_t V_Position = 8;
inline constexpr std::size_t V_Start_Bit = 12;
inline constexpr std::size_t V_Length = 16;
inline constexpr std::size_t V_Read_Only = 20;
inline constexpr std::size_t V_Multiplication_Factor = 24;
inline constexpr std::size_t V_Operation = 28;
inline constexpr std::size_t V_Options = 30;
} // namespace Bank2_Layout

// The three files a configuration is compiled from. A missing file is not an error.
struct TConfig_Paths {
    QString Par_Gen;
    QString IEC61850_Variables;
    QString TLS_Known_Cert;
};

// The two bank images, or the reason there are none.
struct TCompiled_Banks {
    QByteArray Bank1;
    QByteArray Bank2;
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
};

// Compiles a configuration; separator is the decimal separator of the user's settings
// (Get_Decimal_Separator). Reads the files and nothing else.
TCompiled_Banks Compile_Configuration(const TConfig_Paths& paths, QChar decimal_separator);

// Compiler state for one compile: the parameter block, the server record, the NTP text
// and the two buffers. Build one per compile; nothing survives from one to the next.
// The operations that read a file return an error text (empty when all went well).
class TBank_Compiler {
public:
    // The whole compile; on success the buffers hold the banks.
    QString Compile_Configuration(const TConfig_Paths& paths, QChar decimal_separator);

    // ParGen.xml into the block, the server record, the NTP values.
    QString Load_ParGen_Parameters(const QString& path);
    void Reset_IEC61850_Data();
    QString Load_IEC61850_Variables(const QString& path, QChar decimal_separator);
    QString Load_TLS_Known_Certificates(const QString& path);

    // The known certificates go into the bank only when TLS and the restriction are
    // both exactly 1.
    bool Known_Certificates_Active() const;
    // Assigns every address of a section lying at base_address in the device and
    // returns the section's size in bytes.
    uint64_t Assign_IEC61850_Addresses(uint32_t base_address);

    // Writers: each writes at position in buffer, which has the room, and returns the
    // position after the last byte written.
    std::size_t Put_NTP_Text(std::size_t position, uint8_t* buffer) const;
    std::size_t Put_IEC61850_Section(uint32_t base_address, std::size_t position, uint8_t* buffer);
    // UTF-8 bytes and a zero; nothing for an empty text.
    static std::size_t Put_UTF8_Text(const QString& text, std::size_t position, uint8_t* buffer);
    // One byte per UTF-16 code unit (its low 8 bits) and a zero; nothing for an empty text.
    static std::size_t Put_Byte_Text(const QString& text, std::size_t position, uint8_t* buffer);

    TParameter_Block Block;
    TIEC61850 IEC61850;
    // For each entry of IEC61850.Variables, the 1-based place of its row in the file
    // (disabled rows counted), so a finding can name the row the user sees.
    std::vector<uint32_t> Variable_Rows;
    TMQTT MQTT;
    QString NTP_Server_Text;
    // What the loading left out of the files or stored otherwise than written, in file
    // order: rows whose Enable is neither "Y" nor "N", texts stored one byte per code unit
    // holding characters beyond U+00FF. One that is Refused() stops the compile.
    std::vector<TCompile_Finding> Findings;

    QByteArray Bank1_Buffer = QByteArray(qsizetype(Parameter_Block::Size), '\0');
    std::size_t Bank1_Length = 0;
    // Sized to the second bank once its size is known (at most Bank2_Layout::Capacity).
    QByteArray Bank2_Buffer;
    std::size_t Bank2_Length = 0;
};
