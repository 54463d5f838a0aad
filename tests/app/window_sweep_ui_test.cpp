// Every window in every shipped language: each button carries one Alt letter of its own
// that reaches it, and no caption, label or check box is cut.
#include "app/main_window.h"
#include "fleet/fleet_window.h"
#include "lang/text_ids.h"
#include "params/par_gen_form.h"
#include "params/tls_details_dialog.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "tables/data_array_map_window.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_server_known_cert_form.h"
#include "update/bank_changes_dialog.h"
#include "update/boot_dialog.h"
#include "update/config_warnings_dialog.h"
#include "update/update_history_dialog.h"
#include "widgets/csv_file_dialog_ui.h"
#include "widgets/grid_view_ui.h"
#include "widgets/message_box_ui.h"
#include "widgets/mnemonics_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace {

bool Has_Letter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

int Marks(const QString& text)
{
    int marks = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            ++marks;
        ++i;
    }
    return marks;
}

template <class T> QList<T*> Own(QWidget* window)
{
    QList<T*> own;
    for (T* w : window->findChildren<T*>())
        if (w->window() == window && w->isVisible())
            own << w;
    return own;
}

// Swallows the shortcut event a button gets, so that a letter can be tried on every
// button without starting what the button does.
class TShortcut_Catcher : public QObject {
public:
    QObject* Receiver = nullptr;
    bool Ambiguous = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            Receiver = watched;
            Ambiguous = static_cast<QShortcutEvent*>(event)->isAmbiguous();
            return true;
        }
        return false;
    }
};

void Activate(QWidget* window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 1000);
}

// Each visible button with a letter in its caption has one mark, no letter is used twice
// among the window's buttons and tabs, and Alt with the letter reaches that button alone.
void Check_Mnemonics(QWidget* window, const std::string& where)
{
    QHash<QChar, QString> seen;
    const auto take = [&](const QString& text) {
        const QChar k = Mnemonic_Of(text);
        if (k.isNull())
            return;
        EXPECT_FALSE(seen.contains(k))
            << where << ": '" << QString(k).toStdString() << "' in \"" << text.toStdString() << "\" and \""
            << seen.value(k).toStdString() << "\"";
        seen.insert(k, text);
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window)
            take(b->text());
    for (QTabBar* bar : window->findChildren<QTabBar*>())
        if (bar->window() == window)
            for (int i = 0; i < bar->count(); ++i) {
                EXPECT_EQ(Marks(bar->tabText(i)), 1)
                    << where << ": tab \"" << bar->tabText(i).toStdString() << "\"";
                take(bar->tabText(i));
            }

    // OK and Cancel (and Close) are reached by their first letters, whatever else the
    // window holds.
    for (QAbstractButton* b : Own<QAbstractButton>(window)) {
        const QString name = b->objectName();
        const QString plain = Plain_Caption(b->text());
        if ((name == u"Btn_OK" || name == u"Btn_Cancel" || name == u"Btn_Close") && !plain.isEmpty()
            && plain[0].isLetter()) {
            EXPECT_EQ(Mnemonic_Of(b->text()), plain[0].toUpper())
                << where << ": " << name.toStdString() << " \"" << b->text().toStdString() << "\"";
        }
    }

    Activate(window);
    ASSERT_EQ(QApplication::activeWindow(), window) << where;
    TShortcut_Catcher catcher;
    for (QAbstractButton* b : Own<QAbstractButton>(window)) {
        if (!Has_Letter(Plain_Caption(b->text())))
            continue; // icon buttons, "..."
        EXPECT_EQ(Marks(b->text()), 1) << where << ": \"" << b->text().toStdString() << "\"";
        const QChar k = Mnemonic_Of(b->text());
        if (k.isNull() || !b->isEnabled())
            continue;
        catcher.Receiver = nullptr;
        b->installEventFilter(&catcher);
        QTest::keyClick(window, Qt::Key(k.unicode()), Qt::AltModifier);
        b->removeEventFilter(&catcher);
        EXPECT_EQ(catcher.Receiver, b)
            << where << ": Alt+" << QString(k).toStdString() << " for \"" << b->text().toStdString() << "\"";
        EXPECT_FALSE(catcher.Ambiguous) << where << ": Alt+" << QString(k).toStdString();
    }
}

