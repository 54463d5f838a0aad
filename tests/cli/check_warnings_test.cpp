// The review behind check's warnings, as the update dialog lists it: the same lines as
// check prints, in its order, for the configurations a user meets.
#include "cli/cli_process.h"

#include "common/terminal_text.h"
#include "lang/lang_strings.h"
#include "review/config_review.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What check prints that the review must list: every line but the files' "ok", the
// absent tables, the defaults refused for want of ParGen.xml, and the banks.
QStringList Check_Lines_Of_The_Review(const QString& dir)
{
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("check"), dir});
    QStringList lines;
    for (const QString& line : run.Out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(QStringLiteral(": ok")) || line.contains(QStringLiteral(": not present"))
            || line.startsWith(QStringLiteral("banks: ")))
            continue;
        lines << line;
    }
    return lines;
}

QStringList Review_Lines(const QString& dir)
{
    const TLang_Strings english;
    QStringList lines;
    for (const TConfig_Warning& w : Review_Warnings(dir, english, QDateTime::currentDateTimeUtc()).Entries)
        lines << Terminal_Text(w.Line);
    return lines;
}

void Replace_In(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QByteArray bytes = Read_File_Bytes(path);
    ASSERT_TRUE(bytes.contains(from)) << from.toStdString();
    Write_File_Bytes(path, bytes.replace(from, to));
}

const QByteArray Row = "Type=\"Int\" Length=\"2\" ReadOnly=\"N\" StartBit=\"\" Conversion=\"None\" "
                       "MultiplicationFactor=\"None\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"\"";

struct TReview_Case {
    const char* Title;
    std::function<void(const QString& dir)> Prepare; // on a copy of compiler/full
    QStringList Must_Contain;                        // starts of lines the review lists
};

void PrintTo(const TReview_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Review_Warnings_As_Check : public ::testing::TestWithParam<TReview_Case> {};

TEST_P(Review_Warnings_As_Check, Lists_What_Check_Prints_In_Its_Order)
{
    const TReview_Case& c = GetParam();
    QTemporaryDir dir;
    Copy_Fixture_Files(QStringLiteral("compiler/full"), dir.path());
    if (c.Prepare)
        c.Prepare(dir.path());
    const QStringList review = Review_Lines(dir.path());
    EXPECT_EQ(review, Check_Lines_Of_The_Review(dir.path()));
    for (const QString& start : c.Must_Contain) {
        EXPECT_TRUE(
            std::any_of(review.begin(), review.end(), [&](const QString& l) { return l.startsWith(start); }))
            << start.toStdString() << "\n"
            << review.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Review_Warnings_As_Check,
    ::testing::Values(
        // Placeholders in the TLS fields and a row past the data array's end.
        TReview_Case{"full_fixture",
                     nullptr,
                     {"warning: row 4 runs past the end of the data array",
                      "ParGen.xml: warning: not_pem: key: ",
                      "TLS_Known_Cert.xml: warning: missing: known_certificate: "}},
        TReview_Case{"overlaps_names_and_enable",
                     [](const QString& dir) {
                         Replace_In(dir + "/ParGen.xml", "<TLS_Server_Enable>1</TLS_Server_Enable>",
                                    "<TLS_Server_Enable>0</TLS_Server_Enable>");
                         Write_File_Bytes(dir + "/IEC61850_Variables.xml",
                                          "<IEC61850_Variables>"
                                          "<row Enable=\"Y\" Name=\"A\" Position=\"0\" "
                                              + Row + "/><row Enable=\"Y\" Name=\"A\" Position=\"1\" " + Row
                                              + "/><row Enable=\"y\" Name=\"C\" Position=\"8\" " + Row
                                              + "/><row Name=\"D\" Position=\"10\" " + Row
                                              + "/></IEC61850_Variables>");
                     },
                     {"warning: row 3: Enable is \"y\"", "warning: row 4 has no Enable",
                      "warning: rows 1 and 2 overlap", "warning: rows 1 and 2 have the same name"}},
        // TLS off: no TLS finding at all.
        TReview_Case{"tls_off",
                     [](const QString& dir) {
                         Replace_In(dir + "/ParGen.xml", "<TLS_Server_Enable>1</TLS_Server_Enable>",
                                    "<TLS_Server_Enable>0</TLS_Server_Enable>");
                     },
                     {"warning: row 4 runs past"}},
        // A value the form refuses is sent all the same: listed.
        TReview_Case{"refused_value",
                     [](const QString& dir) {
                         Replace_In(dir + "/ParGen.xml", "<NTP_Poll_Time>3600", "<NTP_Poll_Time>99999999999");
                     },
                     {"ParGen.xml: Error NTP!! Poll Time"}},
        // What cannot be read is named, and no TLS finding is guessed from it.
        TReview_Case{
            "unreadable_table",
            [](const QString& dir) { Write_File_Bytes(dir + "/TLS_Known_Cert.xml", "<TLS_Server_"); },
            {}}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST(Review_Warnings, An_Empty_Configuration_Has_None_And_The_Entries_Carry_Their_File)
{
    QTemporaryDir empty;
    EXPECT_TRUE(Review_Warnings(empty.path(), TLang_Strings(), QDateTime::currentDateTimeUtc()).Empty());

    QTemporaryDir dir;
    Copy_Fixture_Files(QStringLiteral("compiler/full"), dir.path());
    Write_File_Bytes(dir.filePath(QStringLiteral("TLS_Known_Cert.xml")), "<TLS_Server_");
    const TConfig_Warnings review =
        Review_Warnings(dir.path(), TLang_Strings(), QDateTime::currentDateTimeUtc());
    ASSERT_FALSE(review.Empty());
    bool unreadable = false;
    for (const TConfig_Warning& w : review.Entries) {
        EXPECT_TRUE(w.Line.contains(w.Text)) << w.Line.toStdString();
        EXPECT_FALSE(w.File.isEmpty());
        EXPECT_FALSE(w.Line.contains(QStringLiteral(": warning: ")) && w.Refused);
        unreadable = unreadable || (w.File == QStringLiteral("TLS_Known_Cert.xml") && w.Refused);
    }
    EXPECT_TRUE(unreadable);
}

} // namespace
