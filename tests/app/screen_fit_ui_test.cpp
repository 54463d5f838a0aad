// Every window within the screen's available area, its button row in sight, and the
// places the windows are remembered at. test_app_ui_small_screen runs these on a
// 1024x600 screen at scale factor 1.5 (683x400 points); the plain run on the default one.
#include "app/main_window.h"
#include "fleet/fleet_window.h"
#include "params/tls_details_dialog.h"
#include "session/app_settings.h"
#include "session/app_state.h"
#include "support/keyboard_walk.h"
#include "support/test_support.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_server_known_cert_form.h"
#include "update/bank_changes_dialog.h"
#include "update/boot_dialog.h"
#include "update/config_warnings_dialog.h"
#include "update/update_history_dialog.h"
#include "widgets/csv_file_dialog_ui.h"
#include "widgets/grid_view_ui.h"
#include "widgets/screen_fit_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

class Screen_Fit : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Start(App, QString::fromLatin1(GetParam()));
    }

    void Start(TApp_State& app, const QString& language)
    {
        app.Set_App_Dir(Dir.path());
        app.Create_App_Folders();
        for (const char* file : {"Deutsch.lng", "English.lng", "Italiano.lng"})
            QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/") + QString::fromLatin1(file),
                        app.Language_Dir + u'/' + QString::fromLatin1(file));
        QDir().mkpath(app.Projects_Dir + QStringLiteral("/Bay 1"));
        TApp_Settings settings = Read_Settings(app.Settings_Path());
        settings.Language = language;
        settings.Project_Name = QStringLiteral("Bay 1");
        ASSERT_TRUE(Save_Settings(app.Settings_Path(), settings).isEmpty());
        app.Messages = &Messages;
        app.Start_Up();
        ASSERT_TRUE(app.Is_Config_Open());
    }

    // The window on screen, frame and all, with every button of its button row whole and
    // outside any scroll area; every other button reachable by scrolling.
    void Expect_Fits(QWidget* window)
    {
        SCOPED_TRACE(window->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QRect area = window->screen()->availableGeometry();
        // A window manager's frame is known once the window is mapped.
        (void)QTest::qWaitFor([&] { return area.contains(window->frameGeometry()); }, 1000);
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << "frame " << Text(window->frameGeometry()) << " area " << Text(area);
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(window) || b->window() != window || !qobject_cast<QPushButton*>(b))
                continue;
            QScrollArea* inside = nullptr;
            for (QWidget* p = b->parentWidget(); p && p != window; p = p->parentWidget()) {
                if (auto* s = qobject_cast<QScrollArea*>(p); s && s->widget() && s->widget()->isAncestorOf(b))
                    inside = s;
            }
            if (inside) {
                inside->ensureWidgetVisible(b);
                const QRect seen(b->mapTo(inside->viewport(), QPoint(0, 0)), b->size());
                EXPECT_TRUE(inside->viewport()->rect().contains(seen)) << b->objectName().toStdString();
                continue;
            }
            const QRect in_window(b->mapTo(window, QPoint(0, 0)), b->size());
            EXPECT_TRUE(window->rect().contains(in_window))
                << b->objectName().toStdString() << " at " << Text(in_window) << " in "
                << Text(window->rect());
        }
        // Scrolled, the content still comes before the button row in the Tab order.
        auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("SA_Fit"), Qt::FindDirectChildrenOnly);
        QWidget* strip = window->findChild<QWidget*>(QStringLiteral("P_Button"), Qt::FindDirectChildrenOnly);
        if (!strip)
            strip = window->findChild<QWidget*>(QStringLiteral("P_Fit_Buttons"), Qt::FindDirectChildrenOnly);
        if (scroll && strip) {
            std::vector<QWidget*> stops;
            for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
                if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(window))
                    stops.push_back(w);
            }
            const auto in_content =
                std::find_if(stops.begin(), stops.end(), [&](QWidget* w) { return !strip->isAncestorOf(w); });
            if (in_content != stops.end()) {
                EXPECT_TRUE(in_content == stops.begin())
                    << "the first Tab stop is " << stops.front()->objectName().toStdString();
            }
        }
        // A dialog's closing buttons never scroll (the main window has none: its header
        // scrolls with its steps).
        if (qobject_cast<QDialog*>(window) == nullptr)
            return;
        for (const char* name :
             {"Btn_OK", "Btn_Cancel", "Btn_Close", "Btn_Update", "LbButton1", "Btn_Stop"}) {
            auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name));
            if (!b || !b->isVisibleTo(window))
                continue;
            for (QWidget* p = b->parentWidget(); p && p != window; p = p->parentWidget())
                EXPECT_FALSE(qobject_cast<QScrollArea*>(p)) << name << " scrolls out of sight";
        }
    }

    static std::string Text(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    }

    QTemporaryDir Dir;
    TFake_Messages Messages;
    TApp_State App;
};

