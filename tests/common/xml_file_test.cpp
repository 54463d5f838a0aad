#include "common/xml_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The returned node is only a handle into doc, so doc must outlive it, and the next load into the
// same doc makes it stale.
pugi::xml_node Root_Of(pugi::xml_document& doc, const char* xml)
{
    EXPECT_TRUE(Load_Xml_Buffer(QByteArray(xml), QStringLiteral("t.xml"), doc).isEmpty());
    return First_Node(doc);
}

TEST(Xml_File, First_Node_Is_Whatever_Stands_First)
{
    // One document takes all the loads, so each load must replace the tree before it. Otherwise
    // the element of the first text would still stand first. Pugixml's default flags drop
    // declarations and comments, so the node types below also show that the loader keeps them.
    pugi::xml_document doc;
    EXPECT_EQ(Root_Of(doc, "<R><a>1</a></R><!--c-->").type(), pugi::node_element);
    EXPECT_EQ(Root_Of(doc, "<?xml version=\"1.0\"?><R><a>1</a></R>").type(), pugi::node_declaration);
    EXPECT_EQ(Root_Of(doc, "<!--c--><R><a>1</a></R>").type(), pugi::node_comment);
    // A declaration first leaves no key reachable from the first node.
    EXPECT_FALSE(Find_Child_Element(Root_Of(doc, "<?xml version=\"1.0\"?><R><a>1</a></R>"), "a"));
}

TEST(Xml_File, Single_Text_Rule)
{
    // Expected tells two outcomes apart: an empty QString for an element without content, and
    // nullopt where there is no single text to give. QString compares null and empty as equal, so
    // the cases do not separate those two.
    struct TCase {
        const char* Xml;
        std::optional<QString> Expected;
    };
    // One piece of text or one CDATA section counts as the text, with its blanks kept, even when
    // it is nothing but a blank. A comment between 1 and 2 splits the text into two nodes, so the
    // result is nullopt and not 12. The last case asks for k where only K exists: a lookup that
    // finds nothing also ends in nullopt.
    const TCase cases[] = {
        {"<R><k>12</k></R>", QStringLiteral("12")},
        {"<R><k/></R>", QString()},
        {"<R><k></k></R>", QString()},
        {"<R><k>  12</k></R>", QStringLiteral("  12")},
        {"<R><k> </k></R>", QStringLiteral(" ")},
        {"<R><k><![CDATA[a<b]]></k></R>", QStringLiteral("a<b")},
        {"<R><k>1<!--x-->2</k></R>", std::nullopt},
        {"<R><k><x/></k></R>", std::nullopt},
        {"<R><k>a<![CDATA[b]]></k></R>", std::nullopt},
        {"<R><K>1</K></R>", std::nullopt},
    };
    for (const TCase& c : cases) {
        pugi::xml_document doc;
        const pugi::xml_node root = Root_Of(doc, c.Xml);
        EXPECT_EQ(Single_Text(Find_Child_Element(root, "k")), c.Expected) << c.Xml;
    }
}

TEST(Xml_File, Find_Child_Element_Takes_The_First_Exact_Name)
{
    pugi::xml_document doc;
    // The comment holding k and the element K are both passed over, as only an element with the
    // exact name counts. Of the two k elements the first wins, giving 1.
    const pugi::xml_node root = Root_Of(doc, "<R><!--k--><K>0</K><k>1</k><k>2</k></R>");
    EXPECT_EQ(Single_Text(Find_Child_Element(root, "k")), QStringLiteral("1"));
}

