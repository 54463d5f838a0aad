// tessara-cli history: the records the update runs of the command line leave, as a
// table, as JSON and judged by --verify. Echo requests go to 127.0.0.1 only.
#include "cli/cli_process.h"

#include "update/sent_banks.h"
#include "update/update_record.h"
#include "update/updater_guard.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QString Sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

class Cli_History : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        App_Dir = Root.path() + QStringLiteral("/program");
        Config = Root.path() + QStringLiteral("/PROJECTS/Plant A");
        QDir().mkpath(App_Dir + QStringLiteral("/MASTER"));
        Write_File_Bytes(App_Dir + QStringLiteral("/MASTER/Sim52018.sim"), "image");
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_TEST_HELPERS "/helper_fake_updater"),
                                App_Dir + QStringLiteral("/Ethernet_Update.exe")));
    }

    TCli_Result Update(const QStringList& extra = {})
    {
        return Run_Tessara_Cli(QStringList{QStringLiteral("update"), Config, QStringLiteral("--ip"),
                                           QStringLiteral("127.0.0.1"), QStringLiteral("--app-dir"), App_Dir}
                               + extra);
    }
    TCli_Result History(const QStringList& extra = {})
    {
        return Run_Tessara_Cli(QStringList{QStringLiteral("history"), Config} + extra);
    }
    void Updater_Ends_With(int status)
    {
        Write_File_Bytes(App_Dir + QStringLiteral("/updater_exit_status"), QByteArray::number(status));
    }

    QTemporaryDir Root;
    QString App_Dir;
    QString Config;
};

