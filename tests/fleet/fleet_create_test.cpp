// The judgement behind the Fleet window's preview: the same verdicts as the making that
// follows, and nothing written while judging.
#include "fleet/fleet_create.h"

#include "lang/lang_strings.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

struct TVerdict {
    int Line;
    QString Configuration;
    TFleet_Outcome Outcome;
    QString Column;
    QString Reason;
    QString Address;
    qsizetype Findings;

    bool operator==(const TVerdict&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TVerdict& v)
{
    return out << v.Line << ' ' << v.Configuration.toStdString() << ' ' << int(v.Outcome) << ' '
               << v.Column.toStdString() << ' ' << v.Reason.toStdString() << ' ' << v.Address.toStdString()
               << ' ' << v.Findings;
}

QVector<TVerdict> Verdicts(const QVector<TFleet_Unit>& units)
{
    QVector<TVerdict> verdicts;
    for (const TFleet_Unit& u : units)
        verdicts.append({u.Line, u.Configuration, u.Outcome, u.Column, u.Reason,
                         u.Address.value_or(QString()), u.Inspection.Findings.size()});
    return verdicts;
}

class Judge_Fleet : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Template = Dir.filePath(S("template"));
        Projects = Dir.filePath(S("PROJECTS"));
        QDir().mkpath(Template);
        for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
            ASSERT_TRUE(QFile::copy(Test_Data(S("compiler/full/") + S(file)), Template + u'/' + S(file)));
        // One unit is there already, with a folder of its own beside the files.
        QDir().mkpath(Projects + S("/Unit05/bin"));
        ASSERT_TRUE(
            QFile::copy(Test_Data(S("compiler/full/ParGen.xml")), Projects + S("/Unit05/ParGen.xml")));
        QDir().mkpath(Dir.filePath(S("pem")));
        Write_File_Bytes(Dir.filePath(S("pem/unit02.pem")),
                         "-----BEGIN CERTIFICATE-----\nVW5pdDAy\n-----END CERTIFICATE-----\n");
    }

    QTemporaryDir Dir;
    QString Template;
    QString Projects;
    TLang_Strings Lang;
};

TEST_P(Judge_Fleet, Tells_What_The_Making_Then_Does_And_Writes_Nothing)
{
    const TDevice_List list = Device_List_From_Csv("Configuration;Address;Ethernet_IP;Ethernet_TCP_Port;"
                                                   "TLS_Server_Server_Certificate_File;Eth_Conn_Device_Name\n"
                                                   "Unit01;010.0.0.1;172.16.5.11;;;\n"
                                                   "Unit02;;172.16.5.12;10010;pem/unit02.pem;dev-02\n"
                                                   "Unit03;;;10000;;\n"
                                                   "Unit04;;172.16.5.300;;;\n"
                                                   "Unit05;;172.16.5.15;;;north-5\n"
                                                   "unit01;;;;;\n"
                                                   "Unit07;;;;pem/missing.pem;\n",
                                                   Dir.path(), Lang);
    ASSERT_EQ(list.Error, QString());
    const TFleet_Template fleet_template = Read_Fleet_Template(Template);
    ASSERT_EQ(fleet_template.Error, QString());
    TFleet_Create_Request request;
    request.Projects_Dir = Projects;
    request.Replace_Values = GetParam();
    request.At = QDateTime(QDate(2027, 1, 2), QTime(12, 0), Qt::UTC);

    const QStringList before = Tree_Summary(Dir.path());
    const QVector<TVerdict> judged = Verdicts(Judge_Fleet_Create(fleet_template, list, request, Lang));
    EXPECT_EQ(Tree_Summary(Dir.path()), before) << "the judgement wrote something";

    const QVector<TVerdict> made = Verdicts(Fleet_Create(fleet_template, list, request, Lang));
    EXPECT_EQ(judged, made);

    // The verdicts themselves, so that two equal wrong answers cannot pass.
    const TFleet_Outcome existing = GetParam() ? TFleet_Outcome::Rewritten : TFleet_Outcome::Refused;
    const std::pair<TFleet_Outcome, const char*> expected[] = {
        {TFleet_Outcome::Created, ""},
        {TFleet_Outcome::Created, ""},
        {TFleet_Outcome::Refused, "Ethernet_TCP_Port"},
        {TFleet_Outcome::Refused, "Ethernet_IP"},
        {existing, GetParam() ? "" : "Configuration"},
        {TFleet_Outcome::Refused, "Configuration"},
        {TFleet_Outcome::Refused, "TLS_Server_Server_Certificate_File"},
    };
    ASSERT_EQ(judged.size(), std::size(expected));
    for (int k = 0; k < judged.size(); ++k) {
        SCOPED_TRACE(judged[k].Configuration.toStdString());
        EXPECT_EQ(judged[k].Line, k + 2);
        EXPECT_EQ(judged[k].Outcome, expected[k].first);
        EXPECT_EQ(judged[k].Column, S(expected[k].second));
        EXPECT_EQ(judged[k].Outcome == TFleet_Outcome::Refused, !judged[k].Reason.isEmpty());
    }
    EXPECT_EQ(judged[0].Address, S("10.0.0.1"));
    // The template's placeholders in the TLS fields are findings before the making too.
    EXPECT_GT(judged[0].Findings, 0);
    EXPECT_TRUE(judged[5].Reason.contains(S("line 2"))) << judged[5].Reason.toStdString();
    QStringList units = QDir(Projects).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    units.sort();
    EXPECT_EQ(units, (QStringList{S("Unit01"), S("Unit02"), S("Unit05")}));
}

INSTANTIATE_TEST_SUITE_P(Replace_Values, Judge_Fleet, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

} // namespace
