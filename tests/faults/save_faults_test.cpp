// Saves that the file system refuses: a full disk and a read-only folder. Each save
// reports the error and leaves the file that was there byte for byte, with no
// temporary file beside it.
#include "fault_support.h"

#include "compiler/bank_compiler.h"
#include "compiler/bank_files.h"
#include "params/par_gen.h"
#include "session/app_settings.h"
#include "support/test_support.h"
#include "tables/iec61850_variables_file.h"
#include "tables/tls_known_cert_file.h"
#include "update/updater_params.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace {

TCompiled_Banks Compile_Fixture(const char* name)
{
    const QString dir = Test_Data(QStringLiteral("compiler/%1").arg(QLatin1String(name)));
    return Compile_Configuration({dir + QStringLiteral("/ParGen.xml"),
                                  dir + QStringLiteral("/IEC61850_Variables.xml"),
                                  dir + QStringLiteral("/TLS_Known_Cert.xml")},
                                 u'.');
}

TPar_Gen Par_Gen_With_Key(const QString& key)
{
    TPar_Gen par;
    par.TLS_Server_Key = key;
    par.NTP_Poll_Time = QStringLiteral("60");
    return par;
}

QVector<TIEC61850_Variable_Row> Variables(int count)
{
    QVector<TIEC61850_Variable_Row> rows;
    for (int i = 0; i < count; ++i) {
        TIEC61850_Variable_Row row = New_IEC61850_Row();
        row[IEC61850_Col::Name] = QStringLiteral("Var%1").arg(i);
        row[IEC61850_Col::Length] = QStringLiteral("4");
        row[IEC61850_Col::Position] = QString::number(i * 4);
        rows << row;
    }
    return rows;
}

QVector<TTLS_Known_Cert_Row> Certificates(int count)
{
    QVector<TTLS_Known_Cert_Row> rows;
    for (int i = 0; i < count; ++i)
        rows << TTLS_Known_Cert_Row{true, QStringLiteral("cert %1 ").arg(i).repeated(200), QString()};
    return rows;
}

// A file the program writes: the old version is saved first, then the new one (larger,
// so that it needs room of its own) meets the fault.
struct TSave_Case {
    const char* Name;
    QStringList Files; // relative to the folder
    std::function<QString(const QString& folder, bool new_version)> Save;
};

std::vector<TSave_Case> Save_Cases()
{
    return {
        {"ParGen.xml",
         {QStringLiteral("ParGen.xml")},
         [](const QString& folder, bool new_version) {
             return Write_ParGen(folder + QStringLiteral("/ParGen.xml"),
                                 Par_Gen_With_Key(new_version ? QStringLiteral("new key ").repeated(3000)
                                                              : QStringLiteral("old key")));
         }},
        {"IEC61850_Variables.xml",
         {QStringLiteral("IEC61850_Variables.xml")},
         [](const QString& folder, bool new_version) {
             return Save_IEC61850_Variables(folder + QStringLiteral("/IEC61850_Variables.xml"),
                                            Variables(new_version ? 50 : 2));
         }},
        {"TLS_Known_Cert.xml",
         {QStringLiteral("TLS_Known_Cert.xml")},
         [](const QString& folder, bool new_version) {
             return Save_TLS_Known_Cert(folder + QStringLiteral("/TLS_Known_Cert.xml"),
                                        Certificates(new_version ? 10 : 1));
         }},
        {"Tessara.xml",
         {QStringLiteral("Tessara.xml")},
         [](const QString& folder, bool new_version) {
             TApp_Settings settings;
             settings.Project_Name =
                 new_version ? QStringLiteral("Bay ").repeated(5000) : QStringLiteral("Bay 1");
             return Save_Settings(folder + QStringLiteral("/Tessara.xml"), settings);
         }},
        {"bank files",
         {QStringLiteral("bin/bank1.bin"), QStringLiteral("bin/bank2.bin")},
         [](const QString& folder, bool new_version) {
             return Save_Bank_Files(folder + QStringLiteral("/bin"),
                                    Compile_Fixture(new_version ? "full" : "fallbacks"));
         }},
    };
}

enum class TFault { Full_Disk, Read_Only };

class Save_Faults : public ::testing::TestWithParam<TFault> {};

