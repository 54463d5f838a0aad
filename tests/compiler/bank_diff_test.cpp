// The comparison of two bank pairs, over pairs compiled from small configurations that
// differ in one thing each.
#include "compiler/bank_diff.h"
#include "compiler/bank_dump.h"
#include "compiler_fixture.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

const char* const Client_Fingerprint =
    "43:4A:A3:22:68:D7:2A:7E:00:3E:78:1F:A6:06:AC:0E:54:78:DC:EB:49:AC:9A:35:"
    "A3:80:2E:95:F7:75:1D:E8";
const char* const Second_Fingerprint =
    "22:EE:E3:7E:00:DB:30:5D:E3:09:89:0E:02:51:E7:59:35:DA:E0:EF:73:62:A2:C1:"
    "51:8F:41:2C:60:B2:3B:51";

QString Client_Cert()
{
    return QString::fromUtf8(Read_File_Bytes(Test_Data(QStringLiteral("tables/client_cert.pem"))));
}
QString Second_Cert()
{
    return QString::fromUtf8(Read_File_Bytes(Test_Data(QStringLiteral("diff/second_cert.pem"))));
}

// The three files of a configuration, as plain values a case can edit.
struct TConfig_Values {
    std::vector<TKey> Par_Gen;
    std::vector<TAttributes> Variables;
    std::vector<TAttributes> Known_Certs;

    void Set(const char* key, const QString& value)
    {
        for (TKey& k : Par_Gen) {
            if (std::strcmp(k.Name, key) == 0) {
                k.Value = value;
                return;
            }
        }
        Par_Gen.push_back({key, value});
    }
};

// A server with TLS and the known certificates on, a server certificate, three
// variables and one known certificate; no NTP server, no key.
TConfig_Values Base()
{
    TConfig_Values s;
    s.Par_Gen = {{"IEC61850_Server_IP1", "10"},
                 {"IEC61850_Server_IP2", "0"},
                 {"IEC61850_Server_IP3", "0"},
                 {"IEC61850_Server_IP4", "5"},
                 {"IEC61850_Server_Port", "102"},
                 {"IEC61850_Server_Password", "pw"},
                 {"Ethernet_TCP_Port", "10001"},
                 {"TLS_Server_Enable", "1"},
                 {"TLS_Server_Enable_Known_Cert", "1"},
                 {"TLS_Server_Server_Certificate", Client_Cert()},
                 {"NTP_Server_URL", ""},
                 {"NTP_Poll_Time", "60"}};
    s.Variables = {Variable_Row("A"), Variable_Row("B", {{"Position", "4"}}), Variable_Row("C")};
    s.Known_Certs = {Known_Cert_Row(Client_Cert())};
    return s;
}

TBank_Pair Compile(const TConfig_Values& config)
{
    TConfig_Folder folder;
    folder.Write_Par_Gen(config.Par_Gen);
    folder.Write_Variables(config.Variables);
    folder.Write_Known_Certs(config.Known_Certs);
    const TCompiled_Banks banks = folder.Compile();
    EXPECT_TRUE(banks.Ok()) << banks.Error.toStdString();
    return {banks.Bank1, banks.Bank2, {}};
}

// The device address of the first variable's name: it moves when a text before it grows.
double First_Name_Address(const QByteArray& bank2)
{
    const TBank_Dump dump = Decode_Bank(bank2, {});
    for (const TDump_Node& item : dump.Root.Children) {
        if (item.Name == QStringLiteral("Variables") && !item.Children.empty())
            return item.Children[0].Children[0].Value.toDouble();
    }
    return -1;
}

struct TDiff_Case {
    const char* Title;
    std::function<void(TConfig_Values&)> Edit;
    std::string Expected; // the "changes" array, as JSON
    bool Addresses_Move = false;
};

