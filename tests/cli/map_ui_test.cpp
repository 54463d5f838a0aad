// tessara-cli map, and the map's warnings in tessara-cli check.
#include "cli/cli_process.h"

#include "lang/lang_strings.h"
#include "tables/data_array_map.h"
#include "tables/data_array_picture.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Relative to the test data folder. This file has four problems, and the expected texts below name
// its rows and bytes.
const QString Overlap_Variables = QStringLiteral("map/overlap/IEC61850_Variables.xml");

// A configuration that passes every check of the forms, with the given variables file.
QString Configuration(const QTemporaryDir& dir, const QString& variables)
{
    // Brings a full set of files, of which the variables file is then exchanged.
    Copy_Fixture_Files(QStringLiteral("compiler/full"), dir.path());
    const QString path = dir.filePath(QStringLiteral("IEC61850_Variables.xml"));
    // QFile::copy does not overwrite, so without this the fixture's own variables file would stay
    // and the tests would look at the wrong rows.
    QFile::remove(path);
    QFile::copy(Test_Data(variables), path);
    // TLS off, so that only the data array's warnings are printed.
    const QString par_gen = dir.filePath(QStringLiteral("ParGen.xml"));
    // A plain text replacement: it works only while the fixture spells the element exactly like
    // this, and otherwise leaves the file as it is without a failure.
    Write_File_Bytes(par_gen, Read_File_Bytes(par_gen).replace("<TLS_Server_Enable>1</TLS_Server_Enable>",
                                                                "<TLS_Server_Enable>0</TLS_Server_Enable>"));
    // Only a path. The caller has to keep dir alive while it is used, since its destructor deletes
    // the folder.
    return dir.path();
}

// A run as a script on a machine without any display would start it.
TCli_Result Run_Without_Display(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The platform variable goes too: a test run that sets it for its own windows would otherwise
    // pass it on and hide that the command needs a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    // Has to be set before the process starts; later it would have no effect.
    process.setProcessEnvironment(environment);
    return Run_Process(process, QStringLiteral(TESSARA_CLI), arguments);
}

TEST(Cli_Map, Json_Of_A_Fixture_Is_Exactly_The_Documented_Object)
{
    QTemporaryDir dir;
    const TCli_Result run = Run_Tessara_Cli(
        {QStringLiteral("map"), Configuration(dir, Overlap_Variables), QStringLiteral("--json")});
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    // The whole output is compared, so the order of the keys, the spacing and the final line break
    // are part of what is promised.
    EXPECT_EQ(run.Out, QString::fromUtf8(Read_File_Bytes(Test_Data(QStringLiteral("map/overlap/map.json")))));
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
}

TEST(Cli_Map, Prints_One_Line_Per_Problem_And_Exits_0_Either_Way)
{
    QTemporaryDir dir;
    TCli_Result run = Run_Tessara_Cli({QStringLiteral("map"), Configuration(dir, Overlap_Variables)});
    EXPECT_EQ(run.Code, 0);
    // Overlaps come first, then rows past the end, then equal names. Rows 6 and 7 appear twice
    // because they share a byte and a name, and each problem has its own line.
    EXPECT_EQ(run.Out, QStringLiteral("rows 3 and 4 overlap at byte 9\n"
                                      "rows 6 and 7 overlap at byte 12\n"
                                      "row 8 runs past the end of the data array at bytes 1438-1439\n"
                                      "rows 6 and 7 have the same name \"Pump_Fault\"\n"));

    // A map without problems prints nothing at all and no word of success, so a script can test
    // for empty output.
    QTemporaryDir clean;
    run = Run_Tessara_Cli(
        {QStringLiteral("map"), Configuration(clean, QStringLiteral("map/eight/IEC61850_Variables.xml"))});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, QString());

    // No variables file: an empty array.
    QTemporaryDir empty;
    // The folder exists but holds no file. That counts as zero bytes used, unlike a folder that
    // does not exist, which is refused with 1.
    run = Run_Tessara_Cli({QStringLiteral("map"), empty.path(), QStringLiteral("--json")});
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(run.Out.contains(QStringLiteral("\"used_bytes\": 0,"))) << run.Out.toStdString();
}