TEST(Xml_File, Parse_Error_Names_File_Reason_And_Place)
{
    pugi::xml_document doc;
    const QString error =
        Load_Xml_Buffer(QByteArray("<R>\n  <a>1</b>\n</R>"), QStringLiteral("/x/ParGen.xml"), doc);
    EXPECT_TRUE(error.contains(QStringLiteral("/x/ParGen.xml"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("line 2"))) << error.toStdString();
    EXPECT_FALSE(First_Node(doc));
}

// Only what a conforming parser takes is read; the reason and the place come with the
// refusal. (The configuration's own files run through the program in tests/cli.)
TEST(Xml_File, Takes_Only_Well_Formed_Xml)
{
    // Lines and columns count from 1, and columns before a bad byte are counted in bytes: in the
    // Latin-1 case the declaration takes 43, the root tag 3 and S one, so FC stands in column 48.
    // A bad sequence is reported by its lead byte, as with E2 in the cut one. The UTF-16 and
    // UTF-32 samples give their length explicitly, because a QByteArray made from a plain literal
    // ends at the first zero byte.
    const struct {
        const char* Title;
        QByteArray Xml;
        const char* Error; // nullptr: accepted
    } cases[] = {
        {"plain", "<R a=\"1\">x</R>\n<!--c-->\n", nullptr},
        {"mark_utf8", "\xEF\xBB\xBF<R/>", nullptr},
        {"mark_utf16_le", QByteArray("\xFF\xFE<\0R\0/\0>\0", 10), nullptr},
        {"mark_utf16_be", QByteArray("\xFE\xFF\0<\0R\0/\0>", 10), nullptr},
        {"all_allowed_characters", "<R a=\"&#9;&#10;&#13;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;\"/>",
         nullptr},
        {"declared_latin1_is_still_read_as_utf8",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>S\xFC"
         "d</R>",
         "t.xml: byte FC is not UTF-8 text (line 1, column 48)"},
        {"overlong_form", "<R>\xC0\x80</R>", "t.xml: byte C0 is not UTF-8 text (line 1, column 4)"},
        {"encoded_surrogate", "<R>\xED\xA0\x80</R>", "t.xml: byte ED is not UTF-8 text (line 1, column 4)"},
        {"cut_sequence", "<R>\xE2\x82</R>", "t.xml: byte E2 is not UTF-8 text (line 1, column 4)"},
        {"beyond_u10ffff", "<R>\xF4\x90\x80\x80</R>", "t.xml: byte F4 is not UTF-8 text (line 1, column 4)"},
        {"raw_u_ffff", "<R>\xEF\xBF\xBF</R>",
         "t.xml: character U+FFFF is not allowed in XML (line 1, column 4)"},
        {"reference_to_u_fffe", "<R>&#xFFFE;</R>",
         "t.xml: reference to invalid character number (line 1, column 4)"},
        {"mark_utf32", QByteArray("\xFF\xFE\0\0<\0\0\0R\0\0\0/\0\0\0>\0\0\0", 20),
         "t.xml: not well-formed (invalid token) (line 1, column 2)"},
        {"mismatched_tag", "<R>\n  <a>1</b>\n</R>", "t.xml: mismatched tag (line 2, column 9)"},
        {"unclosed", "<R><row", "t.xml: unclosed token (line 1, column 4)"},
        {"only_blanks", " \n ", "t.xml: no element found (line 2, column 2)"},
        {"internal_entity_never_expands", "<!DOCTYPE R [<!ENTITY a \"&#38;#60;\">]><R>&a;</R>",
         "t.xml: a document type declaration is not accepted (line 1, column 1)"},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        const QString error = Load_Xml_Buffer(c.Xml, QStringLiteral("t.xml"), doc);
        // The null check is needed because a std::string must not be built from a null pointer.
        EXPECT_EQ(error.toStdString(), c.Error ? std::string(c.Error) : std::string()) << c.Title;
        // The tree must agree with the message: a first node exists exactly when no error was
        // given.
        EXPECT_EQ(bool(First_Node(doc)), !c.Error) << c.Title;
    }
}

TEST(Xml_File, A_Root_Is_Usable_Only_When_An_Element_Comes_First)
{
    // These texts are all well-formed, so loading succeeds and the verdict comes from
    // No_Usable_Root alone. Blanks before the root do not count as a first node, whereas a
    // declaration, comment or processing instruction does.
    const std::pair<const char*, const char*> cases[] = {
        {"<R/><!--c-->", ""},
        {"\n  <R/>", ""},
        {"<?xml version=\"1.0\"?><R/>", "starts with an XML declaration: no usable root"},
        {"<!--c--><R/>", "starts with a comment: no usable root"},
        {"<?target x?><R/>", "starts with a processing instruction: no usable root"},
    };
    for (const auto& [xml, cause] : cases) {
        pugi::xml_document doc;
        ASSERT_EQ(Load_Xml_Buffer(QByteArray(xml), QStringLiteral("t.xml"), doc), QString()) << xml;
        EXPECT_EQ(No_Usable_Root(doc), QString::fromLatin1(cause)) << xml;
    }
}

// What fields and cells drop and what a save refuses: control characters other than tab,
// line feed and carriage return, U+FFFE, U+FFFF and halves of surrogate pairs.
TEST(Xml_File, Characters_No_Xml_File_Can_Carry)
{
    const QString smiley = QString::fromUcs4(U"\U0001F600");
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    // First is an index in UTF-16 units, or -1 if all characters may stay. The smiley takes two
    // units, so in the last case the stray low half is found at index 2. A proper pair is kept,
    // but the same halves in the wrong order are both dropped.
    const struct {
        QString Text;
        qsizetype First;
        QString Kept;
    } cases[] = {
        {QStringLiteral("plain \t\n\r text \u00A0\u2028\uFFFD"), -1,
         QStringLiteral("plain \t\n\r text \u00A0\u2028\uFFFD")},
        {smiley + QStringLiteral("x"), -1, smiley + QStringLiteral("x")},
        {QStringLiteral("a") + QChar(1) + QStringLiteral("b"), 1, QStringLiteral("ab")},
        {QString(QChar(0)) + QStringLiteral("a") + QChar(0x1F), 0, QStringLiteral("a")},
        {QStringLiteral("a\uFFFEb\uFFFFc\u000Bd\u000Ce"), 1, QStringLiteral("abcde")},
        {QStringLiteral("a") + high + QStringLiteral("b"), 1, QStringLiteral("ab")},
        {QStringLiteral("a") + low + high, 1, QStringLiteral("a")},
        {smiley + low + smiley, 2, smiley + smiley},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(First_Non_Xml_Char(c.Text), c.First) << c.Text.toStdString();
        EXPECT_EQ(Drop_Non_Xml_Chars(c.Text), c.Kept) << c.Text.toStdString();
        // What is kept is written and read back as it is.
        pugi::xml_document doc;
        pugi::xml_node root = New_Xml_Document(doc, "R", true);
        Append_Text_Element(root, "k", c.Kept);
        // Pugixml takes a zero-terminated UTF-8 string here. Kept no longer holds a U+0000 that
        // would cut it short.
        root.append_child("row").append_attribute("a") = c.Kept.toUtf8().constData();
        pugi::xml_document back;
        ASSERT_EQ(Load_Xml_Buffer(Xml_To_Bytes(doc), QStringLiteral("t.xml"), back), QString());
        // The question mark matches no Kept value, so a missing text fails the check instead of
        // passing as an empty one.
        EXPECT_EQ(Single_Text(Find_Child_Element(First_Node(back), "k")).value_or(QStringLiteral("?")),
                  c.Kept);
        EXPECT_EQ(Attribute_Text(First_Node(back).child("row"), "a"), c.Kept);
    }
    // The index 2 counts from zero, while the message counts from one and says character 3.
    EXPECT_EQ(Non_Xml_Char_Reason(QStringLiteral("Name"), QStringLiteral("ab\u0001"), 2),
              QStringLiteral("Name holds U+0001 (character 3), which an XML file cannot carry"));
}

TEST(Xml_File, Writes_Raw_Utf8_Root_First_Then_Version_Comment)
{
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "Par_Gen", true);
    Append_Text_Element(root, "A", QStringLiteral("caf\u00E9 <&>"));
    Append_Text_Element(root, "B", QString());
    root.append_child("row").append_attribute("Certificate") = "l1\nl2";
    EXPECT_EQ(
        Xml_To_Bytes(doc).toStdString(),
        std::string("<Par_Gen><A>caf\xC3\xA9 &lt;&amp;&gt;</A><B/><row Certificate=\"l1&#10;l2\"/></Par_Gen>"
                    "<!--SW_VERSION = 1.004-->"));
}