void PrintTo(const TDiff_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Bank_Diff : public ::testing::TestWithParam<TDiff_Case> {};

TEST_P(Bank_Diff, Reports_Exactly_What_Changed)
{
    const TDiff_Case& c = GetParam();
    const TConfig_Values old_config = Base();
    TConfig_Values new_config = Base();
    c.Edit(new_config);
    const TBank_Pair old_pair = Compile(old_config);
    const TBank_Pair new_pair = Compile(new_config);

    const TBank_Diff diff = Compare_Bank_Pairs(old_pair, new_pair);
    ASSERT_TRUE(diff.Ok()) << diff.Error.toStdString();
    const QByteArray json = Changes_To_Json(diff.Changes);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(QByteArray::fromStdString(c.Expected)).array();
    ASSERT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(c.Expected)).isArray()) << c.Expected;
    EXPECT_EQ(document.object().value(QStringLiteral("changes")).toArray(), expected) << json.toStdString();
    if (c.Addresses_Move) {
        EXPECT_NE(First_Name_Address(old_pair.Bank2), First_Name_Address(new_pair.Bank2))
            << "the case should move the addresses";
    }
}

const auto record = [](const char* name, int position) {
    return QStringLiteral(
               "{\"Name\": \"%1\", \"Data_Type\": 4, \"Position\": %2, \"Start_Bit\": 0, \"Length\": 4, "
               "\"Read_Only\": 0, \"Multiplication_Factor\": 1, \"Operation\": 0, \"Options\": 0}")
        .arg(QLatin1String(name))
        .arg(position)
        .toStdString();
};
const std::string record_b = record("B", 4);
const std::string record_d = record("D", 0);
const std::string removed_b =
    R"([{"section": "variables", "field": "Variables", "name": "B", "change": "removed",
                                   "old": )"
    + record_b + R"(, "new": null}])";
const std::string added_d = R"([{"section": "variables", "field": "Variables", "name": "D", "change": "added",
                                 "old": null, "new": )"
                            + record_d + "}]";
const std::string renamed =
    R"([{"section": "variables", "field": "Variables", "name": "B", "change": "removed", "old": )" + record_b
    + R"(, "new": null}, {"section": "variables", "field": "Variables", "name": "B2", "change": "added", "old": null, "new": )"
    + record("B2", 4) + "}]";
const std::string server_cert =
    std::string(
        R"([{"section": "secrets", "field": "Server_Certificate", "name": null, "change": "changed", "old": ")")
    + Client_Fingerprint + R"(", "new": ")" + Second_Fingerprint + R"("}])";
const std::string cert_added = std::string(R"([{"section": "known_certificates", "field": "Certificate",
    "name": null, "change": "added", "old": null, "new": ")")
                               + Second_Fingerprint + R"("}])";
const std::string cert_removed = std::string(R"([{"section": "known_certificates", "field": "Certificate",
    "name": null, "change": "removed", "old": ")")
                                 + Client_Fingerprint + R"(", "new": null}])";

