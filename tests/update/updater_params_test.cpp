/*
 * Writes Ethernet_Update.xml into a temporary program folder and compares it with the expected
 * content, element by element. The fixture holds the folders and the parsed document: a test calls
 * Write, makes sure that the error text is empty, then calls Load and walks the tree. The table of
 * options covers which operations appear, their order and the read-back flag. The remaining tests
 * cover a second write over the first, relative and non-ASCII paths, and a folder that cannot be
 * written to.
 */
#include "support/test_support.h"
#include "update/updater_params.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include "../support/updater_elements.h"

namespace {

// The two banks differ only in their file and start address; the other texts of their operations
// are the same.
enum TKind { Firmware, First_Bank, Second_Bank };

// The texts of one operation, element by element; the file name and the last flag
// are filled in by the test.
std::vector<std::string> Expected_Operation(TKind kind, const std::string& file, bool read_back, bool last)
{
    // The values are compared as text, so the leading zero in 0x07000 matters.
    const char* start = kind == Firmware ? "0x8000" : kind == First_Bank ? "0x07000" : "0x80000";
    // Twenty texts in the order of Operation_Elements: the text at index 7, the file, belongs to
    // the name at index 7. An element added to or removed from the operation must change in both
    // places.
    return {"",
            "0",
            "0",
            "",
            "2008",
            "2007",
            "0",
            file,
            start,
            "0",
            kind == Firmware ? "1" : "2",
            read_back ? "1" : "0",
            kind == Firmware ? "1" : "0",
            "0x07A00",
            "0x02",
            "0",
            "0x07810",
            "0x02",
            "0x00, 0x00, 0x00, 0x01",
            last ? "1" : "0"};
}

struct TOption_Case {
    int Option;
    bool Read_Back;
    std::vector<TKind> Operations;
};

// The cases get no names of their own, so this text is what tells a failing one apart. It must
// stay in the namespace of TOption_Case for GoogleTest to find it.
void PrintTo(const TOption_Case& c, std::ostream* os)
{
    *os << "option " << c.Option << (c.Read_Back ? " read back" : " no read back");
}

// Serves the TEST_F tests too. Those run once, outside the table of options, and must not call
// GetParam().
class Updater_Parameter_File : public ::testing::TestWithParam<TOption_Case> {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(Dir.isValid());
        App_Dir = Dir.path() + QStringLiteral("/Program");
        Project_Dir = App_Dir + QStringLiteral("/PROJECTS/Substation Nord");
        // Makes the levels above as well, App_Dir among them. The bin folder stays empty: the
        // writer names the bank files without needing them to exist.
        ASSERT_TRUE(QDir().mkpath(Project_Dir + QStringLiteral("/bin")));
    }

    // Loads the written file, checks that nothing carries attributes and every element
    // holds plain text only, and returns its root.
    pugi::xml_node Load()
    {
        // The declaration is looked for in the raw bytes because the parser, with the flags used
        // below, drops it without a trace.
        const QByteArray bytes = Read_File_Bytes(App_Dir + QStringLiteral("/Ethernet_Update.xml"));
        EXPECT_FALSE(bytes.startsWith("<?xml")) << "no declaration is written";
        // Comments are kept on purpose. By default pugixml skips them, and one beside the root
        // would then escape the check of node types that follows.
        EXPECT_TRUE(Doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                    pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8));
        for (pugi::xml_node n : Doc.children())
            EXPECT_EQ(n.type(), pugi::node_element) << "only the root at document level";
        struct : pugi::xml_tree_walker {
            bool for_each(pugi::xml_node& node) override
            {
                if (node.type() == pugi::node_element) {
                    EXPECT_TRUE(node.attributes().empty()) << node.name();
                }
                // Returning false would end the walk and leave the later elements unchecked.
                return true;
            }
        } walker;
        Doc.traverse(walker);
        return Doc.document_element();
    }

    // Uses App_Dir and Project_Dir as they stand at the call, so a test that wants other folders
    // changes these members first. Returns the writer's error text, which is empty on success.
    QString Write(int option, bool read_back, const QString& address = QStringLiteral("192.168.2.205"))
    {
        TUpdater_Parameters p;
        p.Device_Address = address;
        p.Update_Option = option;
        p.Read_Back = read_back;
        p.App_Dir = App_Dir;
        p.Project_Dir = Project_Dir;
        return Compile_XML_Parameter_New_Boot(p);
    }

    QTemporaryDir Dir;
    QString App_Dir;
    QString Project_Dir;
    // Owns the tree that the node returned by Load points into. Another Load in the same test
    // makes earlier nodes invalid.
    pugi::xml_document Doc;
};

