// What tessara-cli writes and reads when the folder or the command line names something
// other than a regular file, or something larger than a reader takes: every refusal
// leaves the bytes and nodes as they were, and no reader waits forever.
#include "cli_process.h"

#include "common/file_access.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads a FIFO to its end on a thread of its own, as a pipe's reader would.
class TFifo_Reader {
public:
    explicit TFifo_Reader(const QString& path)
        : Thread([this, path] {
            QFile in(path);
            if (in.open(QIODevice::ReadOnly))
                Data = in.readAll();
        })
    {
    }
    QByteArray Wait()
    {
        Thread.join();
        return Data;
    }

private:
    QByteArray Data;
    std::thread Thread;
};

// Writes data into a FIFO on a thread of its own, as a pipe's writer would.
class TFifo_Writer {
public:
    TFifo_Writer(const QString& path, const QByteArray& data)
        : Thread([path, data] {
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(data);
        })
    {
    }
    ~TFifo_Writer() { Thread.join(); }

private:
    std::thread Thread;
};

// What tessara-cli wrote on standard output, byte for byte.
QByteArray Cli_Output(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TESSARA_CLI), arguments);
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

class Disk_And_Streams : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Config = Dir.filePath(QStringLiteral("Bay 1"));
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
    }
    QString File(const char* name) const { return Config + u'/' + QLatin1String(name); }

    QTemporaryDir Dir;
    QString Config;
};

// A save that its own reader would refuse is not made: the old file stays.
TEST_F(Disk_And_Streams, No_Save_Outgrows_Its_Reader)
{
    struct TCase {
        const char* Title;
        const char* File;
        std::function<void(const QString& config, QString& csv)> Make; // the input grown large
        QStringList Arguments;                                         // %1 the CSV file
        qint64 Limit = File_Limits::Configuration_File;
    };
    const std::vector<TCase> cases = {
        // Every "&" becomes "&amp;": a CSV under its own limit gives a table file five
        // times as large.
        {"import_of_ampersands",
         "IEC61850_Variables.xml",
         [](const QString&, QString& csv) {
             QByteArray text =
                 "Enable,Name,Type,Length,Position,Conversion,MultiplicationFactor,Mnemonic\r\n";
             for (int i = 0; i < 50; ++i)
                 text += "Y,V" + QByteArray::number(i) + ",Int,2," + QByteArray::number(2 * i) + ",None,None,"
                         + QByteArray(300000, '&') + "\r\n";
             Write_File_Bytes(csv, text);
         },
         {QStringLiteral("import"), QStringLiteral("variables"), QStringLiteral("%1")}},
        // A '"' in a single-quoted value is written as "&quot;".
        {"resave_of_quotes",
         "IEC61850_Variables.xml",
         [](const QString& config, QString&) {
             Write_File_Bytes(
                 config + QStringLiteral("/IEC61850_Variables.xml"),
                 "<IEC61850_Variables><row Enable=\"Y\" Name=\"V\" Type=\"Int\" Length=\"2\" Position=\"0\" "
                 "Conversion=\"None\" MultiplicationFactor=\"None\" Mnemonic='"
                     + QByteArray(6000000, '"') + "'/></IEC61850_Variables>");
         },
         {QStringLiteral("resave")}},
        // A '>' in element text is written as "&gt;".
        {"resave_of_greater_than",
         "ParGen.xml",
         [](const QString& config, QString&) {
             QByteArray par = Read_File_Bytes(config + QStringLiteral("/ParGen.xml"));
             const qsizetype at = par.indexOf("<NTP_Server_URL>");
             ASSERT_GE(at, 0);
             const qsizetype end = par.indexOf("</NTP_Server_URL>", at);
             par.replace(at, end - at, "<NTP_Server_URL>" + QByteArray(10000000, '>'));
             Write_File_Bytes(config + QStringLiteral("/ParGen.xml"), par);
         },
         {QStringLiteral("resave")}},
        // A table file within its limit whose CSV is beyond what import takes.
        {"export_of_a_large_table",
         "points.csv",
         [](const QString& config, QString&) {
             QByteArray xml = "<IEC61850_Variables>";
             for (int i = 0; i < 50; ++i)
                 xml += "<row Enable=\"Y\" Name=\"V" + QByteArray::number(i) + "\" Mnemonic=\""
                        + QByteArray(400000, 'a') + "\"/>";
             Write_File_Bytes(config + QStringLiteral("/IEC61850_Variables.xml"),
                              xml + "</IEC61850_Variables>");
         },
         {QStringLiteral("export"), QStringLiteral("variables"), QStringLiteral("--out"),
          QStringLiteral("%1")},
         File_Limits::Csv_File},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
        QString csv = Config + QStringLiteral("/points.csv");
        Write_File_Bytes(csv, "an older export");
        c.Make(Config, csv);
        const QByteArray before = Read_File_Bytes(File(c.File));
        QStringList arguments = {c.Arguments.first(), Config};
        for (qsizetype i = 1; i < c.Arguments.size(); ++i)
            arguments << QString(c.Arguments[i]).replace(QStringLiteral("%1"), csv);
        const TCli_Result result = Run_Tessara_Cli(arguments);
        EXPECT_EQ(result.Code, 1) << result.Err.toStdString();
        EXPECT_TRUE(
            result.Err.contains(QDir::toNativeSeparators(File(c.File)) + QStringLiteral(": would be ")))
            << result.Err.toStdString();
        EXPECT_TRUE(result.Err.contains(
            QStringLiteral("more than the %1 bytes its readers take; not written").arg(c.Limit)))
            << result.Err.toStdString();
        EXPECT_EQ(Read_File_Bytes(File(c.File)), before);
    }
}