TEST_P(Screen_Fit, Every_Window_Opens_Within_The_Screen_With_Its_Buttons_In_Sight)
{
    TFTessaraFirmWare main_window(App);
    main_window.show();
    Expect_Fits(&main_window);
    // Steps 1 to 5 reachable, by scrolling where the window is smaller than its steps.
    main_window.Create_Windows();

    for (const char* name : {"FNew_Project", "FOpenConf"}) {
        auto* dialog = main_window.findChild<QDialog*>(QString::fromLatin1(name));
        ASSERT_NE(dialog, nullptr) << name;
        Place_On_Show(dialog, App.Settings);
        dialog->show();
        Expect_Fits(dialog);
        dialog->hide();
    }
    for (const char* name :
         {"FAbout", "FSoftOptions", "FParGen", "FIEC61850_Variables", "FTLS_Server_Known_Cert", "FBoot"}) {
        auto* dialog = main_window.findChild<QDialog*>(QString::fromLatin1(name));
        ASSERT_NE(dialog, nullptr) << name;
        dialog->show();
        Expect_Fits(dialog);
        App.Messages = nullptr; // no question on the way out
        dialog->hide();
        App.Messages = &Messages;
    }
    // The Fleet window with rows in its list, as after choosing a template and a list.
    const QString list = Dir.filePath(QStringLiteral("units.csv"));
    Write_File_Bytes(list, "Configuration;Address\r\nUnit01;127.0.0.2\r\nUnit02;127.0.0.3\r\n");
    {
        TFFleet fleet(App, &main_window);
        fleet.Set_Template_Config(QStringLiteral("Bay 1"));
        fleet.Set_List_File(list);
        fleet.show();
        Expect_Fits(&fleet);
        // Scrolled or not, the window opens on its first field, and Tab reaches every
        // button.
        ASSERT_TRUE(Activate_For_Keys(&fleet));
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName().toStdString() : std::string(), "CB_Template");
        const std::set<QWidget*> reached = Tab_Round(&fleet);
        for (QAbstractButton* b : Pressable_Buttons(&fleet))
            EXPECT_TRUE(reached.count(b)) << b->objectName().toStdString();
        fleet.hide();
    }

    auto* boot = main_window.findChild<TFBoot*>();
    TFBank_Changes changes(App, boot);
    TFUpdate_History history(App, boot);
    TFConfig_Warnings warnings(App, boot);
    TFTLS_Details details(App, &main_window);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&changes, &history, &warnings, &details}) {
        dialog->show();
        Expect_Fits(dialog);
        // A window that is mostly a list gives up the list's room rather than scrolling.
        if (auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("SA_Fit"))) {
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << dialog->objectName().toStdString();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << dialog->objectName().toStdString();
        }
        dialog->hide();
    }
}