// A command line that map turns down. Code tells two kinds apart: 2 when the arguments themselves
// are wrong, 1 when they are well formed but a folder or file fails.
struct TMap_Refusal {
    const char* Title;
    QStringList Arguments; // "DIR" stands for a configuration folder
    int Code;
    const char* Err; // part of standard error
};

void PrintTo(const TMap_Refusal& c, std::ostream* os)
{
    *os << c.Title;
}

// Nothing is shared between the cases, as each test body makes its own folder.
class Cli_Map_Refusal : public ::testing::TestWithParam<TMap_Refusal> {};

TEST_P(Cli_Map_Refusal, Exit_Code_And_Message)
{
    const TMap_Refusal& c = GetParam();
    QTemporaryDir dir;
    Configuration(dir, Overlap_Variables);
    // XML cut off inside a tag, in a folder of its own, so the valid configuration beside it
    // remains usable for the other cases.
    Write_File_Bytes(dir.filePath(QStringLiteral("broken/IEC61850_Variables.xml")),
                     "<IEC61850_Variables><row");
    QStringList arguments{QStringLiteral("map")};
    // The real folder is known only now, so the placeholder is replaced here: "DIR/none/map.png"
    // keeps all after its first three characters and becomes "<folder>/none/map.png". Arguments
    // that do not start with it pass unchanged.
    for (const QString& a : c.Arguments)
        arguments << (a.startsWith(QStringLiteral("DIR")) ? dir.path() + a.mid(3) : a);
    const TCli_Result run = Run_Tessara_Cli(arguments);
    EXPECT_EQ(run.Code, c.Code) << run.Out.toStdString() << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Err))) << run.Err.toStdString();
}

// The option errors come first with status 2, the failures of folders and files after them with 1.
// picture_not_writable aims at a folder that does not exist, which fails whatever rights the user
// has.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cli_Map_Refusal,
    ::testing::Values(
        TMap_Refusal{"no_folder", {}, 2, "missing CONFIG_DIR"},
        TMap_Refusal{"two_folders", {"DIR", "DIR"}, 2, "only one CONFIG_DIR"},
        TMap_Refusal{"unknown_option", {"DIR", "--strict"}, 2, "unknown option '--strict'"},
        TMap_Refusal{"picture_without_file", {"DIR", "--svg"}, 2, "needs a value"},
        TMap_Refusal{"two_pictures_of_a_kind", {"DIR", "--png", "a.png", "--png", "b.png"}, 2, "given twice"},
        TMap_Refusal{"missing_folder", {"DIR/none"}, 1, "no such folder"},
        TMap_Refusal{"file_not_xml", {"DIR/broken"}, 1, "IEC61850_Variables.xml"},
        TMap_Refusal{"picture_not_writable", {"DIR", "--png", "DIR/none/map.png"}, 1, "map.png"}),
    [](const ::testing::TestParamInfo<TMap_Refusal>& info) { return info.param.Title; });