INSTANTIATE_TEST_SUITE_P(
    Cases, Bank_Diff,
    ::testing::Values(
        TDiff_Case{"identical", [](TConfig_Values&) {}, "[]"},
        TDiff_Case{"a field of the parameter block",
                   [](TConfig_Values& s) { s.Set("IEC61850_Server_IP4", "6"); },
                   R"([{"section": "parameters", "field": "IEC61850_Server_IP", "name": null,
                        "change": "changed", "old": "10.0.0.5", "new": "10.0.0.6"}])"},
        TDiff_Case{"two ports, one in each bank",
                   [](TConfig_Values& s) {
                       s.Set("IEC61850_Server_Port", "3782");
                       s.Set("Ethernet_TCP_Port", "10002");
                   },
                   R"([{"section": "parameters", "field": "Ethernet_TCP_Port", "name": null,
                        "change": "changed", "old": 10001, "new": 10002},
                       {"section": "header", "field": "port", "name": null,
                        "change": "changed", "old": 102, "new": 3782}])"},
        // The text's address in the first bank goes from 0 to 0x80000, the checksum with it.
        TDiff_Case{"an NTP text appears",
                   [](TConfig_Values& s) { s.Set("NTP_Server_URL", "ntp.example.org"); },
                   R"([{"section": "header", "field": "NTP_Server_Text", "name": null,
                        "change": "changed", "old": "", "new": "ntp.example.org"}])"},
        TDiff_Case{"a text in the pool grows and every address after it moves",
                   [](TConfig_Values& s) { s.Set("IEC61850_Server_Password", "a much longer password"); },
                   R"([{"section": "secrets", "field": "Password", "name": null,
                        "change": "changed", "old": null, "new": null}])",
                   true},
        TDiff_Case{"a variable added", [](TConfig_Values& s) { s.Variables.push_back(Variable_Row("D")); },
                   added_d},
        TDiff_Case{"a variable removed",
                   [](TConfig_Values& s) { s.Variables.erase(s.Variables.begin() + 1); }, removed_b, true},
        TDiff_Case{"a variable renamed",
                   [](TConfig_Values& s) {
                       s.Variables[1] = Variable_Row("B2", {{"Position", "4"}});
                   },
                   renamed},
        TDiff_Case{"a variable moved in the list",
                   [](TConfig_Values& s) { std::swap(s.Variables[1], s.Variables[2]); },
                   R"([{"section": "variables", "field": "Variables", "name": null, "change": "moved",
                        "old": ["A", "B", "C"], "new": ["A", "C", "B"]}])"},
        TDiff_Case{"a variable moved and another added before it: still one line for the order",
                   [](TConfig_Values& s) {
                       std::swap(s.Variables[0], s.Variables[2]);
                       s.Variables.insert(s.Variables.begin(), Variable_Row("D"));
                   },
                   added_d.substr(0, added_d.size() - 1)
                       + R"(, {"section": "variables", "field": "Variables", "name": null, "change": "moved",
                        "old": ["A", "B", "C"], "new": ["C", "B", "A"]}])"},
        TDiff_Case{
            "one factor changed",
            [](TConfig_Values& s) {
                s.Variables[1] = Variable_Row("B", {{"Position", "4"}, {"MultiplicationFactor", "0.1"}});
            },
            R"([{"section": "variables", "field": "Multiplication_Factor", "name": "B",
                        "change": "changed", "old": 1, "new": 0.1}])"},
        TDiff_Case{
            "two fields of one variable",
            [](TConfig_Values& s) {
                s.Variables[2] = Variable_Row("C", {{"ReadOnly", "Y"}, {"Swap", "Y"}});
            },
            R"([{"section": "variables", "field": "Read_Only", "name": "C", "change": "changed", "old": 0, "new": 1},
                       {"section": "variables", "field": "Options", "name": "C", "change": "changed", "old": 0, "new": 1}])"},
        TDiff_Case{
            "a new key, reported without its text",
            [](TConfig_Values& s) {
                s.Set("TLS_Server_Key",
                      "-----BEGIN PRIVATE KEY-----\nTOPSECRETKEYTEXT\n-----END PRIVATE KEY-----");
            },
            R"([{"section": "secrets", "field": "Key", "name": null, "change": "changed", "old": null, "new": null}])",
            true},
        TDiff_Case{"the server certificate replaced, by fingerprint",
                   [](TConfig_Values& s) { s.Set("TLS_Server_Server_Certificate", Second_Cert()); },
                   server_cert},
        TDiff_Case{"a root certificate that is no certificate has no fingerprint",
                   [](TConfig_Values& s) { s.Set("TLS_Server_Root_Certificate", "not a certificate"); },
                   R"([{"section": "secrets", "field": "Root_Certificate", "name": null, "change": "changed",
                        "old": null, "new": null}])"},
        TDiff_Case{"a known certificate added",
                   [](TConfig_Values& s) { s.Known_Certs.push_back(Known_Cert_Row(Second_Cert())); },
                   cert_added},
        TDiff_Case{"a known certificate added before the others",
                   [](TConfig_Values& s) {
                       s.Known_Certs.insert(s.Known_Certs.begin(), Known_Cert_Row(Second_Cert()));
                   },
                   cert_added},
        // Off, they are no longer in the bank: the device no longer knows them.
        TDiff_Case{"the known certificates switched off",
                   [](TConfig_Values& s) { s.Set("TLS_Server_Enable_Known_Cert", "0"); }, cert_removed}),
    [](const ::testing::TestParamInfo<TDiff_Case>& info) { return Case_Name(info.param.Title); });