TEST(Xml_File, Multi_Line_Attribute_And_Text_Round_Trip)
{
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "R", true);
    // The closing line feed is part of the value, so trimming at either end of the trip would fail
    // the test.
    const QString pem = QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    root.append_child("row").append_attribute("Certificate") = pem.toUtf8().constData();
    Append_Text_Element(root, "Key", pem);
    pugi::xml_document back;
    ASSERT_TRUE(Load_Xml_Buffer(Xml_To_Bytes(doc), QStringLiteral("t"), back).isEmpty());
    EXPECT_EQ(Attribute_Text(First_Node(back).child("row"), "Certificate"), pem);
    EXPECT_EQ(Single_Text(Find_Child_Element(First_Node(back), "Key")), pem);
}

// A carriage return in a value (a file that held &#13;) survives a save and a load,
// in element text as in attributes.
TEST(Xml_File, Carriage_Return_Round_Trips)
{
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "R", true);
    // Covers a lone carriage return, one before a line feed and one at the very end. XML parsers
    // turn raw ones into line feeds, so without escaping the text would come back changed.
    const QString text = QStringLiteral("a\rb\r\nc\r");
    Append_Text_Element(root, "Key", text);
    root.append_child("row").append_attribute("Certificate") = text.toUtf8().constData();
    const QByteArray bytes = Xml_To_Bytes(doc);
    // No raw carriage return may be in the output, which leaves only the escaped form to carry it.
    EXPECT_FALSE(bytes.contains('\r'));
    pugi::xml_document back;
    ASSERT_TRUE(Load_Xml_Buffer(bytes, QStringLiteral("t"), back).isEmpty());
    EXPECT_EQ(Single_Text(Find_Child_Element(First_Node(back), "Key")), text);
    EXPECT_EQ(Attribute_Text(First_Node(back).child("row"), "Certificate"), text);
}

