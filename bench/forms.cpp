// From the click on a step or header button to the first frame of the form it opens, in
// the configurator's own process: Step 2 with every parameter filled, Step 3 with 50
// variables, Step 4 with 10 certificates, Step 5 (the compile and the bank files, then
// the update dialog), the update dialog alone, and Options. One frame is 16 ms.
// Then the data-array map beside Step 3: from the edit of a cell (what the cell editor
// hands the table when it closes) to the end of the map's next paint, the wait for the
// timer that gathers the edit's changes included.
//
// Each round starts this program again as a child ("--child FORM"), which builds the
// main window on a program folder holding the full configuration, waits until the window
// has painted and built its other windows (as after a start), and then clicks: the first
// opening of the form, then ten more. The form ends as soon as its first frame is out
// (every widget painted and the picture handed to the window system).
// The figures are medians over the rounds; with --instructions each form's first
// opening also runs once under callgrind, which counts the instructions from the click
// to the frame whatever the load of the machine.
//
//   bench_forms [--rounds N] [--instructions] [--folder DIR]
// With TESSARA_BENCH_SHOTS=DIR set, a child also saves each form's first frame there.
// --folder prepares the program folder in DIR and keeps it (to profile a child by hand).
// Runs on $DISPLAY when set (xcb), else on the offscreen platform.
#include "configurations.h"

#include "app/main_window.h"
#include "session/app_settings.h"
#include "session/app_state.h"
#include "tables/data_array_map_window.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "widgets/message_box_ui.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_COUNT_START() CALLGRIND_TOGGLE_COLLECT
#define BENCH_COUNT_STOP() CALLGRIND_TOGGLE_COLLECT
#else
#define BENCH_COUNT_START()
#define BENCH_COUNT_STOP()
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct TForm {
    const char* Key;
    const char* Title;
    // Clicked on the main window; "update" opens the update dialog alone and "bare" a
    // dialog with one label, the reference for what showing any dialog costs on the
    // platform (on X: the round trips to the server and the window manager).
    const char* Button;
};

const TForm Forms[] = {
    {"bare", "reference: a dialog with one label", "bare"},
    {"step2", "Step 2 parameters (every field filled)", "Btn_Prm_Gen"},
    {"step3", "Step 3 variables (50)", "Btn_IEC61850_Access"},
    {"step4", "Step 4 certificates (10)", "Btn_TLS_List_Certificates"},
    {"step5", "Step 5 compile, banks, update dialog", "Btn_CreateBin"},
    {"update", "update dialog alone", "update"},
    {"options", "Options", "Btn_Opz"},
    {"map", "map redrawn after an edit in Step 3", "map"},
};
constexpr int Repeats = 10;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Catches the first paint of a dialog and closes the dialog once that frame is out.
class TFirst_Frame : public QObject {
public:
    bool Counting = false;
    bool Framed = false;
    Clock::time_point Frame;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Framed || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window());
        if (!dialog)
            return false;
        Framed = true;
        // The whole window paints and goes to the window system within this event; the
        // zero timer runs right after it.
        QTimer::singleShot(0, dialog, [this, dialog] {
            Frame = Clock::now();
            if (Counting)
                BENCH_COUNT_STOP();
            if (const QString shots = qEnvironmentVariable("TESSARA_BENCH_SHOTS"); !shots.isEmpty())
                dialog->grab().save(shots + u'/' + dialog->objectName() + QStringLiteral(".png"));
            dialog->reject();
        });
        return false;
    }
};

void Settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Catches the end of the next paint of one widget (its frame handed to the window system).
class TNext_Paint : public QObject {
public:
    explicit TNext_Paint(QWidget* widget)
        : Widget(widget)
    {
        widget->installEventFilter(this);
    }
    bool Counting = false;
    bool Waiting = false;
    bool Painted = false;
    Clock::time_point Frame;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Waiting || watched != Widget || event->type() != QEvent::Paint)
            return false;
        Waiting = false;
        QTimer::singleShot(0, Widget, [this] {
            Frame = Clock::now();
            if (Counting)
                BENCH_COUNT_STOP();
            Painted = true;
        });
        return false;
    }

