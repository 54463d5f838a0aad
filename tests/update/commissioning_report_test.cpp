// The commissioning report's document, before it is drawn: what each part says for
// configurations at the edges (empty, not compiling, a damaged kept pair), and that no
// secret reaches it.

#include "compiler/bank_compiler.h"
#include "compiler/bank_files.h"
#include "lang/lang_strings.h"
#include "params/par_gen.h"
#include "support/test_support.h"
#include "tables/iec61850_variables_file.h"
#include "update/commissioning_report.h"
#include "update/update_record.h"
#include "update/sent_banks.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every text of the document, one string each.
QStringList All_Texts(const TCommissioning_Report& report)
{
    QStringList texts{report.Title, report.Footer};
    const auto fields = [&texts](const std::vector<std::pair<QString, QString>>& pairs) {
        for (const auto& [label, value] : pairs)
            texts << label << value;
    };
    fields(report.Header);
    for (const TReport_Block& block : report.Blocks) {
        texts << block.Text << block.Lines << block.Table.Header;
        fields(block.Fields);
        for (const QStringList& row : block.Table.Rows)
            texts << row;
    }
    return texts;
}

// The value of the first field with this label after the heading (or subheading) given.
QString Field_After(const TCommissioning_Report& report, const QString& heading, const QString& label)
{
    bool inside = false;
    for (const TReport_Block& block : report.Blocks) {
        if (block.Kind == TReport_Block::TKind::Heading || block.Kind == TReport_Block::TKind::Subheading)
            inside = block.Text.endsWith(heading);
        if (!inside || block.Kind != TReport_Block::TKind::Fields)
            continue;
        for (const auto& [l, value] : block.Fields)
            if (l == label)
                return value;
    }
    return QStringLiteral("<none>");
}

// The rows of the bank table (the table after the "Bank Files" heading).
std::vector<QStringList> Bank_Rows(const TCommissioning_Report& report)
{
    bool inside = false;
    for (const TReport_Block& block : report.Blocks) {
        if (block.Kind == TReport_Block::TKind::Heading)
            inside = block.Text == QStringLiteral("Bank Files");
        if (inside && block.Kind == TReport_Block::TKind::Table)
            return block.Table.Rows;
    }
    return {};
}

class Commissioning_Report : public ::testing::Test {
public: // the cases of a table spoil the folder through it
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Config = Dir.filePath(QStringLiteral("Line 4"));
        ASSERT_TRUE(QDir().mkpath(Config));
    }
    TReport_Build Build()
    {
        TReport_Input input;
        input.Config_Dir = Config;
        input.Decimal_Separator = u'.';
        input.At = QDateTime(QDate(2027, 1, 2), QTime(9, 30), Qt::UTC);
        return Build_Commissioning_Report(input, Lang);
    }
    void Keep_Compiled_Pair()
    {
        const TCompiled_Banks banks = Compile_Configuration(
            {Config + QStringLiteral("/ParGen.xml"), Config + QStringLiteral("/IEC61850_Variables.xml"),
             Config + QStringLiteral("/TLS_Known_Cert.xml")},
            u'.');
        ASSERT_TRUE(banks.Ok()) << banks.Error.toStdString();
        ASSERT_EQ(Keep_Last_Sent_Pair(Config, {banks.Bank1, banks.Bank2, QString()}), QString());
    }

    QTemporaryDir Dir;
    QString Config;
    TLang_Strings Lang;
};

} // namespace