// On a screen smaller than the window the steps scroll; Step 2 keeps OK and Cancel
// below its panels at the bottom of the screen.
TEST_P(Screen_Fit, The_Main_Window_And_Step_2_Stay_Usable_On_A_Small_Screen)
{
    TFTessaraFirmWare main_window(App);
    main_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
    const QRect area = main_window.screen()->availableGeometry();
    // The keyboard still starts at step 1.
    EXPECT_EQ(main_window.focusWidget(), main_window.findChild<QWidget*>(QStringLiteral("Btn_New")));
    auto* step5 = main_window.findChild<QPushButton*>(QStringLiteral("Btn_CreateBin"));
    if (area.height() < 456 + 4) {
        auto* scroll = qobject_cast<QScrollArea*>(main_window.centralWidget());
        ASSERT_NE(scroll, nullptr);
        scroll->ensureWidgetVisible(step5);
        const QRect seen(step5->mapTo(scroll->viewport(), QPoint(0, 0)), step5->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(seen)) << Text(seen);
    }
    main_window.Create_Windows();
    auto* par_gen = main_window.findChild<QDialog*>(QStringLiteral("FParGen"));
    par_gen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(par_gen));
    (void)QTest::qWaitFor([&] { return area.contains(par_gen->frameGeometry()); }, 1000);
    EXPECT_TRUE(area.contains(par_gen->frameGeometry()));
    // As tall as the screen allows (a scaled frame rounds to a point or two).
    const int room = area.height() - (par_gen->frameGeometry().height() - par_gen->height());
    EXPECT_LE(par_gen->height(), qMin(700, room));
    EXPECT_GE(par_gen->height(), qMin(700, room) - 3);
    auto* panels = par_gen->findChild<QScrollArea*>(QStringLiteral("CPG"));
    panels->verticalScrollBar()->setValue(panels->verticalScrollBar()->maximum());
    auto* ok = par_gen->findChild<QPushButton*>(QStringLiteral("Btn_OK"));
    EXPECT_TRUE(par_gen->rect().contains(QRect(ok->mapTo(par_gen, QPoint(0, 0)), ok->size())));
    App.Messages = nullptr;
    par_gen->hide();
}

// Where a window was and how wide a table's columns were come back from Tessara.xml at
// the next start, while they still fit the screen.
TEST_P(Screen_Fit, Places_And_Column_Widths_Come_Back_Through_The_Settings_File)
{
    // Exact places: a window manager may place a window where it likes.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the offscreen platform";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect par_gen_place;
    QRect variables_place;
    int name_width = 0;
    {
        TFTessaraFirmWare main_window(App);
        main_window.Create_Windows();
        auto* par_gen = main_window.findChild<QDialog*>(QStringLiteral("FParGen"));
        par_gen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(par_gen));
        par_gen_place = QRect(area.left() + 7, area.top() + 9, 460, qMin(300, area.height() - 40));
        par_gen->setGeometry(par_gen_place);
        par_gen_place = par_gen->geometry(); // as far as the window's least size allows
        App.Messages = nullptr;
        par_gen->hide();
        auto* variables = main_window.findChild<TFIEC61850_Variables*>();
        variables->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(variables));
        variables_place = QRect(area.left() + 11, area.top() + 13, qMin(600, area.width() - 30),
                                qMin(300, area.height() - 40));
        variables->setGeometry(variables_place);
        variables_place = variables->geometry();
        variables->ACG->horizontalHeader()->resizeSection(2, 233);
        name_width = variables->ACG->horizontalHeader()->sectionSize(2);
        variables->hide();
        App.Messages = &Messages;
        // The settings are written as always, when the program ends.
        ASSERT_TRUE(main_window.Save_Setting());
    }
    ASSERT_NE(Find_Window_Place(Read_Settings(App.Settings_Path()), QStringLiteral("FParGen")), nullptr);

    TApp_State again;
    Start(again, QString::fromLatin1(GetParam()));
    TFTessaraFirmWare main_window(again);
    main_window.Create_Windows();
    auto* par_gen = main_window.findChild<QDialog*>(QStringLiteral("FParGen"));
    par_gen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(par_gen));
    EXPECT_EQ(par_gen->geometry(), par_gen_place);
    again.Messages = nullptr;
    par_gen->hide();
    auto* variables = main_window.findChild<TFIEC61850_Variables*>();
    variables->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(variables));
    EXPECT_EQ(variables->geometry(), variables_place);
    EXPECT_EQ(variables->ACG->horizontalHeader()->sectionSize(2), name_width);
    variables->hide();
}