private:
    QWidget* Widget;
};

// Step 3 open with its map beside it; each round edits a cell that moves a variable in
// the data array and waits for the map's next paint.
int Run_Map(TFTessaraFirmWare& window, bool count, bool count_again)
{
    auto* variables = window.findChild<TFIEC61850_Variables*>();
    if (!variables)
        return 4;
    variables->show();
    Settle(200);
    variables->Btn_Map->click();
    QElapsedTimer exposing;
    exposing.start();
    QWindow* map_window = variables->FData_Array_Map->windowHandle();
    while (!(map_window && map_window->isExposed()) && exposing.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        map_window = variables->FData_Array_Map->windowHandle();
    }
    if (exposing.elapsed() >= 60000)
        return 3;
    Settle(200);

    TNext_Paint next_paint(variables->FData_Array_Map->Map_View);
    TGrid_Model* grid = variables->Grid();
    // Row 2 moves between its own place and a free stretch of the array.
    const QModelIndex cell = grid->index(1, IEC61850_Col::Position);
    const QString places[] = {grid->data(cell, Qt::EditRole).toString(), QStringLiteral("1000")};
    std::vector<double> times;
    const int first_counted = count_again ? 1 : 0;
    for (int k = 0; k <= (count ? first_counted : Repeats); ++k) {
        const bool counting = count && k == first_counted;
        next_paint.Painted = false;
        next_paint.Waiting = true;
        next_paint.Counting = counting;
        const Clock::time_point edit = Clock::now();
        if (counting)
            BENCH_COUNT_START();
        grid->setData(cell, places[(k + 1) % 2], Qt::EditRole);
        QElapsedTimer waiting;
        waiting.start();
        while (!next_paint.Painted && waiting.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!next_paint.Painted)
            return 5;
        times.push_back(Ms(edit, next_paint.Frame));
        Settle(20);
    }
    for (const double t : times)
        std::printf("%.3f\n", t);
    return 0;
}