// Widths the texts need with the style's own margins, against the widths they have.
// Labels that wrap their words are left out: they take more lines instead.
void Check_Fit(QWidget* window, const std::string& where)
{
    const auto cut = [&](const QWidget* w, const QString& text, int needed, int has) {
        EXPECT_LE(needed, has) << where << ": " << w->objectName().toStdString() << " \""
                               << text.toStdString() << "\" needs " << needed << " pixels, has " << has;
    };
    for (QLabel* l : Own<QLabel>(window)) {
        if (l->text().isEmpty() || l->wordWrap())
            continue;
        QString text = l->text();
        if (l->textFormat() == Qt::RichText
            || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
        const int has = l->contentsRect().width() - 2 * l->margin() - qMax(0, l->indent());
        for (const QString& line : text.split(u'\n'))
            cut(l, line, l->fontMetrics().horizontalAdvance(Plain_Caption(line)), has);
    }
    for (QAbstractButton* b : Own<QAbstractButton>(window)) {
        const QString text = Plain_Caption(b->text());
        if (text.isEmpty())
            continue;
        int text_width = 0;
        for (const QString& line : text.split(u'\n'))
            text_width = qMax(text_width, b->fontMetrics().horizontalAdvance(line));
        QStyle* style = b->style();
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            const auto element =
                qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
            const QRect contents = style->subElementRect(element, &opt, b);
            cut(b, text, contents.x() + text_width, b->width());
        } else if (auto* push = qobject_cast<QPushButton*>(b)) {
            int needed = text_width + style->pixelMetric(QStyle::PM_ButtonMargin, &opt, b)
                         + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
            if (!b->icon().isNull())
                needed += b->iconSize().width() + 4;
            if (push->autoDefault())
                needed += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &opt, b);
            cut(b, text, needed, b->width());
        } else {
            cut(b, text, text_width + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b),
                b->width());
        }
    }
    for (QGroupBox* g : Own<QGroupBox>(window)) {
        if (g->title().isEmpty())
            continue;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        opt.textAlignment = g->alignment();
        const QRect label =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        cut(g, g->title(), label.right() + 1, g->width());
    }
    for (QTabBar* bar : Own<QTabBar>(window))
        cut(bar, QStringLiteral("(tabs)"), bar->sizeHint().width(), bar->width());
    // A drop-down shows any of its choices whole when closed.
    for (QComboBox* box : Own<QComboBox>(window)) {
        if (box->isEditable())
            continue;
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = false;
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i)
            cut(box, box->itemText(i), box->fontMetrics().horizontalAdvance(box->itemText(i)), field.width());
    }
    // The heads of the lists' columns (the tables' grids have their own widths, which the
    // user sets).
    for (QTreeView* list : Own<QTreeView>(window)) {
        QHeaderView* header = list->header();
        if (header->isHidden())
            continue;
        for (int c = 0; c < header->count(); ++c) {
            const QString head = list->model()->headerData(c, Qt::Horizontal).toString();
            if (head.isEmpty() || header->isSectionHidden(c))
                continue;
            cut(list, head, header->sectionSizeHint(c), header->sectionSize(c));
            // The values too, but for the last column's, which take what is left.
            const QAbstractItemView* view = list; // the tree's own override is protected
            if (header->visualIndex(c) < header->count() - 1)
                cut(list, head + QStringLiteral(" (values)"), view->sizeHintForColumn(c),
                    header->sectionSize(c));
        }
    }
}

void Check_Window(QWidget* window, const std::string& where)
{
    Check_Fit(window, where);
    Check_Mnemonics(window, where);
}

void Settle()
{
    for (int i = 0; i < 4; ++i)
        QTest::qWait(10);
}

class Window_Sweep : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path());
        App.Create_App_Folders();
        for (const char* file : {"Deutsch.lng", "Deutsch.bmp", "English.lng", "Italiano.lng", "Italiano.bmp"})
            QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/") + QString::fromLatin1(file),
                        App.Language_Dir + u'/' + QString::fromLatin1(file));
        // A configuration with rows in both tables and warnings for the update dialog.
        const QString project = App.Projects_Dir + QStringLiteral("/Bay 1");
        QDir().mkpath(project);
        for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
            QFile::copy(Test_Data(QStringLiteral("compiler/full/") + QString::fromLatin1(file)),
                        project + u'/' + QString::fromLatin1(file));
        TApp_Settings settings;
        settings.Language = QString::fromLatin1(GetParam());
        settings.Project_Name = QStringLiteral("Bay 1");
        ASSERT_TRUE(Save_Settings(App.Settings_Path(), settings).isEmpty());
        Boxes = std::make_unique<TMessage_Boxes>(&App.Lang);
        App.Messages = Boxes.get();
    }

    void Show_And_Check(QWidget* window, const char* name)
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
        Settle();
        Check_Window(window, std::string(GetParam()) + " " + name);
    }

    // A box of ours, checked while it is open, then answered with Escape.
    void Check_Box(const char* name, const std::function<void()>& open)
    {
        bool checked = false;
        QTimer::singleShot(100, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << name;
            Settle();
            Check_Window(box, std::string(GetParam()) + " " + name);
            checked = true;
            box->reject();
        });
        open();
        EXPECT_TRUE(checked) << name;
    }

    QTemporaryDir Dir;
    TApp_State App;
    std::unique_ptr<TMessage_Boxes> Boxes;
};

} // namespace