TEST(Bank_Diff_Output, Secrets_Never_Show_Their_Text)
{
    TConfig_Values old_config = Base();
    old_config.Set("TLS_Server_Key", "OLDKEYTEXT");
    old_config.Set("TLS_Server_Key_Password", "OLDKEYPASSWORD");
    TConfig_Values new_config = Base();
    new_config.Set("TLS_Server_Key", "NEWKEYTEXT");
    new_config.Set("TLS_Server_Key_Password", "NEWKEYPASSWORD");
    new_config.Set("IEC61850_Server_Password", "NEWSERVERPASSWORD");
    const TBank_Diff diff = Compare_Bank_Pairs(Compile(old_config), Compile(new_config));
    ASSERT_TRUE(diff.Ok());
    ASSERT_EQ(diff.Changes.size(), 3u);
    const QString all = QString::fromUtf8(Changes_To_Json(diff.Changes)) + Changes_To_Text(diff.Changes);
    for (const char* secret : {"KEYTEXT", "KEYPASSWORD", "SERVERPASSWORD", "pw"})
        EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret << " in\n" << all.toStdString();
    EXPECT_EQ(Changes_To_Text(diff.Changes), QStringLiteral("secrets:\n"
                                                            "  Key: changed\n"
                                                            "  Key_Password: changed\n"
                                                            "  Password: changed\n"));
}

TEST(Bank_Diff_Output, Json_Keeps_Its_Key_Order_One_Change_A_Line)
{
    TConfig_Values new_config = Base();
    new_config.Set("Ethernet_TCP_Port", "10002");
    new_config.Variables.push_back(Variable_Row("D"));
    const TBank_Diff diff = Compare_Bank_Pairs(Compile(Base()), Compile(new_config));
    ASSERT_TRUE(diff.Ok());
    const QByteArray json = Changes_To_Json(diff.Changes);
    EXPECT_TRUE(
        json.startsWith("{\"changes\": [\n  {\"section\": \"parameters\", \"field\": \"Ethernet_TCP_Port\", "
                        "\"name\": null, \"change\": \"changed\", \"old\": 10001, \"new\": 10002},\n"))
        << json.toStdString();
    EXPECT_TRUE(json.endsWith("}\n]}\n"));
    EXPECT_EQ(json.count('\n'), 4);
    EXPECT_EQ(Changes_To_Json({}), QByteArray("{\"changes\": []}\n"));
    EXPECT_EQ(Changes_To_Text(diff.Changes), QStringLiteral("parameters:\n"
                                                            "  Ethernet_TCP_Port: 10001 → 10002\n"
                                                            "variables:\n"
                                                            "  D: added\n"));
}

