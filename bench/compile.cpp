// Compiling a large hand-edited configuration (10,000 variables, 10 known certificates)
// against reading its three files: pugixml alone, expat alone (the well-formedness check
// every file passes first) and the program's loader, which runs both. The compile should
// cost at most half as much again as the loader: the rest is the compiler's own work.
#include "common/xml_file.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <expat.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int Variable_Count = 10000;
constexpr int Certificate_Count = 10;

QString Certificate_Text(int n)
{
    QString text = QStringLiteral("-----BEGIN CERTIFICATE-----\n");
    for (int line = 0; line < 16; ++line)
        text += QStringLiteral("MIIDdzCCAl+gAwIBAgIEbm9yd2lrMA0GCSqGSIb3DQEBCwUAMGwx%1\n")
                    .arg(n * 100 + line, 12, 10, QLatin1Char('0'));
    return text + QStringLiteral("-----END CERTIFICATE-----");
}

void Save(const QString& path, const pugi::xml_document& doc)
{
    if (const QString error = Save_Xml_File(path, doc); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::abort();
    }
}

// The configuration folder, written once for the whole run.
struct TLarge_Configuration {
    QTemporaryDir Dir;
    TConfig_Paths Paths;

    TLarge_Configuration()
    {
        Paths = {Dir.path() + QStringLiteral("/ParGen.xml"),
                 Dir.path() + QStringLiteral("/IEC61850_Variables.xml"),
                 Dir.path() + QStringLiteral("/TLS_Known_Cert.xml")};
        {
            pugi::xml_document doc;
            pugi::xml_node root = New_Xml_Document(doc, "Par_Gen", true);
            const std::pair<const char*, QString> keys[] = {
                {"IEC61850_Server_IP1", QStringLiteral("10")},
                {"IEC61850_Server_IP2", QStringLiteral("0")},
                {"IEC61850_Server_IP3", QStringLiteral("0")},
                {"IEC61850_Server_IP4", QStringLiteral("7")},
                {"IEC61850_Server_EN_GAT", QStringLiteral("1")},
                {"IEC61850_Server_Port", QStringLiteral("102")},
                {"IEC61850_Server_Password", QStringLiteral("password")},
                {"Eth_Conn_Device_Name", QStringLiteral("bench")},
                {"Eth_Conn_Enable_DNS", QStringLiteral("1")},
                {"TLS_Server_Enable", QStringLiteral("1")},
                {"TLS_Server_Key", Certificate_Text(99)},
                {"TLS_Server_Key_Password", QStringLiteral("secret")},
                {"TLS_Server_Server_Certificate", Certificate_Text(98)},
                {"TLS_Server_Root_Certificate", Certificate_Text(97)},
                {"TLS_Server_Enable_Known_Cert", QStringLiteral("1")},
                {"NTP_Server_URL", QStringLiteral("pool.ntp.org")},
                {"NTP_Poll_Time", QStringLiteral("3600")}};
            for (const auto& [name, value] : keys)
                Append_Text_Element(root, name, value);
            Save(Paths.Par_Gen, doc);
        }
        {
            pugi::xml_document doc;
            pugi::xml_node root = New_Xml_Document(doc, "IEC61850_Variables", true);
            static const char* const types[] = {"Int", "Float", "Digital (Bit)"};
            static const char* const conversions[] = {"None", "Int to Float", "Float to Int"};
            static const char* const factors[] = {"None", "0,5", "1.25"};
            for (int i = 0; i < Variable_Count; ++i) {
                pugi::xml_node row = root.append_child("row");
                const std::string name = "Var_" + std::to_string(i);
                row.append_attribute("Enable").set_value(i % 50 == 49 ? "N" : "Y");
                row.append_attribute("Name").set_value(name.c_str());
                row.append_attribute("Type").set_value(types[i % 3]);
                row.append_attribute("Length").set_value("4");
                row.append_attribute("ReadOnly").set_value(i % 2 ? "Y" : "N");
                row.append_attribute("Position").set_value(std::to_string(i % 1438).c_str());
                row.append_attribute("StartBit").set_value(std::to_string(i % 8).c_str());
                row.append_attribute("Conversion").set_value(conversions[i % 3]);
                row.append_attribute("MultiplicationFactor").set_value(factors[i % 3]);
                row.append_attribute("Swap").set_value(i % 4 ? "N" : "Y");
                row.append_attribute("SwapWord").set_value(i % 5 ? "N" : "Y");
                row.append_attribute("Mnemonic").set_value("hand-edited row");
            }
            Save(Paths.IEC61850_Variables, doc);
        }
        {
            pugi::xml_document doc;
            pugi::xml_node root = New_Xml_Document(doc, "TLS_Server_Known_Cert", true);
            for (int i = 0; i < Certificate_Count; ++i) {
                pugi::xml_node row = root.append_child("row");
                row.append_attribute("Enable").set_value("Y");
                row.append_attribute("Certificate").set_value(Certificate_Text(i).toUtf8().constData());
                row.append_attribute("Mnemonic").set_value("client");
            }
            Save(Paths.TLS_Known_Cert, doc);
        }
    }
};