TEST_F(Commissioning_Report, An_Empty_Folder_Gets_Defaults_And_Says_It_Was_Never_Sent)
{
    const TReport_Build build = Build();
    ASSERT_TRUE(build.Ok()) << build.Error.toStdString();
    const TCommissioning_Report& r = build.Report;
    EXPECT_EQ(r.Title, QStringLiteral("Commissioning Report"));
    EXPECT_EQ(r.Footer, QStringLiteral("CF52018 · Line 4"));
    EXPECT_EQ(r.Header[4].second, QStringLiteral("2027-01-02 09:30:00 UTC"));
    EXPECT_EQ(Field_After(r, QStringLiteral("IEC61850 Server"), QStringLiteral("Password")),
              QStringLiteral("not set"));
    EXPECT_EQ(Field_After(r, QStringLiteral("Server"), QStringLiteral("Key")), QStringLiteral("not set"));
    const std::vector<QStringList> banks = Bank_Rows(r);
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(banks[0][1], QStringLiteral("bank1.bin\nbank2.bin"));
    EXPECT_TRUE(banks[0][2].startsWith(QStringLiteral("2048\n")));
    EXPECT_EQ(banks[1][3], QStringLiteral("First update of this configuration"));
    const QStringList texts = All_Texts(r);
    EXPECT_TRUE(texts.contains(QStringLiteral("No update has been recorded")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Empty")));
}

TEST_F(Commissioning_Report, Secrets_Are_Only_Set)
{
    TPar_Gen par;
    par.IEC61850_Server_Password = QStringLiteral("pw-Server-991");
    par.TLS_Server_Key =
        QStringLiteral("-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIKeyTextThatIsNoKey\n"
                       "-----END PRIVATE KEY-----\n");
    par.TLS_Server_Key_Password = QStringLiteral("pw-Key-118");
    ASSERT_EQ(Write_ParGen(Config + QStringLiteral("/ParGen.xml"), par), QString());
    const TReport_Build build = Build();
    ASSERT_TRUE(build.Ok()) << build.Error.toStdString();
    for (const char* label : {"Password", "Key", "Key Password"})
        EXPECT_EQ(Field_After(build.Report, QStringLiteral("Server"), QLatin1String(label)),
                  QStringLiteral("set"))
            << label;
    for (const QString& text : All_Texts(build.Report)) {
        for (const char* secret : {"pw-Server-991", "pw-Key-118", "KeyTextThatIsNoKey", "PRIVATE KEY"})
            EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
    }
}

TEST_F(Commissioning_Report, A_Pair_That_Cannot_Be_Had_Is_Said_In_Its_Row)
{
    struct TCase {
        const char* What;
        std::function<void(Commissioning_Report&)> Spoil;
        int Row;              // of the bank table
        const char* Contains; // in that row
    };
    const TCase cases[] = {
        {"a name the device would see end early",
         [](Commissioning_Report& t) {
             TIEC61850_Variable_Row row = New_IEC61850_Row();
             row[IEC61850_Col::Name] = QStringLiteral("A\u0100B");
             row[IEC61850_Col::Type] = QStringLiteral("Int");
             row[IEC61850_Col::Length] = QStringLiteral("2");
             row[IEC61850_Col::Position] = QStringLiteral("0");
             ASSERT_EQ(Save_IEC61850_Variables(t.Config + QStringLiteral("/IEC61850_Variables.xml"), {row}),
                       QString());
         },
         0, "U+0100"},
        {"a damaged kept bank",
         [](Commissioning_Report& t) {
             t.Keep_Compiled_Pair();
             Write_File_Bytes(Last_Sent_Dir(t.Config) + QStringLiteral("/bank1.bin"), "not a bank");
         },
         // The kept file as it is; the comparison says it fails.
         1, "|10\n"},
        {"a FIFO in the kept pair",
         [](Commissioning_Report& t) {
             t.Keep_Compiled_Pair();
             QFile::remove(Last_Sent_Dir(t.Config) + QStringLiteral("/bank2.bin"));
             Make_Fifo(Last_Sent_Dir(t.Config) + QStringLiteral("/bank2.bin"));
         },
         1, "FIFO"},
    };
    for (const TCase& c : cases) {
        QDir(Config).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Config));
        c.Spoil(*this);
        const TReport_Build build = Build();
        ASSERT_TRUE(build.Ok()) << c.What << ": " << build.Error.toStdString();
        const std::vector<QStringList> rows = Bank_Rows(build.Report);
        ASSERT_GT(rows.size(), std::size_t(c.Row)) << c.What;
        EXPECT_TRUE(rows[std::size_t(c.Row)].join(u'|').contains(QLatin1String(c.Contains)))
            << c.What << ": " << rows[std::size_t(c.Row)].join(u'|').toStdString();
        EXPECT_TRUE(All_Texts(build.Report)
                        .contains(QStringLiteral("The banks of the last update cannot be compared")))
            << c.What;
    }
}

TEST_F(Commissioning_Report, The_Same_Pair_Has_No_Changes)
{
    Keep_Compiled_Pair();
    const TReport_Build build = Build();
    ASSERT_TRUE(build.Ok());
    const std::vector<QStringList> rows = Bank_Rows(build.Report);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][3], rows[1][3]);
    const QString kept = Last_Sent_Dir(Config);
    EXPECT_EQ(rows[1][3], Sha256_Hex(Read_File_Bytes(kept + QStringLiteral("/bank1.bin"))) + u'\n'
                              + Sha256_Hex(Read_File_Bytes(kept + QStringLiteral("/bank2.bin"))));
    EXPECT_TRUE(All_Texts(build.Report).contains(QStringLiteral("No changes since the last update")));
}

TEST_F(Commissioning_Report, A_File_That_Cannot_Be_Read_Stops_It)
{
    Write_File_Bytes(Config + QStringLiteral("/TLS_Known_Cert.xml"), "<TLS_Server_Known_Cert><row");
    const TReport_Build build = Build();
    EXPECT_FALSE(build.Ok());
    EXPECT_TRUE(build.Error.contains(QStringLiteral("TLS_Known_Cert.xml"))) << build.Error.toStdString();
}
