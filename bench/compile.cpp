// Compiling a large hand-edited configuration (10,000 variables, 10 known certificates)
// against reading its three files: pugixml alone, expat alone (the full well-formedness
// check), the quick check that spares expat for plain files, and the program's loader.
// The compile should cost at most half as much again as the loader: the rest is the
// compiler's own work.
#include "common/xml_file.h"
#include "common/xml_quick_check.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_files.h"
#include "configurations.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <expat.h>
#include <cstdio>
#include <memory>

namespace {

// The configuration folder, written once for the whole run.
struct TLarge_Configuration {
    QTemporaryDir Dir;
    TConfig_Paths Paths = Bench_Configurations::Write_Large_Configuration(Dir.path());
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

// The three files' bytes, read once.
const QList<QByteArray>& File_Bytes()
{
    static const QList<QByteArray> files = [] {
        const TConfig_Paths& paths = Configuration().Paths;
        QList<QByteArray> read;
        for (const QString* file : {&paths.Par_Gen, &paths.IEC61850_Variables, &paths.TLS_Known_Cert}) {
            QFile f(*file);
            f.open(QIODevice::ReadOnly);
            read << f.readAll();
        }
        return read;
    }();
    return files;
}

void Count_Bytes(benchmark::State& state)
{
    qint64 bytes = 0;
    for (const QByteArray& data : File_Bytes())
        bytes += data.size();
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Check_Only(benchmark::State& state)
{
    const QList<QByteArray>& files = File_Bytes();
    for (auto _ : state) {
        for (const QByteArray& data : files) {
            XML_Parser parser = XML_ParserCreate("UTF-8");
            benchmark::DoNotOptimize(XML_Parse(parser, data.constData(), int(data.size()), XML_TRUE));
            XML_ParserFree(parser);
        }
    }
    Count_Bytes(state);
}
BENCHMARK(BM_Check_Only)->Unit(benchmark::kMillisecond);

// The quick check the loader runs first, which spares expat for these files.
void BM_Quick_Check_Only(benchmark::State& state)
{
    const QList<QByteArray>& files = File_Bytes();
    for (const QByteArray& data : files) {
        if (!Xml_Quick_Accept(data.constData(), std::size_t(data.size()))) {
            state.SkipWithError("the quick check does not take the configuration");
            return;
        }
    }
    for (auto _ : state) {
        for (const QByteArray& data : files)
            benchmark::DoNotOptimize(Xml_Quick_Accept(data.constData(), std::size_t(data.size())));
    }
    Count_Bytes(state);
}
BENCHMARK(BM_Quick_Check_Only)->Unit(benchmark::kMillisecond);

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
