#include "common/plain_rows.h"

#include "../../fuzz/table_rows.h"
#include "common/table_attributes.h"
#include "common/xml_file.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace VA = IEC61850_Variables_Attributes;

// The rows read straight from the bytes, or nullopt when the reader declines. The bytes
// must be as they were afterwards.
std::optional<std::vector<TRow_Texts>> Plain_Rows(const QByteArray& xml)
{
    // The copy shares its bytes with xml until the non-const data() below detaches it. The reader
    // then works in a buffer of its own, and xml stays the original to compare with.
    QByteArray data = xml;
    TRow_Collector rows(VA::Names);
    const bool plain = Read_Plain_Rows(data.data(), std::size_t(data.size()), VA::Names, rows.Handler());
    EXPECT_EQ(data, xml) << "the reader left its marks in the bytes";
    // The bytes were compared first, so a decline is held to the same rule as a success. Rows
    // collected before the reader gave up are dropped: a good first row followed by an unreadable
    // second one gives nullopt, not a list of one.
    if (!plain)
        return std::nullopt;
    return rows.Rows;
}

// The rows of the loaded document.
std::vector<TRow_Texts> Document_Rows(const QByteArray& xml)
{
    pugi::xml_document doc;
    // An empty text means the load succeeded. A failure is recorded here but does not end the
    // function, so the row comparison of the caller still follows.
    EXPECT_EQ(Load_Xml_Buffer(xml, QStringLiteral("v.xml"), doc), QString());
    TRow_Collector rows(VA::Names);
    Read_Document_Rows(doc, VA::Names, rows.Handler());
    return rows.Rows;
}

struct TCase {
    const char* Title;
    QByteArray Xml;
};

// Files of the plain shape: read from the bytes, with the rows the document gives.
TEST(Plain_Rows, Give_The_Rows_Of_The_Document)
{
    const TCase cases[] = {
        {"as_the_editor_writes",
         "<IEC61850_Variables><row Enable=\"Y\" Name=\"Var_0\" Type=\"Int\" Length=\"4\" ReadOnly=\"N\" "
         "Position=\"0\" StartBit=\"0\" Conversion=\"None\" MultiplicationFactor=\"None\" Swap=\"Y\" "
         "SwapWord=\"Y\" Mnemonic=\"m\"/><row Enable=\"N\" Name=\"Var_1\" Type=\"Float\" Length=\"4\" "
         "ReadOnly=\"Y\" Position=\"1\" StartBit=\"1\" Conversion=\"Int to Float\" "
         "MultiplicationFactor=\"0,5\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"\"/></IEC61850_Variables>"
         "<!--SW_VERSION = 1.004-->"},
        {"attributes_in_another_order",
         "<R><row Type=\"Float\" Name=\"B\" Enable=\"Y\" Position=\"7\"/></R>"},
        {"some_attributes_missing", "<R><row Name=\"A\"/><row/><row Enable=\"Y\"/></R>"},
        {"names_the_reader_does_not_know", "<R><row Colour=\"red\" Name=\"A\" Names=\"x\" Nam=\"y\"/></R>"},
        {"single_quotes_and_the_other_quote_inside",
         "<R><row Name='it\"s' Mnemonic=\"it's\" Type='Int'/></R>"},
        {"blanks_around_the_equals_sign", "<R><row Name = \"A\"\tType\n=\r\n'Int' /></R>"},
        {"blanks_and_lines_between_rows", "<R>\r\n  <row Name=\"A\"/>\n\t<row\nName=\"B\"\n/>\n</R>\n"},
        {"empty_values", "<R><row Enable=\"\" Name=\"\" MultiplicationFactor=\"\"/></R>"},
        {"characters_the_parser_keeps", "<R><row Name=\"a>b c/d=e\" Mnemonic=\"S\xC3\xBC"
                                        "d \xE2\x82\xAC\"/></R>"},
        {"rows_of_other_element_names", "<R><row Name=\"A\"/><variable Name=\"B\"/><x:y Name=\"C\"/></R>"},
        {"no_rows", "<IEC61850_Variables></IEC61850_Variables>"},
        {"blank_in_the_tags", "<R ><row Name=\"A\"/></R >"},
        {"comments_and_blanks_after_the_root", "<R><row Name=\"A\"/></R>\n<!-- one -->\n<!--two-->\n"},
        {"more_attributes_than_columns",
         "<R><row Enable=\"Y\" Name=\"A\" Type=\"Int\" Length=\"4\" ReadOnly=\"N\" Position=\"0\" "
         "StartBit=\"0\" Conversion=\"None\" MultiplicationFactor=\"None\" Swap=\"Y\" SwapWord=\"Y\" "
         "Mnemonic=\"m\" Extra=\"1\" More=\"2\"/></R>"},
        {"attribute_names_that_begin_like_a_column",
         "<R><row Enabled=\"N\" Enable=\"Y\" NameX=\"B\" Name=\"A\"/></R>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        const std::optional<std::vector<TRow_Texts>> plain = Plain_Rows(c.Xml);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(*plain, Document_Rows(c.Xml));
    }
}

// Anything else is left to the document, with the bytes untouched.
TEST(Plain_Rows, Decline_Every_Other_Shape)
{
    // A reference has to be decoded, and XML turns a raw tab or line break in an attribute value
    // into a blank. Taking such bytes as they stand would give another text than the document
    // does, so the reader must decline. In several cases a good row comes first, so the decline
    // has to work midway too.
    const TCase cases[] = {
        {"reference_in_a_value", "<R><row Name=\"A\"/><row Name=\"A&amp;B\"/></R>"},
        {"character_reference", "<R><row Name=\"&#65;\"/></R>"},
        {"tab_in_a_value", "<R><row Name=\"A\tB\"/></R>"},
        {"line_feed_in_a_value", "<R><row Name=\"A\nB\"/></R>"},
        {"carriage_return_in_a_value", "<R><row Mnemonic=\"A\rB\"/></R>"},
        {"byte_order_mark", "\xEF\xBB\xBF<R><row Name=\"A\"/></R>"},
        {"blank_before_the_root", " <R><row Name=\"A\"/></R>"},
        {"root_with_attributes", "<R a=\"1\"><row Name=\"A\"/></R>"},
        {"empty_root", "<R/>"},
        {"row_with_content", "<R><row Name=\"A\">text</row></R>"},
        {"row_with_a_child", "<R><row Name=\"A\"><row Name=\"B\"/></row></R>"},
        {"text_between_rows", "<R><row Name=\"A\"/>text<row Name=\"B\"/></R>"},
        {"comment_between_rows", "<R><row Name=\"A\"/><!-- c --><row Name=\"B\"/></R>"},
        {"cdata_between_rows", "<R><row Name=\"A\"/><![CDATA[x]]></R>"},
        {"processing_instruction_after_the_root", "<R><row Name=\"A\"/></R><?pi x?>"},
        {"non_ascii_name", "<R><r\xC3\xBCw Name=\"A\"/></R>"},
        {"non_ascii_attribute_name", "<R><row N\xC3\xA4me=\"A\"/></R>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        EXPECT_FALSE(Plain_Rows(c.Xml).has_value());
    }
}

} // namespace
