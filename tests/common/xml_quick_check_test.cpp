/*
 * Runs Xml_Quick_Accept over documents held in tables and on disk, and sets its answer beside that
 * of Conforming_Xml, the expat check. The two may differ in one direction only: the quick check
 * may turn down a well-formed document, but it may not accept one that expat refuses. So the
 * refusal and acceptance tables ask both checks about each document, while the table of documents
 * left to expat goes on to Load_Xml_Buffer to show that they still load. The last two tests look
 * at rows inside a longer table and at complete files, including a large generated configuration.
 */
#include "common/xml_quick_check.h"

#include "../../bench/configurations.h"
#include "common/xml_file.h"
#include "support/test_support.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The size travels with the pointer, so a zero byte inside the data is examined like any other
// byte instead of ending the document early. The raw_zero_byte and UTF-16 cases depend on that.
bool Quick(const QByteArray& data)
{
    return Xml_Quick_Accept(data.constData(), std::size_t(data.size()));
}

// Xml is a QByteArray because some cases contain zero bytes. A plain literal is converted only up
// to its first zero, so such a case has to use the constructor that takes a length.
struct TCase {
    const char* Title;
    QByteArray Xml;
};

// Documents expat refuses: the quick check must never take one, or the loader would
// skip the check that names the fault.
TEST(Xml_Quick_Check, Takes_Nothing_Expat_Refuses)
{
    // Some literals are split after \xFC because a hexadecimal escape takes in every hex digit
    // that follows: written in one piece, the "d" of the name would become part of the escape. The
    // length 8 of raw_zero_byte is three bytes for the start tag, the zero, and four for the end
    // tag; a wrong count would cut the end tag and make the case fail for another reason.
    const TCase cases[] = {
        {"latin1_bytes", "<Par_Gen><NTP_Server_URL>S\xFC"
                         "d</NTP_Server_URL></Par_Gen>"},
        {"latin1_in_an_attribute", "<IEC61850_Variables>\n<row Name=\"S\xFC"
                                   "d\"/></IEC61850_Variables>"},
        {"latin1_in_a_comment", "<R><!-- \xFC --></R>"},
        {"second_root", "<IEC61850_Variables/><IEC61850_Variables/>"},
        {"text_after_the_root", "<TLS_Server_Known_Cert/>\ntext"},
        {"text_before_the_root", "x<R/>"},
        {"undefined_entity", "<R><row Certificate=\"&nbsp;\"/></R>"},
        {"undefined_entity_in_text", "<R>&nbsp;</R>"},
        {"reference_without_semicolon", "<R>&amp</R>"},
        {"bare_ampersand", "<R>a & b</R>"},
        {"duplicated_attribute", "<IEC61850_Variables><row Name=\"A\" Name=\"B\"/></IEC61850_Variables>"},
        {"duplicated_attribute_among_many", "<R><row a=\"1\" bb=\"2\" ccc=\"3\" Mnemonic=\"4\" e=\"5\" "
                                            "Mnemonic='6'/></R>"},
        // A row that repeats a name of the row before it, or its own.
        {"duplicated_after_the_names_of_the_row_before",
         "<R><row a=\"1\" b=\"2\" c=\"3\"/><row a=\"1\" b=\"2\" a=\"3\"/></R>"},
        {"duplicated_beyond_the_names_of_the_row_before", "<R><row a=\"1\"/><row a=\"1\" a=\"2\"/></R>"},
        {"duplicated_in_a_child_after_its_parent", "<R a=\"1\" b=\"2\"><k a=\"1\" b=\"2\" b=\"3\"/></R>"},
        {"reference_to_character_0", "<R>ab&#0;cd</R>"},
        {"reference_to_character_1", "<R><row Name=\"&#1;\"/></R>"},
        {"reference_to_a_surrogate", "<R>&#xD800;</R>"},
        {"reference_to_u_fffe", "<R>&#xFFFE;</R>"},
        {"reference_beyond_u10ffff", "<R>&#x110000;</R>"},
        {"reference_with_capital_x", "<R>&#X41;</R>"},
        {"reference_without_digits", "<R>&#;</R>"},
        {"raw_control_character", "<R><row Certificate=\"a\x01\"/></R>"},
        {"raw_zero_byte", QByteArray("<R>\0</R>", 8)},
        {"raw_u_fffe", "<R>\xEF\xBF\xBE</R>"},
        {"raw_u_ffff", "<R>\xEF\xBF\xBF</R>"},
        {"overlong_form", "<R>\xC0\x80</R>"},
        {"overlong_three_bytes", "<R>\xE0\x9F\xBF</R>"},
        {"overlong_four_bytes", "<R>\xF0\x8F\xBF\xBF</R>"},
        {"encoded_surrogate", "<R>\xED\xA0\x80</R>"},
        {"beyond_u10ffff", "<R>\xF4\x90\x80\x80</R>"},
        {"lone_continuation_byte", "<R>\x80</R>"},
        {"cut_sequence", "<R>\xE2\x82</R>"},
        {"cut_sequence_at_the_end", "<R/>\xE2\x82"},
        {"doctype", "<!DOCTYPE Par_Gen [<!ENTITY poll \"60\">]><Par_Gen>&poll;</Par_Gen>"},
        {"doctype_with_an_external_subset", "\n<!DOCTYPE R SYSTEM \"http://127.0.0.1:9/x.dtd\"><R/>"},
        {"mismatched_tag", "<R>\n  <a>1</b>\n</R>"},
        {"end_tag_longer_than_the_start", "<R><ab></abc></R>"},
        {"unclosed_element", "<R><a></a>"},
        {"unclosed_tag", "<R><row"},
        {"end_tag_without_start", "</R>"},
        {"name_starting_with_a_digit", "<R><1a/></R>"},
        {"name_starting_with_a_hyphen", "<R -a=\"1\"/>"},
        {"space_after_the_angle", "< R/>"},
        {"attributes_without_space", "<R a=\"1\"b=\"2\"/>"},
        {"unquoted_attribute", "<R a=1/>"},
        {"less_than_in_an_attribute", "<R a=\"<\"/>"},
        {"unclosed_attribute", "<R a=\"1/>"},
        {"cdata_end_in_text", "<R>a]]>b</R>"},
        {"cdata_outside_the_root", "<![CDATA[x]]><R/>"},
        {"unclosed_cdata", "<R><![CDATA[x]]</R>"},
        {"double_hyphen_in_a_comment", "<R><!-- a -- b --></R>"},
        {"comment_ending_in_a_hyphen", "<R><!-- a ---></R>"},
        {"unclosed_comment", "<R/><!-- a"},
        {"declaration_not_at_the_start", " <?xml version=\"1.0\"?><R/>"},
        {"declaration_after_the_root", "<R/><?xml version=\"1.0\"?>"},
        {"declaration_without_version", "<?xml encoding=\"UTF-8\"?><R/>"},
        {"declaration_with_mismatched_quotes", "<?xml version=\"1.0'?><R/>"},
        {"empty_file", ""},
        {"only_blanks", " \n "},
        {"only_a_mark", "\xEF\xBB\xBF"},
        {"only_a_comment", "<!--c-->"},
    };
    for (const TCase& c : cases) {
        // Expat is asked first to prove the table entry itself. Without this, a typing slip that
        // left a document well-formed would be blamed on the quick check, or would go unnoticed if
        // the quick check happened to refuse it.
        EXPECT_FALSE(Conforming_Xml(c.Xml)) << c.Title << ": the case is meant to be one expat refuses";
        // EXPECT lets the loop go on after a failure, so one run reports each wrong case; the
        // title is the only thing that tells them apart, since they share one test.
        EXPECT_FALSE(Quick(c.Xml)) << c.Title;
    }
}