// Every column of both tables shows its header whole: after a change from English to the
// language, and when widths remembered under English come back under it.
TEST_P(Screen_Fit, Column_Headers_Stay_Whole_After_A_Language_Change_And_With_Remembered_Widths)
{
    const auto expect_whole = [](QDialog* table, QHeaderView* header, const std::string& when) {
        for (int k = 0; k < header->count(); ++k) {
            if (header->isSectionHidden(k))
                continue;
            EXPECT_GE(header->sectionSize(k), header->sectionSizeHint(k))
                << table->objectName().toStdString() << " " << when << ": column " << k << " \""
                << header->model()->headerData(k, Qt::Horizontal).toString().toStdString() << "\"";
        }
    };
    const auto tables = [](TFTessaraFirmWare& main_window) {
        auto* variables = main_window.findChild<TFIEC61850_Variables*>();
        auto* certificates = main_window.findChild<TFTLS_Server_Known_Cert*>();
        return std::vector<std::pair<QDialog*, QHeaderView*>>{
            {variables, variables->ACG->horizontalHeader()},
            {certificates, certificates->ASG->horizontalHeader()}};
    };
    const QString language = QString::fromLatin1(GetParam());
    App.Messages = nullptr; // the empty tables close without a question
    {
        TFTessaraFirmWare main_window(App);
        main_window.Create_Windows();
        App.Settings.Language = QStringLiteral("English");
        App.Load_Texts();
        main_window.Change_Language();
        for (auto [table, header] : tables(main_window)) {
            table->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
            // Each column as narrow as its English header allows: the widths a user had.
            for (int k = 0; k < header->count(); ++k)
                header->resizeSection(k, header->sectionSizeHint(k));
            table->hide();
        }
        ASSERT_TRUE(main_window.Save_Setting());

        App.Settings.Language = language;
        App.Load_Texts();
        main_window.Change_Language();
        for (auto [table, header] : tables(main_window))
            expect_whole(table, header, "after the change");
    }

    // A later start in the language with the English widths remembered.
    TApp_State again;
    Start(again, language);
    again.Messages = nullptr;
    TFTessaraFirmWare main_window(again);
    main_window.Create_Windows();
    for (auto [table, header] : tables(main_window)) {
        ASSERT_NE(Find_Window_Place(again.Settings, table->objectName()), nullptr);
        table->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
        expect_whole(table, header, "with remembered widths");
        table->hide();
    }
}

// A window taller than any screen scrolls; the wheel over a drop-down or a spin box the user
// has not clicked scrolls on and leaves its value, once focused it changes the value.
TEST(Screen_Fit_Wheel, The_Wheel_Scrolls_Past_Unfocused_Drop_Downs_And_Spin_Boxes)
{
    QDialog window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("Firmware + Configuration"), QStringLiteral("Configuration")});
    auto* spin = new QSpinBox(&window);
    spin->setRange(0, 100);
    spin->setValue(50);
    auto* tall = new QWidget(&window);
    tall->setMinimumHeight(4000);
    column->addWidget(first);
    column->addWidget(combo);
    column->addWidget(spin);
    column->addWidget(tall);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("OK"), &window));
    column->addLayout(buttons);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Fit_To_Screen(&window);
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("SA_Fit"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    first->setFocus();

    const auto wheel = [](QWidget* target) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    struct TCase {
        QWidget* Control;
        std::function<int()> Value;
    };
    const TCase cases[] = {{combo, [combo] { return combo->currentIndex(); }},
                           {spin, [spin] { return spin->value(); }}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Control->metaObject()->className());
        EXPECT_EQ(c.Control->focusPolicy(), Qt::StrongFocus) << "the wheel alone gives no focus";
        bar->setValue(0);
        const int before = c.Value();
        wheel(c.Control);
        EXPECT_EQ(c.Value(), before);
        EXPECT_GT(bar->value(), 0) << "the window scrolls on";
        EXPECT_FALSE(c.Control->hasFocus());

        c.Control->setFocus();
        const int scrolled = bar->value();
        wheel(c.Control);
        EXPECT_NE(c.Value(), before) << "a focused control takes the wheel";
        EXPECT_EQ(bar->value(), scrolled);
        first->setFocus();
    }
}

