// Configuration files from outside that are not well-formed XML, or give nothing: check,
// compile and resave name the file, the reason and the place and change no byte of the
// folder; each form says so when it opens, and only its OK replaces the file.
#include "cli/cli_process.h"
#include "cli/form_on_folder.h"

#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "params/par_gen.h"
#include "tables/iec61850_variables_file.h"
#include "tables/tls_known_cert_file.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// Every entry under root with its kind, permissions and content: any byte written,
// any file made or removed shows.
QStringList Tree_Checksum(const QString& root)
{
    // Each entry becomes one line: relative path, permissions in hex, then a hash or "dir". A file
    // of mode 644 owned by the user running the test gives "ParGen.xml 6644 " and 64 hex digits,
    // as Qt sets both its owner and its user bits. Times are left out on purpose: a resave may
    // rewrite a file with the same bytes and still compare equal.
    QStringList entries;
    // Hidden and System also list dot files, such as a temporary file left behind, and links that
    // point nowhere. Without NoDotAndDotDot the folder and its parent would appear as entries.
    // Links to folders are not followed, so the walk stays under root.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = QDir(root).relativeFilePath(info.filePath()) + u' '
                        + QString::number(int(info.permissions()), 16);
        // The hash covers the whole content, so a change that keeps a file's length shows too.
        if (info.isFile())
            entry += u' '
                     + QString::fromLatin1(QCryptographicHash::hash(Read_File_Bytes(info.filePath()),
                                                                    QCryptographicHash::Sha256)
                                               .toHex());
        else
            entry += QStringLiteral(" dir");
        entries << entry;
    }
    // QDirIterator promises no order, and the callers compare two of these lists element by
    // element.
    entries.sort();
    return entries;
}

// One unusable file. Form decides three things at once: which of the three files SetUp overwrites
// with Content, which window is opened, and which text that window adds. The folder tests have a
// struct of the same name; the unnamed namespace keeps the two types apart.
struct THostile_Case {
    const char* Title;
    TForm Form; // the file's form
    // Raw bytes rather than a QString, since several cases hold bytes that are not UTF-8 and have
    // to reach the disk as they are.
    QByteArray Content;
    const char* Reason; // after "<path>: "
};

// GoogleTest finds this by argument type and prints the title; otherwise it would dump the
// struct's bytes in the test's description.
void PrintTo(const THostile_Case& c, std::ostream* os)
{
    *os << c.Title;
}

// The one mapping from a form to its file name; Path() builds on it for both setup and comparison.
// None gives an empty name, so Path(TForm::None) would be the folder with a trailing slash.
QString File_Name(TForm form)
{
    switch (form) {
    case TForm::Par_Gen:
        return QStringLiteral("ParGen.xml");
    case TForm::Variables:
        return QStringLiteral("IEC61850_Variables.xml");
    case TForm::Known_Cert:
        return QStringLiteral("TLS_Known_Cert.xml");
    case TForm::None:
        break;
    }
    return {};
}

// The text the form adds to the reason: what it shows, and that OK replaces the file.
int Unusable_Text(TForm form)
{
    // The result indexes the application's language strings, so the expected message follows the
    // language the form itself uses. The 0 for None is never looked up here, because each case
    // names a form.
    switch (form) {
    case TForm::Par_Gen:
        return Txt::ParGen_Unusable_File;
    case TForm::Variables:
        return Txt::Vars_Unusable_File;
    case TForm::Known_Cert:
        return Txt::Certs_Unusable_File;
    case TForm::None:
        break;
    }
    return 0;
}

// Used twice: for the valid ParGen.xml of the setup and for the file expected after OK. The 60
// must stay equal to the poll time the form test types in, or the byte comparison there fails.
TPar_Gen Good_Parameters()
{
    TPar_Gen par;
    par.NTP_Poll_Time = QStringLiteral("60");
    return par;
}