TEST(Xml_File, A_Value_Starting_With_U_FEFF_Keeps_It)
{
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "R", true);
    // U+FEFF in UTF-8 is the byte order mark EF BB BF, which a decoder may drop at the start of a
    // text. Both values begin with it, so each conversion on the way back has to keep it.
    const QString text = QStringLiteral("\uFEFFvalue");
    Append_Text_Element(root, "Key", text);
    root.append_child("row").append_attribute("Name") = text.toUtf8().constData();
    pugi::xml_document back;
    ASSERT_TRUE(Load_Xml_Buffer(Xml_To_Bytes(doc), QStringLiteral("t"), back).isEmpty());
    EXPECT_EQ(Single_Text(Find_Child_Element(First_Node(back), "Key")), text);
    EXPECT_EQ(Attribute_Text(First_Node(back).child("row"), "Name"), text);
}

TEST(Save_File_Atomic, Replaces_The_File_And_Sets_Owner_Only_Access)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    Write_File_Bytes(path, "old");
    ASSERT_TRUE(
        Save_File_Atomic(path, "new", TFile_Access::Owner_Only, File_Limits::Configuration_File).isEmpty());
    EXPECT_EQ(Read_File_Bytes(path), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the target is left in the folder: no temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.bin")});
}

TEST(Save_File_Atomic, Failure_Leaves_The_Old_File_And_Reports_The_Path)
{
    if (!Permission_Checks_Possible())
        GTEST_SKIP() << "root that cannot drop CAP_DAC_OVERRIDE writes into read-only folders";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    Write_File_Bytes(path, "old");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    {
        const TPermission_Checks as_owner;
        error = Save_File_Atomic(path, "new", TFile_Access::Default, File_Limits::Configuration_File);
    }
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(error.contains(QStringLiteral("f.xml"))) << error.toStdString();
    EXPECT_EQ(Read_File_Bytes(path), QByteArray("old"));
}

TEST(Save_File_Atomic, A_Write_That_Fails_Midway_Leaves_The_Old_File)
{
    // A file-size limit makes the write fail part of the way, as a full disk would:
    // for a large file in the write itself, for a small one (that a write buffer would
    // hold until the end) only when the last bytes go out.
    for (const qsizetype size : {qsizetype(100000), qsizetype(10000)}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bank2.bin"));
        Write_File_Bytes(path, "old content");
        QString error;
        {
            const TFile_Size_Limit full_disk(4096);
            error = Save_File_Atomic(path, QByteArray(size, 'x'), TFile_Access::Default,
                                     File_Limits::Configuration_File);
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Read_File_Bytes(path), QByteArray("old content"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("bank2.bin")});
    }
}

TEST(Save_File_Atomic, Missing_Folder_Is_An_Error)
{
    QTemporaryDir dir;
    const QString error = Save_File_Atomic(dir.filePath(QStringLiteral("no/such/f.xml")), "x",
                                           TFile_Access::Default, File_Limits::Configuration_File);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