TEST_P(Updater_Parameter_File, Holds_The_Chosen_Operations_Element_By_Element)
{
    const TOption_Case& c = GetParam();
    ASSERT_EQ(Write(c.Option, c.Read_Back), QString());
    const pugi::xml_node root = Load();

    ASSERT_STREQ(root.name(), "Ethernet_Update");
    const std::vector<std::pair<std::string, std::string>> header = {
        {"Version", "1000"},
        {"Title", "Norvik - CF52018 Ethernet Update"},
        {"IP_Address_Dev", "192.168.2.205"},
        {"Application_Port", "10000"},
        {"Boot_Port", "2008"},
        {"Boot_Port_Sec", "2007"},
        {"Address_Protection", "0x07800"},
        {"Protections", ""},
        {"Operations", ""}};
    // child_value() gives only the text directly inside an element, so Protections and Operations,
    // which hold elements, come out empty. Comparing whole lists also catches an element that is
    // missing, extra or out of order.
    std::vector<std::pair<std::string, std::string>> children;
    for (pugi::xml_node child : root.children())
        children.push_back({child.name(), child.child_value()});
    EXPECT_EQ(children, header);

    const pugi::xml_node protections = root.child("Protections");
    ASSERT_EQ(std::distance(protections.children().begin(), protections.children().end()), 1);
    EXPECT_STREQ(protections.first_child().name(), "Protection");
    EXPECT_STREQ(protections.first_child().child_value(), "0x490");

    const std::string firmware = App_Dir.toStdString() + "/MASTER/Sim52018.sim";
    const std::string bank1 = Project_Dir.toStdString() + "/bin/bank1.bin";
    const std::string bank2 = Project_Dir.toStdString() + "/bin/bank2.bin";
    std::vector<std::vector<std::string>> expected;
    for (size_t k = 0; k < c.Operations.size(); ++k) {
        const TKind kind = c.Operations[k];
        const std::string& file = kind == Firmware ? firmware : kind == First_Bank ? bank1 : bank2;
        // The last flag is set for the final operation only. Option 2 has two: k = 0 gives 1 == 2,
        // so "0", and k = 1 gives "1". With option 1 the single operation is the last one.
        expected.push_back(Expected_Operation(kind, file, c.Read_Back, k + 1 == c.Operations.size()));
    }
    std::vector<std::vector<std::string>> actual;
    for (pugi::xml_node operation : root.child("Operations").children()) {
        EXPECT_STREQ(operation.name(), "Operation");
        std::vector<std::string> texts;
        int k = 0;
        for (pugi::xml_node element : operation.children()) {
            // EXPECT records the failure and goes on, so the condition below is still needed to
            // keep a 21st element from indexing past the names. Too few elements show up in the
            // final comparison.
            EXPECT_LT(k, 20);
            if (k < 20) {
                EXPECT_STREQ(element.name(), Operation_Elements[k]);
            }
            // Present and empty, or exactly one text.
            EXPECT_TRUE(!element.first_child() || element.first_child() == element.last_child());
            texts.push_back(element.child_value());
            ++k;
        }
        actual.push_back(texts);
    }
    EXPECT_EQ(actual, expected);

    const QByteArray bytes = Read_File_Bytes(App_Dir + QStringLiteral("/Ethernet_Update.xml"));
    EXPECT_EQ(bytes.contains("Sim52018.sim"), c.Option != 2)
        << "the firmware is named only when it is written";
}

INSTANTIATE_TEST_SUITE_P(Options, Updater_Parameter_File,
                         ::testing::Values(TOption_Case{0, true, {Firmware, First_Bank, Second_Bank}},
                                           TOption_Case{0, false, {Firmware, First_Bank, Second_Bank}},
                                           TOption_Case{1, true, {Firmware}},
                                           TOption_Case{1, false, {Firmware}},
                                           TOption_Case{2, true, {First_Bank, Second_Bank}},
                                           TOption_Case{2, false, {First_Bank, Second_Bank}}));

TEST_F(Updater_Parameter_File, Second_Update_Replaces_The_Whole_File)
{
    // The first file is the longer one, three operations against two, so anything left of it
    // behind the second would show.
    ASSERT_EQ(Write(0, true, QStringLiteral("10.1.1.1")), QString());
    ASSERT_EQ(Write(2, false, QStringLiteral("10.1.1.2")), QString());
    const pugi::xml_node root = Load();
    EXPECT_STREQ(root.child("IP_Address_Dev").child_value(), "10.1.1.2");
    std::vector<std::string> starts;
    for (pugi::xml_node operation : root.child("Operations").children("Operation"))
        starts.push_back(operation.child("Ope_Start_Address").child_value());
    EXPECT_EQ(starts, (std::vector<std::string>{"0x07000", "0x80000"}));
    EXPECT_EQ(std::distance(root.children("Operations").begin(), root.children("Operations").end()), 1);
}

TEST_F(Updater_Parameter_File, Paths_Are_Absolute_And_Utf8)
{
    // A configuration folder given relative to the working folder, with non-ASCII letters.
    const QString saved_cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    // This folder is not created: the path has to become absolute without it.
    Project_Dir = QStringLiteral("Program/PROJECTS/Umspannwerk Süd");
    const QString error = Write(2, true);
    // The working folder belongs to the whole process. It is put back before the ASSERT, which
    // could leave the test early.
    QDir::setCurrent(saved_cwd);
    ASSERT_EQ(error, QString());
    const pugi::xml_node root = Load();
    // The first operation under option 2 is the first bank. A missing element would give an empty
    // text here, so the comparison fails without a crash.
    const QString bank1 =
        QString::fromUtf8(root.child("Operations").child("Operation").child("Ope_FileName").child_value());
    EXPECT_EQ(bank1, Dir.path() + QStringLiteral("/Program/PROJECTS/Umspannwerk Süd/bin/bank1.bin"));
    EXPECT_TRUE(QDir::isAbsolutePath(bank1));
}

TEST_F(Updater_Parameter_File, Unwritable_Program_Folder_Gives_The_Error_And_Keeps_The_Old_File)
{
    ASSERT_EQ(Write(1, true), QString());
    const QByteArray before = Read_File_Bytes(App_Dir + QStringLiteral("/Ethernet_Update.xml"));
    const QString saved = App_Dir;
    // The parent of this folder is missing too. The writer has to report that and not create the
    // folders.
    App_Dir = Dir.path() + QStringLiteral("/missing/folder");
    EXPECT_FALSE(Write(0, true).isEmpty());
    EXPECT_FALSE(QFile::exists(App_Dir + QStringLiteral("/Ethernet_Update.xml")));
    EXPECT_EQ(Read_File_Bytes(saved + QStringLiteral("/Ethernet_Update.xml")), before);
}

} // namespace