TEST_P(Window_Sweep, Every_Window_Has_Its_Own_Letters_And_Whole_Texts)
{
    App.Start_Up();
    ASSERT_TRUE(App.Is_Config_Open());
    TFTessaraFirmWare main_window(App);
    main_window.Create_Windows();
    Show_And_Check(&main_window, "main window");

    for (const char* name : {"FAbout", "FNew_Project", "FOpenConf", "FBoot"}) {
        auto* dialog = main_window.findChild<QDialog*>(QString::fromLatin1(name));
        ASSERT_NE(dialog, nullptr) << name;
        Show_And_Check(dialog, name);
        dialog->hide();
    }
    // Options, one tab after the other.
    auto* options = main_window.findChild<QDialog*>(QStringLiteral("FSoftOptions"));
    ASSERT_NE(options, nullptr);
    auto* pages = options->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        Show_And_Check(options, ("FSoftOptions tab " + std::to_string(i)).c_str());
    }
    options->hide();

    auto* par_gen = main_window.findChild<TFParGen*>();
    Show_And_Check(par_gen, "Step 2");
    TFTLS_Details details(App, par_gen);
    Show_And_Check(&details, "TLS details");
    details.hide();
    par_gen->hide();

    auto* variables = main_window.findChild<TFIEC61850_Variables*>();
    Show_And_Check(variables, "Step 3");
    auto* map = variables->findChild<TFData_Array_Map*>();
    ASSERT_NE(map, nullptr);
    Show_And_Check(map, "data array map");
    map->hide();
    variables->hide();

    auto* certificates = main_window.findChild<TFTLS_Server_Known_Cert*>();
    Show_And_Check(certificates, "Step 4");
    certificates->hide();

    // The Fleet window with a preview that holds every verdict, then after a run.
    const QString units = Dir.filePath(QStringLiteral("units.csv"));
    Write_File_Bytes(units, "Configuration;Address;Ethernet_TCP_Port\r\n"
                            "Unit01;127.0.0.2;\r\n"
                            "Unit02;127.0.0.3;10000\r\n"
                            "Bay 1;127.0.0.4;\r\n");
    {
        TFFleet fleet(App, &main_window);
        fleet.Set_Template_Config(QStringLiteral("Bay 1"));
        fleet.Set_List_File(units);
        Show_And_Check(&fleet, "FFleet preview");
        fleet.findChild<QPushButton*>(QStringLiteral("Btn_Create"))->click();
        fleet.findChild<QCheckBox*>(QStringLiteral("CB_Keep_Going"))->setChecked(true);
        fleet.findChild<QPushButton*>(QStringLiteral("Btn_Compile"))->click();
        Settle();
        Check_Window(&fleet, std::string(GetParam()) + " FFleet compiled");
        fleet.hide();
    }

    auto* boot = main_window.findChild<TFBoot*>();
    for (QDialog* list :
         std::initializer_list<QDialog*>{new TFBank_Changes(App, boot), new TFConfig_Warnings(App, boot),
                                         new TFUpdate_History(App, boot)}) {
        Show_And_Check(list, list->metaObject()->className());
        delete list;
    }

    Check_Box("question", [&] { App.Messages->Question(App.Lang[Txt::ParGen_Exit_Question]); });
    Check_Box("warning", [&] { App.Messages->Warning(App.Lang[Txt::ParGen_Exit_Question]); });
    Check_Box("replace or append", [&] {
        App.Messages->Choice(App.Lang[Txt::ParGen_Exit_Question],
                             {App.Lang[Txt::Msg_Csv_Replace], App.Lang[Txt::Msg_Csv_Append]});
    });
}

// The toolkit's file dialog keeps its own letters; the check box added to it takes one none
// of its buttons and labels uses.
TEST_P(Window_Sweep, The_Csv_File_Dialog_Box_Takes_A_Letter_Of_Its_Own)
{
    App.Start_Up();
    bool checked = false;
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("Chk_Formulas_As_Text"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Plain_Caption(box->text()), App.Lang[Txt::Msg_Csv_Formulas_Import]);
        const QChar letter = Mnemonic_Of(box->text());
        EXPECT_FALSE(letter.isNull());
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (b != box) {
                EXPECT_NE(Mnemonic_Of(b->text()), letter) << b->text().toStdString();
            }
        }
        for (QLabel* l : dialog->findChildren<QLabel*>()) {
            if (l->buddy()) {
                EXPECT_NE(Mnemonic_Of(l->text()), letter) << l->text().toStdString();
            }
        }
        checked = true;
        dialog->reject();
    });
    QString folder = Dir.path();
    bool formulas_as_text = false;
    Ask_Csv_Import_File(nullptr, App.Lang, QStringLiteral("Import"), folder, formulas_as_text);
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(Languages, Window_Sweep, ::testing::Values("English", "Deutsch", "Italiano"),
                         [](const auto& info) { return std::string(info.param); });

