/*
 * Compiles fixture files from tests/data and compares both banks byte for byte with stored ones. A
 * case's title leads to its expected files, so input, test name and stored result hang together
 * through that one string. Comparing whole banks catches a change in places that no test of a
 * single field looks at.
 */
#include "compiler/bank_compiler.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Fixture files compiled as one configuration, and the banks they gave when the layout
// was last deliberately changed. Any other change of a byte is a fault.
struct TPinned_Case {
    // Names banks/<Title>_bank1.bin and _bank2.bin as well as the test, so it may hold just
    // letters, digits and '_', and renaming it means renaming both files.
    const char* Title;
    const char* Par_Gen; // paths in tests/data; nullptr: no such file
    const char* Variables;
    const char* Known_Cert;
};

const TPinned_Case Pinned_Cases[] = {
    {"full", "compiler/full/ParGen.xml", "compiler/full/IEC61850_Variables.xml",
     "compiler/full/TLS_Known_Cert.xml"},
    {"fallbacks", "compiler/fallbacks/ParGen.xml", "compiler/fallbacks/IEC61850_Variables.xml",
     "compiler/fallbacks/TLS_Known_Cert.xml"},
    {"empty_last_certificate", "compiler/empty_last_certificate/ParGen.xml", nullptr,
     "compiler/empty_last_certificate/TLS_Known_Cert.xml"},
    {"legacy_dns", "cli/legacy_dns/ParGen.xml", nullptr, nullptr},
    {"params_full", "params/full.xml", "tables/variables_missing_attributes.xml",
     "tables/known_cert_flags.xml"},
    {"params_legacy", "params/legacy.xml", nullptr, nullptr},
    {"params_carriage_return", "params/carriage_return.xml", nullptr, nullptr},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TPinned_Case.
void PrintTo(const TPinned_Case& c, std::ostream* os)
{
    *os << c.Title;
}

// A null name becomes a path with no file behind it, so the compiler meets a missing file.
QString Fixture(const char* relative)
{
    return relative ? Test_Data(QString::fromLatin1(relative))
                    : Test_Data(QStringLiteral("no/such/file.xml"));
}

class Pinned_Banks : public ::testing::TestWithParam<TPinned_Case> {};

TEST_P(Pinned_Banks, Compile_To_The_Same_Bytes)
{
    const TPinned_Case& c = GetParam();
    const TCompiled_Banks banks =
        Compile_Configuration({Fixture(c.Par_Gen), Fixture(c.Variables), Fixture(c.Known_Cert)}, u'.');
    ASSERT_TRUE(banks.Ok()) << banks.Error.toStdString();
    const QString base = QStringLiteral("banks/") + QLatin1String(c.Title);
    const QByteArray bank1 = Read_File_Bytes(Test_Data(base + QStringLiteral("_bank1.bin")));
    const QByteArray bank2 = Read_File_Bytes(Test_Data(base + QStringLiteral("_bank2.bin")));
    // Stops at a missing or cut-off stored bank before the long comparison.
    ASSERT_EQ(bank1.size(), 2048);
    ASSERT_FALSE(bank2.isEmpty());
    EXPECT_EQ(banks.Bank1.toHex(' ').toStdString(), bank1.toHex(' ').toStdString());
    EXPECT_EQ(banks.Bank2.toHex(' ').toStdString(), bank2.toHex(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Pinned_Banks, ::testing::ValuesIn(Pinned_Cases),
                         [](const auto& info) { return std::string(info.param.Title); });

} // namespace
