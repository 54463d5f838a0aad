// The data-array map of a large hand-edited variables list: the analysis must grow
// linearly with the number of variables, also when they all pile up on the same bytes
// (where comparing every pair would take 50 million comparisons for 10,000 variables).
#include "tables/data_array_map.h"
#include "common/xml_file.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// A list like a grown configuration's: the three types, lengths 1 to 4, every 100th
// name repeated; spread over the whole array, or all on the first bytes.
std::vector<TMap_Input> Variables(int count, bool piled_up)
{
    std::vector<TMap_Input> inputs;
    inputs.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        TMap_Input input;
        input.Row = i + 1;
        input.Name = QStringLiteral("Var_%1").arg(i % 100 == 99 ? i - 1 : i);
        TVariable_Place& place = input.Place;
        place.Data_Type = i % 3 == 2 ? Data_Type_Bit : i % 3 == 1 ? Data_Type_Float : Data_Type_Int;
        place.Length = place.Data_Type == Data_Type_Bit ? 1 : uint32_t(1 + i % 4);
        place.Position = piled_up ? uint32_t(i % 4) : uint32_t((i * 7) % 1440);
        place.Start_Bit = uint32_t(i % 8);
        inputs.push_back(std::move(input));
    }
    return inputs;
}

void Run_Analysis(benchmark::State& state, bool piled_up)
{
    const std::vector<TMap_Input> inputs = Variables(int(state.range(0)), piled_up);
    std::size_t problems = 0;
    for (auto _ : state) {
        const TData_Array_Map map = Analyse_Data_Array(inputs);
        problems = map.Problems.size();
        benchmark::DoNotOptimize(map.Used_Bytes);
    }
    state.counters["problems"] = double(problems);
    state.SetComplexityN(state.range(0));
}

void BM_Analyse_Spread(benchmark::State& state)
{
    Run_Analysis(state, false);
}
BENCHMARK(BM_Analyse_Spread)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_Analyse_Piled_Up(benchmark::State& state)
{
    Run_Analysis(state, true);
}
BENCHMARK(BM_Analyse_Piled_Up)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// What tessara-cli map and check do for 10,000 rows: read the file as the compile does,
// then analyse.
void BM_Read_Data_Array_Map_10000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IEC61850_Variables.xml"));
    {
        pugi::xml_document doc;
        pugi::xml_node root = New_Xml_Document(doc, "IEC61850_Variables", true);
        for (const TMap_Input& input : Variables(10000, false)) {
            pugi::xml_node row = root.append_child("row");
            const auto set = [&](const char* name, const QString& value) {
                row.append_attribute(name).set_value(value.toUtf8().constData());
            };
            set("Enable", QStringLiteral("Y"));
            set("Name", input.Name);
            set("Type", input.Place.Data_Type == Data_Type_Bit     ? QStringLiteral("Digital (Bit)")
                        : input.Place.Data_Type == Data_Type_Float ? QStringLiteral("Float")
                                                                   : QStringLiteral("Int"));
            set("Length", QString::number(input.Place.Length));
            set("Position", QString::number(input.Place.Position));
            set("StartBit", QString::number(input.Place.Start_Bit));
        }
        if (const QString error = Save_Xml_File(path, doc, File_Limits::Configuration_File);
            !error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
    }
    for (auto _ : state) {
        const TData_Array_Map_Read read = Read_Data_Array_Map(path);
        benchmark::DoNotOptimize(read.Map.Used_Bytes);
    }
}
BENCHMARK(BM_Read_Data_Array_Map_10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