// What the program writes and what hand-edited files hold is taken without expat.
TEST(Xml_Quick_Check, Takes_The_Usual_Documents)
{
    // Many entries sit on the edge of a rule whose other side is in the refusal table: &#xD7FF;
    // and &#xE000; are the neighbours of the surrogate range, &#x10FFFF; is the last code point,
    // and "]]c>" lacks only the adjacency that would make it "]]>". In rows_with_names_that_go_on,
    // Swap is followed by SwapWord at the same place, so a comparison that stopped at the shared
    // prefix would take one name for the other and then see a false duplicate in the real Swap.
    const TCase cases[] = {
        {"element", "<R/>"},
        {"blanks_around", "\n <R>\n</R>\n \n"},
        {"mark", "\xEF\xBB\xBF<R/>"},
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R/>"},
        {"declaration_in_full", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='no' ?><R/>"},
        {"version_comment", "<R a=\"1\"><k>x</k></R><!--SW_VERSION = 1.004-->"},
        {"comments_everywhere", "<!--a--><R><!-- - b -->x<!---->y</R><!--c-->"},
        {"attributes", "<row Enable=\"Y\" Name = 'a\"b' c='&apos;' d=\"&quot;\"\n\tMnemonic=\"\"/>"},
        {"same_length_names", "<R Swap=\"N\" Name=\"n\" Type=\"t\" SwapWord=\"N\" StartBit=\"0\"/>"},
        {"references",
         "<R a=\"&#9;&#10;&#13;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;\">&lt;&gt;&amp;&#65;</R>"},
        {"all_kinds_of_characters", "<R a=\"\xC2\x80\xDF\xBF\">\x7F\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"
                                    "\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF</R>"},
        {"brackets_and_greater_than", "<R>a]b]]c>d]></R>"},
        {"cdata", "<R><![CDATA[a<b&c]]]]></R>"},
        {"rows_with_names_that_go_on", "<R><row Swap=\"1\" b=\"2\"/><row SwapWord=\"1\" Swap=\"2\" "
                                       "b=\"3\"/><row Swap='1' b='2' c='3'/></R>"},
        {"names", "<a:b _c=\"1\" d.e-f=\"2\"><x1/></a:b >"},
        {"deep", "<a><b><a><b></b></a></b></a>"},
        {"carriage_returns", "<R>\r\n<k a=\"\r\">\r</k>\r\n</R>\r\n"},
    };
    for (const TCase& c : cases) {
        // A refusal by the quick check alone would not be an error in the document, only a lost
        // short cut, so the table entry is first shown to be well-formed.
        EXPECT_TRUE(Conforming_Xml(c.Xml)) << c.Title << ": the case is meant to be well-formed";
        EXPECT_TRUE(Quick(c.Xml)) << c.Title;
    }
}

// Well-formed documents outside what the quick check knows: it leaves them to expat, and
// the loader takes them as before.
TEST(Xml_Quick_Check, Leaves_The_Rest_To_Expat)
{
    // The UTF-16 case has to state its length: two bytes of mark and four characters of two bytes
    // each make 10, and half of those character bytes are zero.
    const TCase cases[] = {
        {"utf16_with_mark", QByteArray("\xFF\xFE<\0R\0/\0>\0", 10)},
        {"non_ascii_name", "<R\xC3\xA9/>"},
        {"processing_instruction", "<R><?target x?></R>"},
        {"declared_latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R/>"},
        {"reference_with_leading_zeros", "<R>&#000000065;</R>"},
    };
    for (const TCase& c : cases) {
        // False here means "not decided", not "malformed". If the quick check later learns one of
        // these forms, this line will fail although loading still works, and the case then belongs
        // in the table of usual documents.
        EXPECT_FALSE(Quick(c.Xml)) << c.Title;
        // A new document for each case, so that nodes from the case before cannot satisfy the
        // first_child check below.
        pugi::xml_document doc;
        // An empty string from the loader means success; a fault comes back as text, which the
        // failure message then shows. The name t.xml is only a label, as the data comes from
        // memory.
        EXPECT_EQ(Load_Xml_Buffer(c.Xml, QStringLiteral("t.xml"), doc), QString()) << c.Title;
        // An empty error alone would also fit a loader that parsed nothing, so the document must
        // hold a node too.
        EXPECT_TRUE(doc.first_child()) << c.Title;
    }
}

// A row that repeats the attribute names of the row before is compared with that row in
// place; a fault in it must still be found there, far from the end of the file as in a
// large table.
TEST(Xml_Quick_Check, Finds_Faults_In_A_Row_That_Repeats_The_Row_Before)
{
    // The pattern for the rows around each case. One of its values stands in single quotes and
    // holds a comma, so repeated rows do not all follow a single quoting style.
    const QByteArray row =
        "<row Enable=\"Y\" Name=\"Var_1\" MultiplicationFactor='0,5' Mnemonic=\"hand-edited\"/>";
    // Unlike the tables above, this one mixes good and bad rows, so Well_Formed is the answer
    // expected from expat and from the quick check alike.
    struct TRow_Case {
        const char* Title;
        QByteArray Row;
        bool Well_Formed;
    };
    // The quote cases fail later than they seem to. In mismatched_quote the value of Enable runs
    // on to the next double quote and becomes "Y' Name=", after which Var_1 follows without a
    // space. The good rows change one thing each, such as spacing, quotes, length or number of
    // attributes, so that a row which stops matching its predecessor must still be accepted.
    const TRow_Case cases[] = {
        {"same_row", row, true},
        {"other_values", "<row Enable=\"N\" Name=\"Var_22\" MultiplicationFactor='1' Mnemonic=\"\"/>", true},
        {"long_value",
         "<row Enable=\"Y\" Name=\"" + QByteArray(70, 'n') + "\" MultiplicationFactor='0,5' Mnemonic=\"m\"/>",
         true},
        {"references",
         "<row Enable=\"&amp;\" Name=\"a&lt;&#65;\" MultiplicationFactor='&apos;' Mnemonic=\"&quot;\"/>",
         true},
        {"blanks_in_values",
         "<row Enable=\"\tY\" Name=\"a\nb\r\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>", true},
        {"other_quote_inside", "<row Enable=\"'\" Name=\"a'b\" MultiplicationFactor='\"' Mnemonic=\"x\"/>",
         true},
        {"multi_byte_characters",
         "<row Enable=\"\xC3\xA9\" Name=\"\xE2\x82\xAC\" MultiplicationFactor='0,5' "
         "Mnemonic=\"\xF0\x90\x80\x80\"/>",
         true},
        {"other_spacing", "<row  Enable = \"Y\"\nName='Var_1' MultiplicationFactor=\"0,5\" Mnemonic=\"m\" />",
         true},
        {"greater_than_in_a_value",
         "<row Enable=\">\" Name=\"a>b\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>", true},
        {"fewer_attributes", "<row Enable=\"Y\" Name=\"Var_1\"/>", true},
        {"more_attributes",
         "<row Enable=\"Y\" Name=\"Var_1\" MultiplicationFactor='0,5' Mnemonic=\"m\" x=\"1\"/>", true},
        {"less_than_in_a_value", "<row Enable=\"Y\" Name=\"a<b\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>",
         false},
        {"bare_ampersand", "<row Enable=\"Y\" Name=\"a&b\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>",
         false},
        {"undefined_entity", "<row Enable=\"&nbsp;\" Name=\"a\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>",
         false},
        {"control_character", "<row Enable=\"Y\" Name=\"a\x01\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>",
         false},
        {"latin1_byte",
         "<row Enable=\"Y\" Name=\"S\xFC"
         "d\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>",
         false},
        {"unclosed_value", "<row Enable=\"Y\" Name=\"Var_1 MultiplicationFactor='0,5' Mnemonic=\"x\"/>",
         false},
        {"mismatched_quote", "<row Enable=\"Y' Name=\"Var_1\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>",
         false},
        {"duplicated_after_the_same_names",
         "<row Enable=\"Y\" Name=\"Var_1\" MultiplicationFactor='0,5' Mnemonic=\"x\" Name=\"2\"/>", false},
        {"duplicated_instead_of_a_name", "<row Enable=\"Y\" Name=\"Var_1\" Enable='0,5' Mnemonic=\"x\"/>",
         false},
        {"name_that_goes_on", "<row Enable=\"Y\" Names=\"Var_1\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>",
         true},
        {"no_space_between", "<row Enable=\"Y\"Name=\"Var_1\" MultiplicationFactor='0,5' Mnemonic=\"x\"/>",
         false},
    };
    // One pattern row is 80 bytes, so the tail puts 640 bytes and the closing tag after the row
    // under test.
    QByteArray tail;
    for (int i = 0; i < 8; ++i)
        tail += row;
    for (const TRow_Case& c : cases) {
        // Two pattern rows come first, so the second already repeats the first when the case row
        // is reached. The tail then returns to the pattern names, which also tests the step back
        // from a row with fewer, more or different names.
        const QByteArray xml = "<IEC61850_Variables>" + row + row + c.Row + tail + "</IEC61850_Variables>";
        EXPECT_EQ(Conforming_Xml(xml), c.Well_Formed)
            << c.Title << ": the case is not what it is meant to be";
        // The answer must match exactly in both directions: a good row that is refused counts as a
        // failure here too.
        EXPECT_EQ(Quick(xml), c.Well_Formed) << c.Title;
    }
}

// The fast path is really taken for the files of the tests (every well-formed one) and
// for the benchmark's large configuration.
TEST(Xml_Quick_Check, Agrees_With_Expat_On_Every_Test_File)
{
    // Counts the files visited, because a loop over a missing or empty folder would otherwise pass
    // without checking anything.
    int files = 0;
    QDirIterator it(Test_Data(QString()), {QStringLiteral("*.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray data = Read_File_Bytes(path);
        // Compares the two answers instead of expecting true, so malformed files may lie among the
        // test data. A well-formed file that uses a form the quick check leaves to expat would
        // fail here.
        EXPECT_EQ(Quick(data), Conforming_Xml(data)) << path.toStdString();
        ++files;
    }
    EXPECT_GT(files, 20);

    // The generated files go to a folder of their own, which QTemporaryDir removes at the end of
    // the test. ASSERT stops here if it could not be made, since the paths below would be useless.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TConfig_Paths paths = Bench_Configurations::Write_Large_Configuration(dir.path());
    // Only the quick check is asked: these files have to take the fast path, so a refusal fails
    // the test even if expat would accept them.
    for (const QString& path : {paths.Par_Gen, paths.IEC61850_Variables, paths.TLS_Known_Cert})
        EXPECT_TRUE(Quick(Read_File_Bytes(path))) << path.toStdString();
}

} // namespace