// Builds a folder with two valid files and one bad one, anew for each case and each of the two
// tests, so what one test writes is not seen by another.
class Hostile_File : public ::testing::TestWithParam<THostile_Case> {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp, and GoogleTest then skips the test body, so no command
        // is run on a half-made folder.
        ASSERT_TRUE(Dir.isValid());
        // The other two files as the forms write them, so a resave that brings them up to
        // date rewrites the same bytes.
        ASSERT_EQ(Write_ParGen(Path(TForm::Par_Gen), Good_Parameters()), QString());
        // One complete row, so the variables file holds data that a wrong resave could damage. The
        // row starts from the program's own defaults, and only the columns set below differ from
        // them.
        TIEC61850_Variable_Row row = New_IEC61850_Row();
        row[IEC61850_Col::Name] = QStringLiteral("Meter");
        row[IEC61850_Col::Type] = QStringLiteral("Int");
        row[IEC61850_Col::Length] = QStringLiteral("4");
        row[IEC61850_Col::Position] = QStringLiteral("0");
        row[IEC61850_Col::Conversion] = QStringLiteral("None");
        row[IEC61850_Col::Multiplication_Factor] = QStringLiteral("None");
        ASSERT_EQ(Save_IEC61850_Variables(Path(TForm::Variables), {row}), QString());
        ASSERT_EQ(Save_TLS_Known_Cert(Path(TForm::Known_Cert), {{true, QStringLiteral("C"), QString()}}),
                  QString());
        // Has to come last: all three files were just written as valid ones, and this replaces the
        // one under test.
        Write_File_Bytes(Path(GetParam().Form), GetParam().Content);
    }

    QString Path(TForm form) const { return Dir.path() + u'/' + File_Name(form); }
    QString Error() const
    {
        return QDir::toNativeSeparators(Path(GetParam().Form)) + QStringLiteral(": ")
               + QString::fromUtf8(GetParam().Reason);
    }

    // Deletes the folder when the fixture object is destroyed, after each single test.
    QTemporaryDir Dir;
};

TEST_P(Hostile_File, Check_Compile_And_Resave_Name_It_And_Change_Nothing)
{
    // Taken once and compared after each command, so the first comparison that fails points at the
    // command that wrote.
    const QStringList before = Tree_Checksum(Dir.path());

    // check reports its findings on standard output and goes on past the bad file; compile and
    // resave report on standard error.
    const TCli_Result check = Run_Tessara_Cli({QStringLiteral("check"), Dir.path()});
    EXPECT_EQ(check.Code, 1);
    // Split into lines so that contains() asks for a whole line: a message with extra text before
    // or after it does not pass.
    const QStringList lines = check.Out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(Error())) << "expected: " << Error().toStdString() << "\n"
                                         << check.Out.toStdString();
    // With one of its input files unreadable, check has to say that the banks were left out
    // instead of staying silent about them.
    EXPECT_TRUE(lines.contains(QStringLiteral("banks: not compiled, a file above cannot be read")));
    EXPECT_EQ(Tree_Checksum(Dir.path()), before);

    const TCli_Result compile = Run_Tessara_Cli({QStringLiteral("compile"), Dir.path()});
    EXPECT_EQ(compile.Code, 1);
    // Equality, not contains(): the refusal is the only thing compile may write to standard error,
    // with no second message and no notes on the other files.
    EXPECT_EQ(compile.Err, QStringLiteral("tessara-cli compile: ") + Error() + u'\n');
    EXPECT_EQ(Tree_Checksum(Dir.path()), before);

    const TCli_Result resave = Run_Tessara_Cli({QStringLiteral("resave"), Dir.path()});
    EXPECT_EQ(resave.Code, 1);
    // Only contained, as resave handles the files one by one and may have something to say about
    // the valid ones too.
    EXPECT_TRUE(resave.Err.contains(QStringLiteral("tessara-cli resave: ") + Error()
                                    + QStringLiteral("; left unchanged\n")))
        << resave.Err.toStdString();
    EXPECT_EQ(Tree_Checksum(Dir.path()), before);
}