TEST_P(Save_Faults, Save_Reports_And_Leaves_The_Old_File)
{
    for (const TSave_Case& c : Save_Cases()) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        TScratch_Mount mount(dir.filePath(QStringLiteral("fs")), 64);
        if (!mount.Mounted())
            GTEST_SKIP() << mount.Skip_Reason().toStdString();
        const QString folder = mount.Path() + QStringLiteral("/config");
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/bin")));
        ASSERT_EQ(c.Save(folder, false), QString());

        QVector<QByteArray> old;
        for (const QString& file : c.Files)
            old << Read_File_Bytes(folder + u'/' + file);
        const QStringList entries = Folder_Entries(folder);
        const QStringList bin_entries = Folder_Entries(folder + QStringLiteral("/bin"));

        if (GetParam() == TFault::Full_Disk) {
            ASSERT_GT(mount.Fill(), 0);
            struct statvfs fs {};
            ASSERT_EQ(statvfs(QFile::encodeName(mount.Path()).constData(), &fs), 0);
            ASSERT_EQ(fs.f_bavail, 0u);
        } else {
            ASSERT_TRUE(mount.Remount_Read_Only()) << std::strerror(errno);
        }

        const QString error = c.Save(folder, true);
        EXPECT_FALSE(error.isEmpty());
        // The message names the file (or its folder) so the user knows what failed.
        const QString first = QFileInfo(c.Files.first()).fileName();
        EXPECT_TRUE(error.contains(first) || error.contains(QStringLiteral("bin"))) << error.toStdString();
        for (qsizetype i = 0; i < c.Files.size(); ++i)
            EXPECT_EQ(Read_File_Bytes(folder + u'/' + c.Files[i]), old[i]) << c.Files[i].toStdString();
        EXPECT_EQ(Folder_Entries(folder), entries);
        EXPECT_EQ(Folder_Entries(folder + QStringLiteral("/bin")), bin_entries);
    }
}

// A link in place of a file the program writes (or of the bin folder) would carry its
// bytes to wherever the link points: every writer refuses it, names the file and changes
// nothing, neither the link nor what it points at.
TEST(Save_Through_Link, Every_Writer_Refuses_And_Changes_Nothing)
{
    std::vector<TSave_Case> cases = Save_Cases();
    cases.push_back(
        {"Ethernet_Update.xml", {QStringLiteral("Ethernet_Update.xml")}, [](const QString& folder, bool) {
             TUpdater_Parameters parameters;
             parameters.Device_Address = QStringLiteral("127.0.0.1");
             parameters.App_Dir = folder;
             parameters.Project_Dir = folder;
             return Compile_XML_Parameter_New_Boot(parameters);
         }});
    cases.push_back({"bin folder", {QStringLiteral("bin")}, [](const QString& folder, bool) {
                         return Save_Bank_Files(folder + QStringLiteral("/bin"), Compile_Fixture("full"));
                     }});
    for (const TSave_Case& c : cases) {
        for (const QString& file : c.Files) {
            SCOPED_TRACE(std::string(c.Name) + " / " + file.toStdString());
            QTemporaryDir dir;
            const QString folder = dir.filePath(QStringLiteral("config"));
            const QString outside = dir.filePath(QStringLiteral("outside"));
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/bin")));
            ASSERT_TRUE(QDir().mkpath(outside));
            Write_File_Bytes(outside + QStringLiteral("/notes.txt"), "the user's notes");
            const QString path = folder + u'/' + file;
            QDir(path).removeRecursively();
            const QString target =
                file == QStringLiteral("bin") ? outside : outside + QStringLiteral("/notes.txt");
            ASSERT_TRUE(QFile::link(target, path));
            const QStringList before = Tree_Summary(dir.path());

            EXPECT_EQ(c.Save(folder, true),
                      QDir::toNativeSeparators(path) + QStringLiteral(": is a symbolic link; not written"));
            EXPECT_EQ(Tree_Summary(dir.path()), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, Save_Faults, ::testing::Values(TFault::Full_Disk, TFault::Read_Only),
                         [](const ::testing::TestParamInfo<TFault>& info) {
                             return info.param == TFault::Full_Disk ? "full_disk" : "read_only";
                         });

} // namespace