// Both ways of giving a value are used in one run: the PNG path as a separate argument, the SVG
// path after an equals sign.
TEST(Cli_Map, Draws_The_Window_Picture_Without_A_Display)
{
    QTemporaryDir dir;
    const QString config = Configuration(dir, Overlap_Variables);
    const QString png = dir.filePath(QStringLiteral("map.png"));
    const QString svg = dir.filePath(QStringLiteral("picture")); // the option names the format
    const TCli_Result run = Run_Without_Display(
        {QStringLiteral("map"), config, QStringLiteral("--png"), png, QStringLiteral("--svg=") + svg});
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, QString());

    // The same picture as the window's, drawn here from the same map.
    const TData_Array_Map map = Read_Data_Array_Map(config + QStringLiteral("/IEC61850_Variables.xml")).Map;
    // Computed from the same map as the picture, so the size and the cells looked up below hold no
    // fixed pixel numbers.
    const TMap_Layout layout(map);
    const QImage image(png, "PNG");
    // A missing or unreadable file gives a null image, and the comparisons after it would only add
    // noise.
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), layout.Size());
    const QImage expected = QImage::fromData(Data_Array_Map_Png(map, TLang_Strings()), "PNG");
    // Both go to one pixel format first, so that the comparison is about colours and not about how
    // each image was stored.
    EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    // Byte 9 is where rows 3 and 4 overlap, so its cell has the warning colour, while byte 0 has
    // the first variable's. The point lies a few pixels inside the cell's corner.
    EXPECT_EQ(image.pixelColor(layout.Cell_Rect(9).topLeft() + QPoint(3, 5)), Map_Picture::Warning_Color);
    EXPECT_EQ(image.pixelColor(layout.Cell_Rect(0).topLeft() + QPoint(3, 5)), Map_Picture::Variable_Color(0));

    const QByteArray svg_text = Read_File_Bytes(svg);
    EXPECT_TRUE(svg_text.startsWith("<?xml")) << svg_text.left(100).constData();
    EXPECT_TRUE(svg_text.contains("<svg"));
    // The same four problems that map prints as lines for this fixture.
    EXPECT_TRUE(svg_text.contains("Problems: 4"));
}

TEST(Cli_Check_Map, Warnings_Follow_The_Variables_Result_And_Only_Strict_Fails_On_Them)
{
    QTemporaryDir dir;
    const QString config = Configuration(dir, Overlap_Variables);
    // Only the start of the output: check goes on after the last table file. The warnings stand
    // right below the file they belong to, worded as map words them.
    const QString expected =
        QStringLiteral("ParGen.xml: ok\n"
                       "IEC61850_Variables.xml: ok\n"
                       "warning: rows 3 and 4 overlap at byte 9\n"
                       "warning: rows 6 and 7 overlap at byte 12\n"
                       "warning: row 8 runs past the end of the data array at bytes 1438-1439\n"
                       "warning: rows 6 and 7 have the same name \"Pump_Fault\"\n"
                       "TLS_Known_Cert.xml: ok\n");
    TCli_Result run = Run_Tessara_Cli({QStringLiteral("check"), config});
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.startsWith(expected)) << run.Out.toStdString();
    // The same text as before with another exit status: --strict changes how the result counts,
    // not what is said.
    run = Run_Tessara_Cli({QStringLiteral("check"), config, QStringLiteral("--strict")});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Out.startsWith(expected)) << run.Out.toStdString();

    // Without warnings --strict changes nothing.
    QTemporaryDir clean;
    run = Run_Tessara_Cli({QStringLiteral("check"),
                           Configuration(clean, QStringLiteral("map/eight/IEC61850_Variables.xml")),
                           QStringLiteral("--strict")});
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
    EXPECT_FALSE(run.Out.contains(QStringLiteral("warning")));

    // A finding stays a finding; the warnings of a file that cannot be read are not known.
    Write_File_Bytes(dir.filePath(QStringLiteral("IEC61850_Variables.xml")), "<IEC61850_Variables><row");
    run = Run_Tessara_Cli({QStringLiteral("check"), config});
    // Status 1 without --strict, since a file that cannot be read is a finding in itself.
    EXPECT_EQ(run.Code, 1);
    EXPECT_FALSE(run.Out.contains(QStringLiteral("warning"))) << run.Out.toStdString();

    run = Run_Tessara_Cli({QStringLiteral("check"), QStringLiteral("--help")});
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Usage: tessara-cli check CONFIG_DIR [--strict]")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("--strict   a warning is a finding too (exit status 1)")));
}

} // namespace