// Three runs: sent (0), failed (3), refused beside a running updater (11). The table and
// the JSON tell them oldest first; the kept pair is the first run's all along.
TEST_F(Cli_History, Lists_Every_Run_Of_Update)
{
    ASSERT_EQ(Update({QStringLiteral("--option"), QStringLiteral("configuration")}).Code, 0);
    const QByteArray sent1 = Read_File_Bytes(Config + QStringLiteral("/bin/sent/bank1.bin"));
    const QByteArray sent2 = Read_File_Bytes(Config + QStringLiteral("/bin/sent/bank2.bin"));

    // Another configuration is compiled next: the failed run hands it over, and it is
    // not kept.
    Copy_Fixture_Files(QStringLiteral("compiler/fallbacks"), Root.path() + QStringLiteral("/other"));
    for (const char* name : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"}) {
        QFile::remove(Config + u'/' + QLatin1String(name));
        QFile::copy(Root.path() + QStringLiteral("/other/") + QLatin1String(name),
                    Config + u'/' + QLatin1String(name));
    }
    Updater_Ends_With(3);
    const TCli_Result failed = Update();
    EXPECT_EQ(failed.Code, 10) << failed.Err.toStdString();
    const QByteArray handed2 = Read_File_Bytes(Config + QStringLiteral("/bin/bank2.bin"));
    ASSERT_NE(handed2, sent2);
    EXPECT_EQ(Read_File_Bytes(Config + QStringLiteral("/bin/sent/bank1.bin")), sent1);
    EXPECT_EQ(Read_File_Bytes(Config + QStringLiteral("/bin/sent/bank2.bin")), sent2)
        << "a failed run keeps the pair sent before";

    QProcess sleeper;
    sleeper.start(QStringLiteral(TESSARA_TEST_HELPERS "/helper_sleeper"), {QStringLiteral("60000")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const TProcess_Identity running = Running_Process(pid_t(sleeper.processId()));
    Write_File_Bytes(App_Dir + u'/' + QLatin1String(Updater_Process_Name),
                     QByteArray::number(running.Pid) + ' ' + QByteArray::number(running.Start_Time) + '\n');
    Write_File_Bytes(App_Dir + QStringLiteral("/updater_starts.txt"), "");
    const TCli_Result refused = Update();
    sleeper.kill();
    sleeper.waitForFinished();
    EXPECT_EQ(refused.Code, 11) << refused.Err.toStdString();
    EXPECT_TRUE(refused.Err.contains(
        QStringLiteral("updater: Error!!! The updater of the earlier run is still running")))
        << refused.Err.toStdString();
    EXPECT_EQ(Read_File_Bytes(App_Dir + QStringLiteral("/updater_starts.txt")), QByteArray())
        << "nothing started";

    const TCli_Result table = History();
    ASSERT_EQ(table.Code, 0) << table.Err.toStdString();
    const QStringList lines = table.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << table.Out.toStdString();
    EXPECT_EQ(lines[0].simplified(), QStringLiteral("TIME ADDRESS OPTION RESULT EXIT CHANGES"));
    const auto cells = [&](int row) { return lines[row].simplified().split(u' ').mid(1); };
    EXPECT_EQ(cells(1), QStringList({"127.0.0.1", "configuration", "ended", "0", "-"}));
    EXPECT_EQ(cells(2).mid(0, 4), QStringList({"127.0.0.1", "firmware+configuration", "ended", "3"}));
    EXPECT_NE(cells(2)[4], QStringLiteral("-")) << "changes against the pair sent before";
    EXPECT_EQ(cells(3), QStringList({"127.0.0.1", "firmware+configuration", "refused", "-", "-"}));

    const TCli_Result json = History({QStringLiteral("--json")});
    ASSERT_EQ(json.Code, 0) << json.Err.toStdString();
    const QJsonArray records = QJsonDocument::fromJson(json.Out.toUtf8()).object().value("records").toArray();
    ASSERT_EQ(records.size(), 3);
    const QJsonObject first = records[0].toObject();
    EXPECT_TRUE(first.value("program").toString().startsWith(QStringLiteral("tessara-cli ")));
    EXPECT_EQ(first.value("bank1_sha256").toString(), Sha256(sent1));
    EXPECT_EQ(first.value("bank2_sha256").toString(), Sha256(sent2));
    EXPECT_TRUE(first.value("firmware_sha256").isNull()) << "the option writes no firmware";
    EXPECT_TRUE(first.value("changes").isNull());
    const QJsonObject second = records[1].toObject();
    EXPECT_EQ(second.value("bank2_sha256").toString(), Sha256(handed2));
    EXPECT_EQ(second.value("firmware_sha256").toString(), Sha256("image"));
    EXPECT_EQ(second.value("exit").toInt(-1), 3);
    EXPECT_EQ(second.value("message").toString(), QStringLiteral("updater ended with status 3"));
    EXPECT_TRUE(records[2].toObject().value("bank1_sha256").isNull());

    const TCli_Result verify = History({QStringLiteral("--verify")});
    EXPECT_EQ(verify.Code, 0) << verify.Out.toStdString() << verify.Err.toStdString();
    EXPECT_TRUE(verify.Out.endsWith(QStringLiteral("verify: sound\n"))) << verify.Out.toStdString();
}

// --verify's exit codes: 1 for each kind of break, named by line; 2 when there is
// nothing to judge.
TEST_F(Cli_History, Verify_Names_What_Broke)
{
    ASSERT_EQ(Update().Code, 0);
    ASSERT_EQ(Update().Code, 0);
    ASSERT_EQ(Update().Code, 0);
    const QString path = Update_History_Path(Config);
    const QByteArray whole = Read_File_Bytes(path);
    QList<QByteArray> lines = whole.split('\n');
    lines.removeLast();
    ASSERT_EQ(lines.size(), 3);

    struct TBreak {
        const char* Title;
        QByteArray History;
        const char* Says;
    };
    QByteArray edited = whole;
    edited.replace("\"address\":\"127.0.0.1\"", "\"address\":\"127.0.0.2\"");
    const QList<TBreak> breaks = {
        {"edited", lines[0].replace("127.0.0.1", "127.0.0.2") + '\n' + lines[1] + '\n' + lines[2] + '\n',
         "line 1: the record was edited (line 2 names another one)"},
        {"removed", whole.split('\n')[0] + '\n' + whole.split('\n')[2] + '\n',
         "line 2: a record before it was removed"},
        {"cut", whole.left(whole.size() - 30), "line 3: the record was cut short"},
    };
    for (const TBreak& b : breaks) {
        Write_File_Bytes(path, b.History);
        const TCli_Result run = History({QStringLiteral("--verify")});
        EXPECT_EQ(run.Code, 1) << b.Title;
        EXPECT_TRUE(run.Out.contains(QStringLiteral("\nverify: broken: ") + QLatin1String(b.Says)))
            << b.Title << ": " << run.Out.toStdString();
        const TCli_Result json = History({QStringLiteral("--verify"), QStringLiteral("--json")});
        EXPECT_EQ(json.Code, 1) << b.Title;
        const QJsonObject verdict =
            QJsonDocument::fromJson(json.Out.toUtf8()).object().value("verify").toObject();
        EXPECT_FALSE(verdict.value("sound").toBool(true)) << b.Title;
        EXPECT_TRUE(verdict.value("what").toString().startsWith(QLatin1String(b.Says))) << b.Title;
        // Without --verify the records that are whole are listed, the others named.
        const TCli_Result list = History();
        EXPECT_EQ(list.Code, 0) << b.Title;
    }
    Write_File_Bytes(path, whole.left(whole.size() - 30));
    const TCli_Result cut = History();
    EXPECT_TRUE(cut.Err.contains(QStringLiteral("warning: line 3: cut short"))) << cut.Err.toStdString();

    // The kept pair replaced by hand.
    Write_File_Bytes(path, whole);
    Write_File_Bytes(Config + QStringLiteral("/bin/sent/bank1.bin"), QByteArray(2048, '\0'));
    TCli_Result run = History({QStringLiteral("--verify")});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Out.contains(QStringLiteral("line 3: the kept pair of"))) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("(bank1.bin differs)"))) << run.Out.toStdString();

    // Nothing to judge: no folder, a history that is no regular file, usage.
    ASSERT_TRUE(QFile::remove(path));
    Make_Fifo(path);
    run = History({QStringLiteral("--verify")});
    EXPECT_EQ(run.Code, 2);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.Err.contains(QStringLiteral("history.jsonl"))) << run.Err.toStdString();
    EXPECT_EQ(Run_Tessara_Cli({QStringLiteral("history"), Root.path() + QStringLiteral("/none")}).Code, 2);
    EXPECT_EQ(Run_Tessara_Cli({QStringLiteral("history")}).Code, 2);
    EXPECT_EQ(Run_Tessara_Cli(
                  {QStringLiteral("history"), Config, QStringLiteral("--verify"), QStringLiteral("--verify")})
                  .Code,
              2);
}

