// Start-up of the configurator to its first shown main window, against a bare Qt window
// program showing one line of text; and loading every interface text from a full language file.
//
// The program runs itself as the child of each measurement: "--child tessara" builds the
// main window in a fresh program folder, "--child bare" a plain QWidget; both end as soon
// as their window has painted for the first time; the time to that paint (what the user
// waits for) is what is measured.
#include "session/app_state.h"
#include "app/main_window.h"
#include "lang/lang_strings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

QString Self_Path;
QString Program_Folder;

int Run_Child(int argc, char** argv, const char* kind)
{
    QApplication application(argc, argv);
    std::unique_ptr<QWidget> window;
    TApp_State app;
    if (std::strcmp(kind, "tessara") == 0) {
        app.Set_App_Dir(QString::fromLocal8Bit(argv[3]));
        app.Start_Up();
        window = std::make_unique<TFTessaraFirmWare>(app);
    } else {
        // A hello-world window: one line of text, so both programs pay for loading
        // the system's fonts, which any window with text needs.
        window = std::make_unique<QWidget>();
        window->resize(694, 440);
        auto* label = new QLabel(QStringLiteral("Hello"), window.get());
        label->move(16, 16);
    }
    // The measurement ends when the window has painted for the first time.
    struct TFirst_Paint : QObject {
        bool Painted = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !Painted) {
                Painted = true;
                // The parent takes the time of the first paint from here.
                std::printf("%lld\n", static_cast<long long>(
                                          std::chrono::steady_clock::now().time_since_epoch().count()));
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
            return false;
        }
    } first_paint;
    // A main window paints through its central widget.
    auto* main_window = qobject_cast<QMainWindow*>(window.get());
    (main_window ? main_window->centralWidget() : window.get())->installEventFilter(&first_paint);
    window->show();
    return application.exec();
}

void Start(benchmark::State& state, const char* kind)
{
    for (auto _ : state) {
        QProcess child;
        const auto started = std::chrono::steady_clock::now().time_since_epoch().count();
        child.start(Self_Path, {QStringLiteral("--child"), QString::fromLatin1(kind), Program_Folder});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            state.SkipWithError("child failed");
            break;
        }
        const long long painted = child.readAllStandardOutput().trimmed().toLongLong();
        state.SetIterationTime(double(painted - started) / 1e9);
    }
}

void BM_Start_Bare_Window(benchmark::State& state) { Start(state, "bare"); }
void BM_Start_Configurator(benchmark::State& state) { Start(state, "tessara"); }

void BM_Load_Texts_Full_Language_File(benchmark::State& state)
{
    QTemporaryDir dir;
    QString content;
    for (int i = 0; i < TLang_Strings::Count; ++i)
        content += QStringLiteral("STR%1 = Testo numero %1 della lingua di prova /#/ commento\r\n").arg(i);
    QFile file(dir.filePath(QStringLiteral("Full.lng")));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray("\xEF\xBB\xBF") + content.toUtf8());
    file.close();
    TLang_Strings texts;
    for (auto _ : state) {
        QString language = QStringLiteral("Full");
        texts.Load_Texts(dir.path(), language);
        benchmark::DoNotOptimize(texts[4099]);
    }
}

// A language file with one line of 100 MB (a file gone wrong): the line is skipped as it
// is read, never held, so the start-up waits only for the disk.
void BM_Load_Texts_One_100_MB_Line(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Huge.lng")));
    file.open(QIODevice::WriteOnly);
    file.write("\xEF\xBB\xBFSTR16 = Apri\r\nSTR15 = ");
    file.write(QByteArray(100 * 1024 * 1024, 'x'));
    file.write("\r\nSTR17 = Aggiorna\r\n");
    file.close();
    TLang_Strings texts;
    for (auto _ : state) {
        QString language = QStringLiteral("Huge");
        texts.Load_Texts(dir.path(), language);
        benchmark::DoNotOptimize(texts[17]);
    }
}

BENCHMARK(BM_Start_Bare_Window)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_Start_Configurator)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_Load_Texts_Full_Language_File)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load_Texts_One_100_MB_Line)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return Run_Child(argc, argv, argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    Self_Path = QCoreApplication::applicationFilePath();
    QTemporaryDir folder;
    Program_Folder = folder.path();
    QDir(Program_Folder).mkpath(QStringLiteral("LANGUAGE"));
    QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/English.lng"),
                Program_Folder + QStringLiteral("/LANGUAGE/English.lng"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
