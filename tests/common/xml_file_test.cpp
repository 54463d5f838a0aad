#include "common/xml_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

pugi::xml_node Root_Of(pugi::xml_document& doc, const char* xml)
{
    EXPECT_TRUE(Load_Xml_Buffer(QByteArray(xml), QStringLiteral("t.xml"), doc).isEmpty());
    return First_Node(doc);
}

TEST(Xml_File, First_Node_Is_Whatever_Stands_First)
{
    pugi::xml_document doc;
    EXPECT_EQ(Root_Of(doc, "<R><a>1</a></R><!--c-->").type(), pugi::node_element);
    EXPECT_EQ(Root_Of(doc, "<?xml version=\"1.0\"?><R><a>1</a></R>").type(), pugi::node_declaration);
    EXPECT_EQ(Root_Of(doc, "<!--c--><R><a>1</a></R>").type(), pugi::node_comment);
    // A declaration first leaves no key reachable from the first node.
    EXPECT_FALSE(Find_Child_Element(Root_Of(doc, "<?xml version=\"1.0\"?><R><a>1</a></R>"), "a"));
}

TEST(Xml_File, Single_Text_Rule)
{
    struct TCase {
        const char* Xml;
        std::optional<QString> Expected;
    };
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
    const pugi::xml_node root = Root_Of(doc, "<R><!--k--><K>0</K><k>1</k><k>2</k></R>");
    EXPECT_EQ(Single_Text(Find_Child_Element(root, "k")), QStringLiteral("1"));
}

TEST(Xml_File, Parse_Error_Names_File_Reason_And_Place)
{
    pugi::xml_document doc;
    const QString error = Load_Xml_Buffer(QByteArray("<R>\n  <a>1</b>\n</R>"), QStringLiteral("/x/ParGen.xml"), doc);
    EXPECT_TRUE(error.contains(QStringLiteral("/x/ParGen.xml"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("line 2"))) << error.toStdString();
    EXPECT_FALSE(First_Node(doc));
}

TEST(Xml_File, Writes_Raw_Utf8_Root_First_Then_Version_Comment)
{
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "Par_Gen", true);
    Append_Text_Element(root, "A", QStringLiteral("caf\u00E9 <&>"));
    Append_Text_Element(root, "B", QString());
    root.append_child("row").append_attribute("Certificate") = "l1\nl2";
    EXPECT_EQ(Xml_To_Bytes(doc).toStdString(),
              std::string("<Par_Gen><A>caf\xC3\xA9 &lt;&amp;&gt;</A><B/><row Certificate=\"l1&#10;l2\"/></Par_Gen>"
                         "<!--SW_VERSION = 1.004-->"));
}

TEST(Xml_File, Multi_Line_Attribute_And_Text_Round_Trip)
{
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "R", true);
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
    const QString text = QStringLiteral("a\rb\r\nc\r");
    Append_Text_Element(root, "Key", text);
    root.append_child("row").append_attribute("Certificate") = text.toUtf8().constData();
    const QByteArray bytes = Xml_To_Bytes(doc);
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
    ASSERT_TRUE(Save_File_Atomic(path, "new", TFile_Access::Owner_Only).isEmpty());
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
        error = Save_File_Atomic(path, "new");
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
        struct rlimit old_limit {};
        getrlimit(RLIMIT_FSIZE, &old_limit);
        struct rlimit small = old_limit;
        small.rlim_cur = 4096;
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const QString error = Save_File_Atomic(path, QByteArray(size, 'x'));
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Read_File_Bytes(path), QByteArray("old content"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("bank2.bin")});
    }
}

TEST(Save_File_Atomic, Missing_Folder_Is_An_Error)
{
    QTemporaryDir dir;
    const QString error = Save_File_Atomic(dir.filePath(QStringLiteral("no/such/f.xml")), "x");
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