// A target in the configuration that is no regular file is refused and left as it is;
// an output the user names that is a FIFO or a device is written into as a stream.
TEST_F(Disk_And_Streams, Outputs_Are_Replaced_Only_When_They_Are_Files)
{
    // compile: a FIFO (and, as root, a device node) in place of a bank.
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "fifo");
        if (device && ::geteuid() != 0)
            continue;
        const QString bin = Config + QStringLiteral("/bin");
        QDir(bin).removeRecursively();
        ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("compile"), Config}).Code, 0);
        const QByteArray bank2 = Read_File_Bytes(bin + QStringLiteral("/bank2.bin"));
        const QString node = bin + QStringLiteral("/bank1.bin");
        QFile::remove(node);
        if (device)
            ASSERT_EQ(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else
            Make_Fifo(node);
        const TCli_Result result = Run_Tessara_Cli({QStringLiteral("compile"), Config});
        EXPECT_EQ(result.Code, 1);
        EXPECT_EQ(result.Out, QString());
        EXPECT_EQ(
            result.Err,
            QStringLiteral("tessara-cli compile: ") + QDir::toNativeSeparators(node)
                + (device ? QStringLiteral(": is a device, not a regular file; not written\n")
                          : QStringLiteral(": is a FIFO (named pipe), not a regular file; not written\n")));
        EXPECT_EQ(Node_Kind(node), device ? unsigned(S_IFCHR) : unsigned(S_IFIFO));
        EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/bank2.bin")), bank2);
    }

    // import: a FIFO in place of the table file.
    {
        const QString csv = Dir.filePath(QStringLiteral("points.csv"));
        ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("export"), Config, QStringLiteral("variables"),
                                   QStringLiteral("--out"), csv})
                      .Code,
                  0);
        const QString table = File("IEC61850_Variables.xml");
        QFile::remove(table);
        Make_Fifo(table);
        const TCli_Result result =
            Run_Tessara_Cli({QStringLiteral("import"), Config, QStringLiteral("variables"), csv});
        EXPECT_EQ(result.Code, 1);
        EXPECT_TRUE(result.Err.contains(QStringLiteral("is a FIFO (named pipe), not a regular file")))
            << result.Err.toStdString();
        EXPECT_EQ(Node_Kind(table), unsigned(S_IFIFO));
        QFile::remove(table);
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
    }

    // export and map: named outputs.
    const QByteArray csv = Cli_Output({QStringLiteral("export"), Config, QStringLiteral("variables")});
    {
        const TCli_Result full =
            Run_Tessara_Cli({QStringLiteral("export"), Config, QStringLiteral("variables"),
                             QStringLiteral("--out"), QStringLiteral("/dev/full")});
        EXPECT_EQ(full.Code, 1);
        EXPECT_TRUE(full.Err.contains(QStringLiteral("/dev/full: No space left on device")))
            << full.Err.toStdString();
        EXPECT_EQ(Node_Kind(QStringLiteral("/dev/full")), unsigned(S_IFCHR));
        const TCli_Result null =
            Run_Tessara_Cli({QStringLiteral("export"), Config, QStringLiteral("variables"),
                             QStringLiteral("--out"), QStringLiteral("/dev/null")});
        EXPECT_EQ(null.Code, 0) << null.Err.toStdString();
        EXPECT_EQ(Node_Kind(QStringLiteral("/dev/null")), unsigned(S_IFCHR));
        // Standard output by its name: whatever it is (here a pipe), it is written into.
        EXPECT_EQ(Cli_Output({QStringLiteral("export"), Config, QStringLiteral("variables"),
                              QStringLiteral("--out"), QStringLiteral("/dev/stdout")}),
                  csv);
    }
    {
        const QString fifo = Dir.filePath(QStringLiteral("export.fifo"));
        Make_Fifo(fifo);
        TFifo_Reader reader(fifo);
        const TCli_Result result = Run_Tessara_Cli(
            {QStringLiteral("export"), Config, QStringLiteral("variables"), QStringLiteral("--out"), fifo});
        EXPECT_EQ(result.Code, 0) << result.Err.toStdString();
        EXPECT_EQ(reader.Wait(), csv);
        EXPECT_EQ(Node_Kind(fifo), unsigned(S_IFIFO));
    }
    {
        const QString fifo = Dir.filePath(QStringLiteral("map.fifo"));
        Make_Fifo(fifo);
        TFifo_Reader reader(fifo);
        const TCli_Result result =
            Run_Tessara_Cli({QStringLiteral("map"), Config, QStringLiteral("--svg"), fifo});
        EXPECT_EQ(result.Code, 0) << result.Err.toStdString();
        EXPECT_TRUE(reader.Wait().contains("<svg"));
        EXPECT_EQ(Node_Kind(fifo), unsigned(S_IFIFO));
    }
}