int Run_Child(int argc, char** argv, const char* key, const char* folder, bool count, bool count_again)
{
    QApplication application(argc, argv);
    const TForm* form = nullptr;
    for (const TForm& f : Forms) {
        if (std::strcmp(f.Key, key) == 0)
            form = &f;
    }
    if (!form)
        return 2;

    TApp_State app;
    TMessage_Boxes messages(&app.Lang);
    app.Messages = &messages;
    app.Set_App_Dir(QString::fromLocal8Bit(folder));
    app.Start_Up();
    TFTessaraFirmWare window(app);
    window.show();
    QElapsedTimer exposing;
    exposing.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && exposing.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (exposing.elapsed() >= 120000)
        return 3;
    // As after a start: painted, the other windows built, the event queue quiet. Under
    // callgrind the building takes longer than the wait: the zero timers it started would
    // otherwise run inside the first counted opening.
    Settle(300);
    while (!window.findChild<QDialog*>(QStringLiteral("FBoot")) && exposing.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Settle(50);
    if (std::strcmp(form->Key, "map") == 0)
        return Run_Map(window, count, count_again);

    QDialog bare(&window);
    bare.resize(600, 400);
    QLabel bare_label(QStringLiteral("Hello"), &bare);
    bare_label.move(16, 16);

    TFirst_Frame first_frame;
    application.installEventFilter(&first_frame);
    const QString which = QString::fromLatin1(form->Button);
    auto* button = window.findChild<QPushButton*>(which);
    if (!button && which != u"update" && which != u"bare")
        return 4;
    std::vector<double> times;
    // Counting: the first opening, or with count_again the second.
    const int first_counted = count_again ? 1 : 0;
    for (int k = 0; k <= (count ? first_counted : Repeats); ++k) {
        const bool counting = count && k == first_counted;
        first_frame.Framed = false;
        first_frame.Counting = counting;
        const Clock::time_point click = Clock::now();
        if (counting)
            BENCH_COUNT_START();
        if (button)
            button->click();
        else if (which == u"update")
            window.Open_Update_Dialog();
        else
            bare.exec();
        if (!first_frame.Framed)
            return 5;
        times.push_back(Ms(click, first_frame.Frame));
        Settle(20);
    }
    for (const double t : times)
        std::printf("%.3f\n", t);
    return 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The instructions of the first opening, from valgrind's log; 0 when unavailable.
unsigned long long Count_First_Opening(const QString& self, const QString& key, const QString& folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral("/usr/bin/valgrind"),
                {QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                 QStringLiteral("--callgrind-out-file=/dev/null"), self, QStringLiteral("--child"), key,
                 folder, QStringLiteral("--count")});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        std::fprintf(stderr, "bench_forms: counting %s failed: %s\n", qPrintable(key),
                     child.readAllStandardError().right(600).constData());
        return 0;
    }
    const QString log = QString::fromLocal8Bit(child.readAllStandardError());
    // Processes the child starts (on X, a helper of the session bus) report their own
    // count, which is 0: the child's is the largest.
    unsigned long long count = 0;
    for (qsizetype at = log.indexOf(QStringLiteral("Collected : ")); at >= 0;
         at = log.indexOf(QStringLiteral("Collected : "), at + 1))
        count = std::max(count, log.mid(at + 12).section(u'\n', 0, 0).trimmed().toULongLong());
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return Run_Child(argc, argv, argv[2], argv[3], argc >= 5 && std::strncmp(argv[4], "--count", 7) == 0,
                         argc >= 5 && std::strcmp(argv[4], "--count-again") == 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    int rounds = 7;
    bool instructions = false;
    QString kept_folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--instructions") == 0)
            instructions = true;
        else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            kept_folder = QString::fromLocal8Bit(argv[++i]);
    }

    // A program folder whose settings open the full configuration at start.
    QTemporaryDir temporary;
    const QDir folder(kept_folder.isEmpty() ? temporary.path() : kept_folder);
    folder.mkpath(QStringLiteral("LANGUAGE"));
    QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/English.lng"),
                folder.filePath(QStringLiteral("LANGUAGE/English.lng")));
    Bench_Configurations::Write_Full_Form_Configuration(folder.filePath(QStringLiteral("PROJECTS/Bench")));
    TApp_Settings settings;
    settings.Project_Name = QStringLiteral("Bench");
    Bench_Configurations::Check(Save_Settings(folder.filePath(QLatin1String(Settings_File_Name)), settings));

    const QString self = QCoreApplication::applicationFilePath();
    if (rounds == 0)
        return 0;
    std::printf("platform %s; click to first frame, median of %d rounds (ms); 16.7 ms is one frame\n",
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                    ? "xcb"
                    : qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")),
                rounds);
    std::printf("  %-40s %9s %9s %14s\n", "form", "first", "again", "instructions");
    for (const TForm& form : Forms) {
        std::vector<double> first;
        std::vector<double> again;
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            child.start(self, {QStringLiteral("--child"), QString::fromLatin1(form.Key), folder.path()});
            if (!child.waitForFinished(60000) || child.exitCode() != 0) {
                std::fprintf(stderr, "bench_forms: %s failed (%d)\n", form.Key, child.exitCode());
                return 1;
            }
            const QStringList lines =
                QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            for (qsizetype k = 0; k < lines.size(); ++k)
                (k == 0 ? first : again).push_back(lines[k].toDouble());
        }
        const unsigned long long count =
            instructions ? Count_First_Opening(self, QString::fromLatin1(form.Key), folder.path()) : 0;
        std::printf("  %-40s %9.2f %9.2f %14llu\n", form.Title, Median(first), Median(again), count);
    }
    return 0;
}