TEST_P(Hostile_File, The_Form_Says_So_At_Opening_And_Only_OK_Replaces_It)
{
    const THostile_Case& c = GetParam();
    // Taken before the form exists, because its constructor already opens and shows the window.
    const QStringList before = Tree_Checksum(Dir.path());
    // Opening and cancelling: told once, nothing written.
    TForm_On_Folder form(c.Form, Dir.path());
    TFake_Messages& messages = form.Messages;
    const std::unique_ptr<QDialog>& window = form.Window;
    // Comparing the whole list checks the number of messages as well: exactly one box, made of the
    // command line's own error, a blank line and the form's text.
    EXPECT_EQ(messages.Shown,
              QStringList{Error() + QStringLiteral("\n\n") + form.App.Lang[Unusable_Text(c.Form)]});
    // A real click on the button rather than a call to reject(), so whatever the form connects to
    // Cancel runs too.
    QTest::mouseClick(form.Button("Btn_Cancel"), Qt::LeftButton);
    EXPECT_EQ(Tree_Checksum(Dir.path()), before);

    // OK replaces the file with what the form shows: the values of a missing file.
    messages.Shown.clear();
    // The same window again, not a new one. The list was emptied just before, so the single
    // message expected next belongs to this showing and proves the file is still seen as unusable
    // after the cancel.
    form.Show();
    ASSERT_EQ(messages.Shown.size(), 1);
    // This lies in the tested folder, which is fine only because the last Tree_Checksum comparison
    // is already done.
    const QString expected_copy = Dir.path() + QStringLiteral("/expected.xml");
    switch (c.Form) {
    case TForm::Par_Gen:
        // A new configuration's values need a poll time before OK takes them.
        window->findChild<QLineEdit*>(QStringLiteral("E_NTP_Poll_Time"))->setText(QStringLiteral("60"));
        // The expected bytes come from the program's own writer, so a change of the file format
        // needs no change here.
        ASSERT_EQ(Write_ParGen(expected_copy, Good_Parameters()), QString());
        break;
    case TForm::Variables:
        // No rows: nothing of the unusable file is carried over into the table, not even rows that
        // stood before the error.
        ASSERT_EQ(Save_IEC61850_Variables(expected_copy, {}), QString());
        break;
    case TForm::Known_Cert:
        ASSERT_EQ(Save_TLS_Known_Cert(expected_copy, {}), QString());
        break;
    case TForm::None:
        // FAIL() leaves the test at once, so OK is not clicked with nothing to compare against.
        FAIL() << "every case opens a form";
    }
    QTest::mouseClick(form.Button("Btn_OK"), Qt::LeftButton);
    // If OK was refused, the messages shown give the reason in the failure text.
    EXPECT_EQ(window->result(), QDialog::Accepted) << messages.Shown.join(u'/').toStdString();
    EXPECT_EQ(Read_File_Bytes(Path(c.Form)), Read_File_Bytes(expected_copy));
    // Guards the comparison above: it would prove nothing if a case's content happened to equal
    // what OK writes.
    EXPECT_NE(Read_File_Bytes(Path(c.Form)), c.Content);
}

// 42 bytes long, which the expected columns depend on. With "<NTP_Server_URL>" (16) after it, the
// text starts at column 59, so the FC byte after "S" is at column 60. Changing this string moves
// the columns of the cases that begin with it.
const QByteArray Par_Gen_Start = "<Par_Gen><NTP_Poll_Time>60</NTP_Poll_Time>";

// Lines and columns count from 1. A literal is split after \xFC because a hex escape takes every
// hex digit that follows, and the "d" would become part of it. In duplicated_attribute the root
// tag takes 20 columns and `<row Name="A" ` 14 more, so the second Name is at 35. Titles become
// test names: letters, digits and underscores only, and no two alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hostile_File,
    ::testing::Values(
        // A text editor's Latin-1 "Süd": today read as U+FFFD.
        THostile_Case{"latin1_bytes", TForm::Par_Gen,
                      Par_Gen_Start
                          + "<NTP_Server_URL>S\xFC"
                            "d</NTP_Server_URL></Par_Gen>",
                      "byte FC is not UTF-8 text (line 1, column 60)"},
        THostile_Case{"latin1_in_an_attribute", TForm::Variables,
                      "<IEC61850_Variables>\n<row Name=\"S\xFC"
                      "d\"/></IEC61850_Variables>",
                      "byte FC is not UTF-8 text (line 2, column 13)"},
        THostile_Case{"second_root", TForm::Variables, "<IEC61850_Variables/><IEC61850_Variables/>",
                      "junk after document element (line 1, column 22)"},
        THostile_Case{"text_after_the_root", TForm::Known_Cert, "<TLS_Server_Known_Cert/>\ntext",
                      "junk after document element (line 2, column 1)"},
        // expat places it at the start tag that holds it.
        THostile_Case{
            "undefined_entity", TForm::Known_Cert,
            "<TLS_Server_Known_Cert><row Enable=\"Y\" Certificate=\"&nbsp;\"/></TLS_Server_Known_Cert>",
            "undefined entity (line 1, column 24)"},
        THostile_Case{"duplicated_attribute", TForm::Variables,
                      "<IEC61850_Variables><row Name=\"A\" Name=\"B\"/></IEC61850_Variables>",
                      "duplicate attribute (line 1, column 35)"},
        // Today cuts the password short.
        THostile_Case{"reference_to_character_0", TForm::Par_Gen,
                      Par_Gen_Start
                          + "<IEC61850_Server_Password>ab&#0;cd</IEC61850_Server_Password></Par_Gen>",
                      "reference to invalid character number (line 1, column 71)"},
        THostile_Case{"reference_to_character_1", TForm::Variables,
                      "<IEC61850_Variables><row Name=\"&#1;\"/></IEC61850_Variables>",
                      "reference to invalid character number (line 1, column 32)"},
        THostile_Case{"raw_control_character", TForm::Known_Cert,
                      "<TLS_Server_Known_Cert><row Certificate=\"a\x01\"/></TLS_Server_Known_Cert>",
                      "character U+0001 is not allowed in XML (line 1, column 43)"},
        THostile_Case{"raw_u_fffe", TForm::Par_Gen,
                      Par_Gen_Start + "<NTP_Server_URL>\xEF\xBF\xBE</NTP_Server_URL></Par_Gen>",
                      "character U+FFFE is not allowed in XML (line 1, column 59)"},
        // No DTD is ever read, not even an internal subset's entity.
        THostile_Case{"doctype", TForm::Par_Gen,
                      "<!DOCTYPE Par_Gen [<!ENTITY poll \"60\">]>" + Par_Gen_Start + "</Par_Gen>",
                      "a document type declaration is not accepted (line 1, column 1)"},
        THostile_Case{"doctype_with_an_external_subset", TForm::Known_Cert,
                      "\n<!DOCTYPE TLS_Server_Known_Cert SYSTEM \"http://127.0.0.1:9/x.dtd\">"
                      "<TLS_Server_Known_Cert/>",
                      "a document type declaration is not accepted (line 2, column 1)"},
        THostile_Case{"declaration_first", TForm::Par_Gen,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Par_Gen_Start + "</Par_Gen>",
                      "starts with an XML declaration: no usable root"},
        THostile_Case{
            "comment_first", TForm::Known_Cert,
            "<!--from a colleague--><TLS_Server_Known_Cert><row Certificate=\"C\"/></TLS_Server_Known_Cert>",
            "starts with a comment: no usable root"},
        THostile_Case{"empty_file", TForm::Variables, "", "no element found (line 1, column 1)"}),
    [](const auto& info) { return std::string(info.param.Title); });