// An update that stops at its compile or at its banks is in the history as not started,
// with the stage's reason, and without banks.
TEST_F(Cli_History, A_Run_That_Stops_At_Its_Compile_Or_Banks_Is_Recorded)
{
    Write_File_Bytes(Config + QStringLiteral("/ParGen.xml"), "<Par_Gen>");
    EXPECT_EQ(Update().Code, 3);
    QFile::remove(Config + QStringLiteral("/ParGen.xml"));
    Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
    ASSERT_TRUE(QDir().mkpath(Config + QStringLiteral("/bin/sent")));
    ::mkfifo(QFile::encodeName(Config + QStringLiteral("/bin/bank1.bin")).constData(), 0644);
    EXPECT_EQ(Update().Code, 4);

    const TCli_Result json = History({QStringLiteral("--json")});
    ASSERT_EQ(json.Code, 0) << json.Err.toStdString();
    const QJsonArray records =
        QJsonDocument::fromJson(json.Out.toUtf8()).object()[QStringLiteral("records")].toArray();
    ASSERT_EQ(records.size(), 2) << json.Out.toStdString();
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        EXPECT_EQ(record[QStringLiteral("result")].toString(), QStringLiteral("not_started"));
        EXPECT_TRUE(record[QStringLiteral("bank1_sha256")].isNull());
        EXPECT_EQ(record[QStringLiteral("address")].toString(), QStringLiteral("127.0.0.1"));
    }
    EXPECT_TRUE(
        records[0].toObject()[QStringLiteral("message")].toString().startsWith(QStringLiteral("compile: ")));
    EXPECT_TRUE(records[1].toObject()[QStringLiteral("message")].toString().contains(
        QStringLiteral("is a FIFO (named pipe), not a regular file; not written")));
    EXPECT_EQ(History({QStringLiteral("--verify")}).Code, 0);
}

TEST(Cli_History_Empty, Never_Updated_Is_An_Empty_Sound_History)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TCli_Result run =
        Run_Tessara_Cli({QStringLiteral("history"), dir.path(), QStringLiteral("--verify")});
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("no update recorded"))) << run.Err.toStdString();
    const TCli_Result json =
        Run_Tessara_Cli({QStringLiteral("history"), dir.path(), QStringLiteral("--json")});
    EXPECT_EQ(json.Code, 0);
    EXPECT_EQ(QJsonDocument::fromJson(json.Out.toUtf8()).object().value("records").toArray().size(), 0);
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "reading writes nothing";
}

} // namespace