namespace {

// Presses Alt with the letter of a window's named button, as a user would.
void Press_Letter(QWidget* window, QAbstractButton* button)
{
    Activate(window);
    const QChar k = Mnemonic_Of(button->text());
    ASSERT_FALSE(k.isNull()) << button->objectName().toStdString();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key(k.unicode()),
                    Qt::AltModifier);
}

} // namespace

// Without anything in the way: the letters do what the buttons do, and a language change
// gives the new captions new letters.
TEST_P(Window_Sweep, Alt_Letters_Press_The_Buttons_And_Follow_A_Language_Change)
{
    App.Start_Up();
    TFTessaraFirmWare main_window(App);
    main_window.Create_Windows();
    main_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));

    // Main window: Step 1's New opens its dialog.
    bool opened = false;
    QTimer::singleShot(300, [&] {
        if (auto* modal = QApplication::activeModalWidget();
            modal && modal->objectName() == QStringLiteral("FNew_Project")) {
            opened = true;
            static_cast<QDialog*>(modal)->reject();
        }
    });
    Press_Letter(&main_window, main_window.findChild<QPushButton*>(QStringLiteral("Btn_New")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, 2000));

    // Check boxes of Options, Step 2 and Step 5 change with their letter.
    const std::pair<const char*, const char*> boxes[] = {
        {"FSoftOptions", "CB_DoubleClick_Auto_Size"},
        {"FBoot", "CB_Update_Option_Read_Back"},
    };
    for (const auto& [window_name, box_name] : boxes) {
        auto* window = main_window.findChild<QDialog*>(QString::fromLatin1(window_name));
        auto* box = window->findChild<QCheckBox*>(QString::fromLatin1(box_name));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        if (auto* pages = window->findChild<QTabWidget*>())
            pages->setCurrentWidget(box->parentWidget());
        const bool before = box->isChecked();
        Press_Letter(window, box);
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != before; }, 2000)) << box_name;
        window->hide();
    }
    auto* par_gen = main_window.findChild<TFParGen*>();
    par_gen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(par_gen));
    auto* dns = par_gen->findChild<QCheckBox*>(QStringLiteral("CB_EthConn_Enable_DNS"));
    const bool dns_before = dns->isChecked();
    Press_Letter(par_gen, dns);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dns->isChecked() != dns_before; }, 2000));
    App.Messages = nullptr; // leave the edit unasked
    par_gen->hide();
    App.Messages = Boxes.get();

    // Step 3: Insert Row moves the current row down and leaves it empty.
    auto* variables = main_window.findChild<TFIEC61850_Variables*>();
    variables->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(variables));
    variables->Grid()->Set_Text(1, IEC61850_Col::Name, QStringLiteral("Power"));
    variables->ACG->Set_Current(1, IEC61850_Col::Name);
    Press_Letter(variables, variables->findChild<QPushButton*>(QStringLiteral("Btn_InsRow")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return variables->Grid()->Text(2, IEC61850_Col::Name) == QStringLiteral("Power"); }, 2000));
    EXPECT_EQ(variables->Grid()->Text(1, IEC61850_Col::Name), QString());
    App.Messages = nullptr;
    variables->hide();
    App.Messages = Boxes.get();

    // Another language: the captions are the new texts, each with one letter of its own.
    App.Settings.Language = QString::fromLatin1(GetParam()) == QStringLiteral("Deutsch")
                                ? QStringLiteral("Italiano")
                                : QStringLiteral("Deutsch");
    App.Load_Texts();
    main_window.Change_Language();
    auto* new_button = main_window.findChild<QPushButton*>(QStringLiteral("Btn_New"));
    EXPECT_EQ(Plain_Caption(new_button->text()), App.Lang[Txt::Main_New]);
    Check_Window(&main_window, App.Settings.Language.toStdString() + " main window after the change");
    auto* boot = main_window.findChild<QDialog*>(QStringLiteral("FBoot"));
    boot->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(boot));
    Check_Window(boot, App.Settings.Language.toStdString() + " FBoot after the change");
    boot->hide();
}