TEST(Bank_Diff_Output, People_Read_Subjects_And_Descriptions)
{
    TConfig_Values new_config = Base();
    new_config.Set("TLS_Server_Server_Certificate", Second_Cert());
    new_config.Variables = {Variable_Row("C"), Variable_Row("A"), Variable_Row("B", {{"Position", "5"}})};
    new_config.Set("NTP_Server_URL", "ntp\t.example");
    const TBank_Diff diff = Compare_Bank_Pairs(Compile(Base()), Compile(new_config));
    ASSERT_TRUE(diff.Ok());
    TChange_Words words;
    words.Changed = QStringLiteral("geändert");
    words.Moved = QStringLiteral("verschoben");
    words.Short_Fingerprints = true;
    QStringList lines;
    for (const TBank_Change& change : diff.Changes)
        lines << Change_Subject(change) + QStringLiteral(" | ") + Change_Description(change, words);
    EXPECT_EQ(lines, (QStringList{
                         // Control characters reach no terminal.
                         QStringLiteral("NTP_Server_Text | \"\" → \"ntp\\t.example\""),
                         QStringLiteral("Server_Certificate | geändert (43:4A:A3:22:68:D7:2A:7E… → "
                                        "22:EE:E3:7E:00:DB:30:5D…)"),
                         QStringLiteral("B: Position | 4 → 5"),
                         QStringLiteral("Variables | verschoben: A, B, C → C, A, B"),
                     }));
}

TEST(Bank_Diff_Errors, A_Damaged_Or_Missing_Bank_Is_An_Error_Naming_It)
{
    const TBank_Pair good = Compile(Base());
    const auto error = [&](const TBank_Pair& damaged) {
        const TBank_Diff diff = Compare_Bank_Pairs(good, damaged);
        EXPECT_TRUE(diff.Changes.empty());
        return diff.Error.toStdString();
    };
    TBank_Pair pair = good;
    pair.Where = QStringLiteral("/x/new");
    pair.Bank1[0x40] = char(pair.Bank1[0x40] + 1); // the poll time, without the checksum
    EXPECT_EQ(error(pair), "/x/new/bank1.bin: damaged: the checksum does not hold");

    pair = good;
    std::swap(pair.Bank1, pair.Bank2);
    EXPECT_EQ(error(pair),
              QStringLiteral("bank1.bin: not a first bank (%1 bytes)").arg(good.Bank2.size()).toStdString());

    pair = good;
    pair.Bank2.chop(2); // the last variable name and its zero
    EXPECT_EQ(error(pair), "bank2.bin: damaged: Variables[2].Name: the address lies outside the file");

    pair = good;
    pair.Bank2 = Read_File_Bytes(Test_Data(QStringLiteral("banks/overlapping_names_bank2.bin")));
    EXPECT_NE(error(pair).find("bank2.bin: damaged: "), std::string::npos) << error(pair);

    pair = good;
    pair.Bank2.clear();
    EXPECT_EQ(error(pair), "bank2.bin: not a second bank (0 bytes)");

    TBank_Pair missing;
    QTemporaryDir dir;
    Write_File_Bytes(dir.path() + QStringLiteral("/bank1.bin"), good.Bank1);
    EXPECT_TRUE(Read_Bank_Pair(dir.path(), missing).contains(QStringLiteral("bank2.bin")));
}

TEST(Certificate_Fingerprint, Is_The_Sha256_Of_The_Der_Bytes)
{
    EXPECT_EQ(Certificate_Fingerprint(Client_Cert()), QString::fromLatin1(Client_Fingerprint));
    // Line ends and text around the block do not matter.
    QString windows = Client_Cert();
    windows.replace(u'\n', QStringLiteral("\r\n"));
    EXPECT_EQ(Certificate_Fingerprint(QStringLiteral("subject=test\r\n") + windows),
              QString::fromLatin1(Client_Fingerprint));
    // The first of a chain.
    EXPECT_EQ(Certificate_Fingerprint(Second_Cert() + Client_Cert()),
              QString::fromLatin1(Second_Fingerprint));

    for (const QString& not_one : {
             QString(),
             QStringLiteral(
                 "-----BEGIN CERTIFICATE-----\nQ2xpZW50IEE=\n-----END CERTIFICATE-----"), // "Client A"
             QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIB*sTCC\n-----END CERTIFICATE-----"),
             Client_Cert().left(200),                                               // no end line
             QString(Client_Cert()).replace(QStringLiteral("kpZfhQE="), QString()), // shorter than it says
         })
        EXPECT_EQ(Certificate_Fingerprint(not_one), std::nullopt) << not_one.toStdString();
}

} // namespace