TLarge_Configuration& Configuration()
{
    static TLarge_Configuration configuration;
    return configuration;
}

void BM_Parse_Only(benchmark::State& state)
{
    const TConfig_Paths& paths = Configuration().Paths;
    const std::string files[] = {paths.Par_Gen.toStdString(), paths.IEC61850_Variables.toStdString(),
                                 paths.TLS_Known_Cert.toStdString()};
    constexpr unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi
                                 | pugi::parse_comments | pugi::parse_ws_pcdata_single;
    for (auto _ : state) {
        for (const std::string& file : files) {
            pugi::xml_document doc;
            const pugi::xml_parse_result result = doc.load_file(file.c_str(), options);
            benchmark::DoNotOptimize(result.status);
        }
    }
}
BENCHMARK(BM_Parse_Only)->Unit(benchmark::kMillisecond);

void BM_Check_Only(benchmark::State& state)
{
    const TConfig_Paths& paths = Configuration().Paths;
    QList<QByteArray> files;
    for (const QString* file : {&paths.Par_Gen, &paths.IEC61850_Variables, &paths.TLS_Known_Cert}) {
        QFile f(*file);
        f.open(QIODevice::ReadOnly);
        files << f.readAll();
    }
    for (auto _ : state) {
        for (const QByteArray& data : files) {
            XML_Parser parser = XML_ParserCreate("UTF-8");
            benchmark::DoNotOptimize(XML_Parse(parser, data.constData(), int(data.size()), XML_TRUE));
            XML_ParserFree(parser);
        }
    }
}
BENCHMARK(BM_Check_Only)->Unit(benchmark::kMillisecond);

// The program's loader on the same files (file read, check, parse, error text on failure):
// the part of the compile that is not the compiler's own work.
void BM_Load_Xml_File(benchmark::State& state)
{
    const TConfig_Paths& paths = Configuration().Paths;
    for (auto _ : state) {
        for (const QString* file : {&paths.Par_Gen, &paths.IEC61850_Variables, &paths.TLS_Known_Cert}) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(Load_Xml_File(*file, doc).size());
        }
    }
}
BENCHMARK(BM_Load_Xml_File)->Unit(benchmark::kMillisecond);

void BM_Compile(benchmark::State& state)
{
    const TConfig_Paths& paths = Configuration().Paths;
    std::size_t bank2 = 0;
    for (auto _ : state) {
        const TCompiled_Banks banks = Compile_Configuration(paths, u',');
        if (!banks.Ok()) {
            state.SkipWithError(qPrintable(banks.Error));
            break;
        }
        bank2 = std::size_t(banks.Bank2.size());
        benchmark::DoNotOptimize(banks.Bank2.constData());
    }
    state.counters["bank2_bytes"] = double(bank2);
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond);

void BM_Compile_And_Save(benchmark::State& state)
{
    const TConfig_Paths& paths = Configuration().Paths;
    const QString bin = Configuration().Dir.path() + QStringLiteral("/bin");
    for (auto _ : state) {
        const QString error = Save_Bank_Files(bin, Compile_Configuration(paths, u','));
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}
BENCHMARK(BM_Compile_And_Save)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