// A remembered place off the screen, or larger than it, is not taken: the window opens
// where it would have without it, within the screen.
TEST_P(Screen_Fit, A_Remembered_Place_That_No_Longer_Fits_Is_Ignored)
{
    // Exact places: a window manager may place a window where it likes.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the offscreen platform";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect first;
    {
        TFTessaraFirmWare main_window(App);
        main_window.Create_Windows();
        auto* boot = main_window.findChild<QDialog*>(QStringLiteral("FBoot"));
        boot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(boot));
        first = boot->geometry();
        boot->hide();
    }
    const struct {
        const char* Name;
        QRect Place;
    } cases[] = {
        {"off the screen", QRect(area.right() + 50, area.top() + 10, 449, 200)},
        {"across its edge", QRect(area.right() - 100, area.top() + 10, 449, 200)},
        {"above it", QRect(area.left(), area.top() - 5000, 449, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TApp_Settings settings = Read_Settings(App.Settings_Path());
        settings.Window_Places.clear();
        Remember_Window_Place(
            settings,
            {QStringLiteral("FBoot"), c.Place.x(), c.Place.y(), c.Place.width(), c.Place.height(), {}});
        ASSERT_TRUE(Save_Settings(App.Settings_Path(), settings).isEmpty());
        TApp_State again;
        Start(again, QString::fromLatin1(GetParam()));
        TFTessaraFirmWare main_window(again);
        main_window.Create_Windows();
        auto* boot = main_window.findChild<QDialog*>(QStringLiteral("FBoot"));
        boot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(boot));
        EXPECT_EQ(boot->geometry(), first);
        EXPECT_TRUE(area.contains(boot->frameGeometry()));
        boot->hide();
    }
    // A table too large for the screen opens at its own size, within it.
    TApp_Settings settings = Read_Settings(App.Settings_Path());
    Remember_Window_Place(settings, {QStringLiteral("FTLS_Server_Known_Cert"),
                                     area.left(),
                                     area.top(),
                                     area.width() + 300,
                                     area.height() + 300,
                                     {}});
    ASSERT_TRUE(Save_Settings(App.Settings_Path(), settings).isEmpty());
    TApp_State again;
    Start(again, QString::fromLatin1(GetParam()));
    TFTessaraFirmWare main_window(again);
    main_window.Create_Windows();
    auto* certificates = main_window.findChild<QDialog*>(QStringLiteral("FTLS_Server_Known_Cert"));
    certificates->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(certificates));
    EXPECT_TRUE(area.contains(certificates->frameGeometry()));
    EXPECT_LE(certificates->width(), 800);
    certificates->hide();
}

// The tables' CSV file dialogs, the toolkit's own, within the screen too.
TEST_P(Screen_Fit, The_Csv_File_Dialogs_Open_Within_The_Screen)
{
    QWidget parent;
    parent.show();
    for (bool import : {true, false}) {
        SCOPED_TRACE(import ? "import" : "export");
        bool seen = false;
        QTimer::singleShot(200, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            Expect_Fits(dialog);
            seen = true;
            dialog->reject();
        });
        QString folder = Dir.path();
        bool formulas = false;
        if (import)
            Ask_Csv_Import_File(&parent, App.Lang, QStringLiteral("Import"), folder, formulas);
        else
            Ask_Csv_Export_File(&parent, App.Lang, QStringLiteral("Export"), folder, QStringLiteral("a.csv"),
                                u';', formulas);
        EXPECT_TRUE(seen);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Screen_Fit, ::testing::Values("English", "Deutsch", "Italiano"));

} // namespace
