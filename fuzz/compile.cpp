// The compile of a whole configuration from its three files, as any colleague may
// have left them. The input holds ParGen.xml, IEC61850_Variables.xml and
// TLS_Known_Cert.xml in this order, split at Fuzz_File_Separator; a file whose part
// is missing does not exist.
#include "compiler/bank_compiler.h"
#include "compiler/bank_dump.h"
#include "compiler/parameter_block.h"
#include "fuzz/fuzz_support.h"

namespace {

uint32_t U32(const QByteArray& b, qsizetype offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(b[offset + i]);
    return value;
}

// No item of the decoded bank reports a problem (an address outside the file, a text
// without its zero, a table running past the end).
bool Has_Problem(const TDump_Node& node)
{
    if (node.Name.endsWith(QStringLiteral("_Problem")))
        return true;
    for (const TDump_Node& child : node.Children) {
        if (Has_Problem(child))
            return true;
    }
    return false;
}

void Check_Banks(const TCompiled_Banks& banks)
{
    namespace L = Bank2_Layout;
    const QByteArray& b1 = banks.Bank1;
    const QByteArray& b2 = banks.Bank2;
    if (b1.size() != qsizetype(Parameter_Block::Size) || b2.size() > qsizetype(L::Capacity)
        || b2.size() < qsizetype(L::NTP_Text_Size + L::Header_Size + 1))
        __builtin_trap();
    uint32_t sum = 0;
    for (std::size_t i = 0; i < Parameter_Block::Block_Checksum; ++i)
        sum += uint8_t(b1[qsizetype(i)]);
    if (sum != U32(b1, qsizetype(Parameter_Block::Block_Checksum)))
        __builtin_trap();

    // Every address the device follows lies inside the second bank.
    const uint32_t begin = Parameter_Block::Bank2_Device_Address;
    const uint32_t end = begin + uint32_t(b2.size());
    const auto inside = [&](uint32_t address) { return address >= begin && address < end; };
    const qsizetype h = L::NTP_Text_Size;
    for (std::size_t field :
         {L::H_Key_Add, L::H_Server_Cert_Add, L::H_Root_Cert_Add, L::H_Known_Cert_Add, L::H_Var_Add}) {
        if (!inside(U32(b2, h + qsizetype(field))))
            __builtin_trap();
    }
    for (std::size_t field : {L::H_Key_Password_Add, L::H_Password_Add}) {
        const uint32_t address = U32(b2, h + qsizetype(field));
        if (address != 0 && !inside(address))
            __builtin_trap();
    }
    const uint64_t certs = U32(b2, h + L::H_Known_Cert_Num);
    const uint64_t vars = U32(b2, h + L::H_Var_Number);
    const uint64_t cert_table = U32(b2, h + L::H_Known_Cert_Add) - begin;
    const uint64_t var_table = U32(b2, h + L::H_Var_Add) - begin;
    if (cert_table + certs * L::Known_Cert_Entry_Size > uint64_t(b2.size())
        || var_table + vars * L::Variable_Record_Size > uint64_t(b2.size()))
        __builtin_trap();
    for (uint64_t i = 0; i < certs; ++i) {
        // An empty certificate (length 0) carries the address where the next text would
        // begin, which after the last text is the end of the bank; it is never read.
        const qsizetype entry = qsizetype(cert_table + i * L::Known_Cert_Entry_Size);
        const uint32_t address = U32(b2, entry);
        const bool empty = U32(b2, entry + 4) == 0;
        if (!inside(address) && !(empty && address == end))
            __builtin_trap();
    }
    for (uint64_t i = 0; i < vars; ++i) {
        if (!inside(U32(b2, qsizetype(var_table + i * L::Variable_Record_Size + L::V_Name_Add))))
            __builtin_trap();
    }

    // The read-back decoder takes both banks without a complaint.
    const TBank_Dump dump1 = Decode_Bank(b1, {});
    const TBank_Dump dump2 = Decode_Bank(b2, {});
    if (dump1.Kind != TBank_Dump::TKind::Bank1 || dump2.Kind != TBank_Dump::TKind::Bank2
        || Has_Problem(dump1.Root) || Has_Problem(dump2.Root))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = Fuzz_Split_Files(data, size);
    const char* names[] = {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"};
    TConfig_Paths paths;
    QString* targets[] = {&paths.Par_Gen, &paths.IEC61850_Variables, &paths.TLS_Known_Cert};
    for (int i = 0; i < 3; ++i) {
        *targets[i] = Fuzz_Path(names[i]);
        QFile::remove(*targets[i]);
        if (i < parts.size()) {
            const QByteArray& part = parts[i];
            Fuzz_Write_Input(names[i], reinterpret_cast<const uint8_t*>(part.constData()),
                             size_t(part.size()));
        }
    }
    const TCompiled_Banks banks = Compile_Configuration(paths, u'.');
    if (banks.Ok())
        Check_Banks(banks);
    else if (banks.Error.isEmpty() || !banks.Bank1.isEmpty() || !banks.Bank2.isEmpty())
        __builtin_trap();
    return 0;
}