// What stays accepted: UTF-8 with or without a byte-order mark, UTF-16 with one in
// either byte order, line breaks of any system, comments after the root.
TEST(Accepted_File, Encodings_And_Line_Breaks_Read_The_Same)
{
    // The u with diaeresis shows a wrong decoding at once: it is one byte in Latin-1, two in UTF-8
    // and one 16-bit unit in UTF-16.
    const QString xml =
        QStringLiteral("<Par_Gen>\r\n<NTP_Server_URL>S\u00FCd</NTP_Server_URL>\r\n"
                       "<NTP_Poll_Time>60</NTP_Poll_Time></Par_Gen>\r\n<!--SW_VERSION = 1.004-->\r\n");
    // The byte-order marks: FF FE announces the low byte first, FE FF the high byte first.
    QByteArray utf16_le("\xFF\xFE", 2);
    QByteArray utf16_be("\xFE\xFF", 2);
    // Splits each 16-bit unit by hand, independent of the byte order of the machine. U+00FC
    // becomes FC 00 in the first array and 00 FC in the second; "<" becomes 3C 00 and 00 3C.
    for (const QChar c : xml) {
        const char16_t u = c.unicode();
        utf16_le += char(u & 0xFF);
        utf16_le += char(u >> 8);
        utf16_be += char(u >> 8);
        utf16_be += char(u & 0xFF);
    }
    const std::pair<const char*, QByteArray> files[] = {
        {"utf8", xml.toUtf8()},
        {"utf8_with_mark", "\xEF\xBB\xBF" + xml.toUtf8()},
        {"utf16_le_with_mark", utf16_le},
        {"utf16_be_with_mark", utf16_be},
    };
    for (const auto& [title, bytes] : files) {
        // A new folder for each encoding, holding ParGen.xml alone; check accepts the absence of
        // the other two files with exit status 0.
        QTemporaryDir dir;
        Write_File_Bytes(dir.path() + QStringLiteral("/ParGen.xml"), bytes);
        // Read twice, by the function in this process and by the command in its own, so both are
        // held to the same result.
        const TPar_Gen_Read read = Read_ParGen(dir.path() + QStringLiteral("/ParGen.xml"));
        EXPECT_EQ(read.Error, QString()) << title;
        EXPECT_EQ(read.Values.NTP_Server_URL, QStringLiteral("S\u00FCd")) << title;
        const TCli_Result check = Run_Tessara_Cli({QStringLiteral("check"), dir.path()});
        EXPECT_EQ(check.Code, 0) << title << check.Out.toStdString();
    }
}

} // namespace
