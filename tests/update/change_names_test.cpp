#include "update/change_names.h"

#include "compiler/bank_diff.h"
#include "lang/lang_strings.h"
#include "support/test_support.h"

#include <QJsonValue>
#include <gtest/gtest.h>

namespace {

TBank_Change Change(TChange_Section section, const char* field, std::optional<QString> name = std::nullopt,
                    TChange_Kind kind = TChange_Kind::Changed)
{
    TBank_Change c;
    c.Section = section;
    c.Field = QString::fromLatin1(field);
    c.Name = std::move(name);
    c.Change = kind;
    return c;
}

TLang_Strings Texts(const char* language)
{
    TLang_Strings texts;
    if (language)
        texts.Apply_Language_File(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/")
                                  + QString::fromLatin1(language) + QStringLiteral(".lng"));
    return texts;
}

using S = TChange_Section;

// The subject of each kind of change in the words of the forms, English and Deutsch; a
// label two fields share gets its panel, a field no form shows keeps its name.
TEST(Change_Names, Fields_Are_Named_By_The_Forms_Labels)
{
    const struct {
        const char* Language;
        TBank_Change Change;
        const char* Shown;
    } cases[] = {
        {nullptr, Change(S::Parameters, "Ethernet_TCP_Port"), "TCP Port"},
        {nullptr, Change(S::Parameters, "IEC61850_Server_IP"), "IP Address (IEC61850 Server)"},
        {nullptr, Change(S::Parameters, "Ethernet_IP"), "IP Address (Ethernet)"},
        {nullptr, Change(S::Parameters, "Ethernet_GAT"), "Gateway (Ethernet)"},
        {nullptr, Change(S::Parameters, "NTP_Poll_Time"), "Poll Time (seconds)"},
        {nullptr, Change(S::Parameters, "Eth_Conn_Device_Name"), "Device Name (Hostname)"},
        {nullptr, Change(S::Parameters, "Parameter_Version"), "Parameter_Version"},
        {nullptr, Change(S::Header, "port"), "Port"},
        {nullptr, Change(S::Header, "NTP_Server_Text"), "Server URL"},
        {nullptr, Change(S::Secrets, "Password"), "Password"},
        {nullptr, Change(S::Secrets, "Root_Certificate"), "Root Certificate"},
        {nullptr, Change(S::Variables, "Multiplication_Factor", QStringLiteral("Current")),
         "Current: Molt. Factor"},
        {nullptr, Change(S::Variables, "Options", QStringLiteral("Current")), "Current: Swap, Swap Word"},
        {nullptr, Change(S::Variables, "Variables", QStringLiteral("Temp"), TChange_Kind::Added), "Temp"},
        {nullptr, Change(S::Variables, "Variables", std::nullopt, TChange_Kind::Moved), "Variables"},
        {nullptr, Change(S::Known_Certificates, "Certificate", std::nullopt, TChange_Kind::Added),
         "Certificate"},
        {"Deutsch", Change(S::Parameters, "IEC61850_Server_IP"), "IP-Adresse (IEC61850-Server)"},
        {"Deutsch", Change(S::Variables, "Multiplication_Factor", QStringLiteral("Current")),
         "Current: Mult.-Faktor"},
        // A field of the header is not one of the parameter block of the same name.
        {nullptr, Change(S::Parameters, "port"), "port"},
    };
    for (const auto& c : cases) {
        const TLang_Strings texts = Texts(c.Language);
        EXPECT_EQ(Change_Subject_Shown(c.Change, texts).toStdString(), c.Shown)
            << (c.Language ? c.Language : "English") << " " << c.Change.Field.toStdString();
    }
}

// Numbers take the user's separator; addresses and names keep their dots; a point
// separator changes nothing.
TEST(Change_Names, Numbers_Take_The_Users_Decimal_Separator)
{
    TBank_Change factor = Change(S::Variables, "Multiplication_Factor", QStringLiteral("Current"));
    factor.Old = 1.0;
    factor.New = 0.5;
    factor.Old_Shown = QStringLiteral("1");
    factor.New_Shown = QStringLiteral("0.5");
    TBank_Change address = Change(S::Parameters, "Ethernet_IP");
    address.Old = QStringLiteral("10.0.0.1");
    address.New = QStringLiteral("10.0.0.2");
    address.Old_Shown = QStringLiteral("10.0.0.1");
    address.New_Shown = QStringLiteral("10.0.0.2");

    const TChange_Words words;
    EXPECT_EQ(Change_Description(Change_In_User_Numbers(factor, u','), words), QStringLiteral("1 → 0,5"));
    EXPECT_EQ(Change_Description(Change_In_User_Numbers(factor, u'.'), words), QStringLiteral("1 → 0.5"));
    EXPECT_EQ(Change_Description(Change_In_User_Numbers(address, u','), words),
              QStringLiteral("10.0.0.1 → 10.0.0.2"));
    // The values themselves, which the JSON carries, stay numbers.
    const TBank_Change shown = Change_In_User_Numbers(factor, u',');
    EXPECT_EQ(shown.New, QJsonValue(0.5));
    EXPECT_EQ(shown.Section, factor.Section);
    EXPECT_EQ(shown.Field, factor.Field);
}

// Over a real comparison of every section each change gets a subject, and each field of
// the parameter block, the header and the secrets is one Step 2 shows.
TEST(Change_Names, Every_Field_Of_Step_2_In_A_Whole_Comparison_Has_Its_Label)
{
    const auto pair = [](const char* name) {
        const QString base = Test_Data(QStringLiteral("banks/")) + QLatin1String(name);
        return TBank_Pair{Read_File_Bytes(base + QStringLiteral("_bank1.bin")),
                          Read_File_Bytes(base + QStringLiteral("_bank2.bin")),
                          {}};
    };
    const TBank_Diff diff = Compare_Bank_Pairs(pair("fallbacks"), pair("full"));
    ASSERT_TRUE(diff.Ok()) << diff.Error.toStdString();
    ASSERT_FALSE(diff.Changes.empty());
    const TLang_Strings texts = Texts("Deutsch");
    for (const TBank_Change& change : diff.Changes) {
        EXPECT_FALSE(Change_Subject_Shown(change, texts).isEmpty()) << change.Field.toStdString();
        const bool step_2 =
            change.Section == S::Parameters || change.Section == S::Header || change.Section == S::Secrets;
        if (step_2 && change.Field != QLatin1String("Parameter_Version")) {
            EXPECT_FALSE(Change_Field_Label(change, texts).isEmpty()) << change.Field.toStdString();
        }
    }
}

} // namespace