// Inside a configuration only regular files are read, at once; a file the user names
// may be a stream.
TEST_F(Disk_And_Streams, Readers_Never_Wait_On_A_Fifo_In_A_Configuration)
{
    ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("compile"), Config}).Code, 0);
    const QString sent = Config + QStringLiteral("/bin/sent");
    ASSERT_TRUE(QDir().mkpath(sent));
    QFile::copy(Config + QStringLiteral("/bin/bank2.bin"), sent + QStringLiteral("/bank2.bin"));
    Make_Fifo(sent + QStringLiteral("/bank1.bin"));
    QElapsedTimer timer;
    timer.start();
    const TCli_Result diff = Run_Tessara_Cli({QStringLiteral("diff"), Config});
    EXPECT_EQ(diff.Code, 2);
    EXPECT_EQ(diff.Err, QStringLiteral("tessara-cli diff: ")
                            + QDir::toNativeSeparators(sent + QStringLiteral("/bank1.bin"))
                            + QStringLiteral(": is a FIFO (named pipe), not a regular file; not read\n"));
    EXPECT_LT(timer.elapsed(), 5000);

    // diff OLD NEW: a bank there may come through a pipe.
    const QString fed = Dir.filePath(QStringLiteral("fed"));
    ASSERT_TRUE(QDir().mkpath(fed));
    QFile::copy(Config + QStringLiteral("/bin/bank2.bin"), fed + QStringLiteral("/bank2.bin"));
    Make_Fifo(fed + QStringLiteral("/bank1.bin"));
    {
        TFifo_Writer writer(fed + QStringLiteral("/bank1.bin"),
                            Read_File_Bytes(Config + QStringLiteral("/bin/bank1.bin")));
        const TCli_Result same =
            Run_Tessara_Cli({QStringLiteral("diff"), Config + QStringLiteral("/bin"), fed});
        EXPECT_EQ(same.Code, 0) << same.Err.toStdString();
    }
    // ... and one that nobody feeds is given up, not waited for forever.
    const TCli_Result unfed = Run_Tessara_Cli({QStringLiteral("diff"), Config + QStringLiteral("/bin"), fed});
    EXPECT_EQ(unfed.Code, 2);
    EXPECT_TRUE(unfed.Err.contains(QStringLiteral("nothing was written into it for 10 s; not read")))
        << unfed.Err.toStdString();

    // import: the CSV from standard input, or from a pipe.
    const QByteArray csv = Cli_Output({QStringLiteral("export"), Config, QStringLiteral("variables")});
    // The table as import writes it, in the editor's shape.
    const QString csv_file = Dir.filePath(QStringLiteral("points.csv"));
    Write_File_Bytes(csv_file, csv);
    ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("import"), Config, QStringLiteral("variables"), csv_file}).Code,
              0);
    const QByteArray table = Read_File_Bytes(File("IEC61850_Variables.xml"));
    QFile::remove(File("IEC61850_Variables.xml"));
    {
        QProcess process;
        process.start(QStringLiteral(TESSARA_CLI),
                      {QStringLiteral("import"), Config, QStringLiteral("variables"), QStringLiteral("-")});
        ASSERT_TRUE(process.waitForStarted());
        process.write(csv);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(Read_File_Bytes(File("IEC61850_Variables.xml")), table);
        QFile::remove(File("IEC61850_Variables.xml"));
    }
    {
        const QString fifo = Dir.filePath(QStringLiteral("points.fifo"));
        Make_Fifo(fifo);
        TFifo_Writer writer(fifo, csv);
        const TCli_Result result =
            Run_Tessara_Cli({QStringLiteral("import"), Config, QStringLiteral("variables"), fifo});
        EXPECT_EQ(result.Code, 0) << result.Err.toStdString();
        EXPECT_EQ(Read_File_Bytes(File("IEC61850_Variables.xml")), table);
    }
}

// A link to nothing in bin/sent is named as such, not taken for a configuration that
// was never sent.
TEST_F(Disk_And_Streams, A_Dangling_Link_In_The_Kept_Pair_Is_Named)
{
    const QString sent = Config + QStringLiteral("/bin/sent");
    ASSERT_TRUE(QDir().mkpath(sent));
    ASSERT_TRUE(QFile::link(Dir.filePath(QStringLiteral("gone")), sent + QStringLiteral("/bank1.bin")));
    const TCli_Result diff = Run_Tessara_Cli({QStringLiteral("diff"), Config});
    EXPECT_EQ(diff.Code, 2);
    EXPECT_TRUE(diff.Err.startsWith(QStringLiteral("tessara-cli diff: ")
                                    + QDir::toNativeSeparators(sent + QStringLiteral("/bank1.bin"))
                                    + QStringLiteral(": a symbolic link to nothing")))
        << diff.Err.toStdString();
}

} // namespace
