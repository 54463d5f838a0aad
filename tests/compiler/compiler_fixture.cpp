#include "compiler_fixture.h"

#include "common/xml_file.h"
#include "support/test_support.h"

#include <cctype>
#include <gtest/gtest.h>

TConfig_Paths TConfig_Folder::Paths() const
{
    return {File(QStringLiteral("ParGen.xml")), File(QStringLiteral("IEC61850_Variables.xml")),
            File(QStringLiteral("TLS_Known_Cert.xml"))};
}

void TConfig_Folder::Write_Par_Gen(const std::vector<TKey>& keys) const
{
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "Par_Gen", true);
    for (const TKey& key : keys)
        Append_Text_Element(root, key.Name, key.Value);
    ASSERT_EQ(Save_Xml_File(Paths().Par_Gen, doc, File_Limits::Configuration_File), QString());
}

namespace {

void Write_Rows(const QString& path, const char* root_name, const std::vector<TAttributes>& rows)
{
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, root_name, true);
    for (const TAttributes& attributes : rows) {
        pugi::xml_node row = root.append_child("row");
        for (const auto& [name, value] : attributes)
            row.append_attribute(name).set_value(value.toUtf8().constData());
    }
    ASSERT_EQ(Save_Xml_File(path, doc, File_Limits::Configuration_File), QString());
}

} // namespace

void TConfig_Folder::Write_Variables(const std::vector<TAttributes>& rows) const
{
    Write_Rows(Paths().IEC61850_Variables, "IEC61850_Variables", rows);
}

void TConfig_Folder::Write_Known_Certs(const std::vector<TAttributes>& rows) const
{
    Write_Rows(Paths().TLS_Known_Cert, "TLS_Server_Known_Cert", rows);
}

void TConfig_Folder::Write_Raw(const QString& name, const QByteArray& data) const
{
    Write_File_Bytes(File(name), data);
}

TCompiled_Banks TConfig_Folder::Compile(QChar separator) const
{
    return Compile_Configuration(Paths(), separator);
}

TAttributes Variable_Row(const QString& name, const TAttributes& overrides)
{
    TAttributes row = {{"Enable", QStringLiteral("Y")},
                       {"Name", name},
                       {"Type", QStringLiteral("Int")},
                       {"Length", QStringLiteral("4")},
                       {"ReadOnly", QStringLiteral("N")},
                       {"Position", QStringLiteral("0")},
                       {"StartBit", QString()},
                       {"Conversion", QStringLiteral("None")},
                       {"MultiplicationFactor", QStringLiteral("None")},
                       {"Swap", QStringLiteral("N")},
                       {"SwapWord", QStringLiteral("N")},
                       {"Mnemonic", QString()}};
    // Null and empty differ here: QString() removes the attribute, while a non-null empty string
    // keeps it with no text. A replaced attribute stays in its place and a new one goes to the
    // end.
    for (const auto& [key, value] : overrides) {
        // Keys are C strings, so strcmp compares their text; == would compare addresses.
        auto it = std::find_if(row.begin(), row.end(),
                               [&](const auto& a) { return std::strcmp(a.first, key) == 0; });
        if (value.isNull()) {
            if (it != row.end())
                row.erase(it);
        } else if (it != row.end()) {
            it->second = value;
        } else {
            row.emplace_back(key, value);
        }
    }
    return row;
}

TAttributes Known_Cert_Row(const QString& certificate, const QString& enable)
{
    return {{"Enable", enable}, {"Certificate", certificate}, {"Mnemonic", QStringLiteral("client")}};
}

uint16_t U16(const QByteArray& data, qsizetype offset)
{
    // The cast to uint8_t stops a byte of 0x80 or more from being sign-extended. Bytes 70 11 give
    // 0x1170, 4464. Both bytes must lie inside data.
    return uint16_t(uint8_t(data[offset]) | uint8_t(data[offset + 1]) << 8);
}

uint32_t U32(const QByteArray& data, qsizetype offset)
{
    // Widening before the shift keeps a high fourth byte out of int's sign bit. 90 D0 03 00 gives
    // 0x0003D090, 250000.
    return uint32_t(uint8_t(data[offset])) | uint32_t(uint8_t(data[offset + 1])) << 8
           | uint32_t(uint8_t(data[offset + 2])) << 16 | uint32_t(uint8_t(data[offset + 3])) << 24;
}

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

std::string Case_Name(const char* title)
{
    std::string name;
    // isalnum is undefined for negative values other than EOF, hence the cast.
    for (const char* p = title; *p; ++p)
        name += std::isalnum(uint8_t(*p)) ? *p : '_';
    return name;
}
