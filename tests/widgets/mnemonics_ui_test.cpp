#include "widgets/mnemonics_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A window with one push button per caption, in that order.
struct TWindow {
    explicit TWindow(const QStringList& captions)
    {
        for (const QString& c : captions) {
            auto* b = new QPushButton(c, &Dialog);
            Buttons.push_back(b);
        }
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const QPushButton* b : Buttons)
            texts << b->text();
        return texts;
    }
    QDialog Dialog;
    std::vector<QPushButton*> Buttons;
};

} // namespace

TEST(Mnemonics, Word_Starts_First_Then_Any_Letter_Never_Twice)
{
    struct TCase {
        QStringList Captions;
        QStringList Marked;
    };
    const TCase cases[] = {
        {{"OK", "Cancel"}, {"&OK", "&Cancel"}},
        // "Copy Row" takes the start of its second word, "Close" a letter inside.
        {{"Cancel", "Copy Row", "Close"}, {"&Cancel", "Copy &Row", "C&lose"}},
        {{"Insert Row", "Delete Row", "Import…", "Export…"},
         {"&Insert Row", "&Delete Row", "I&mport…", "&Export…"}},
        // Case does not make two letters: 'a' and 'A' are one key.
        {{"Apply", "also"}, {"&Apply", "a&lso"}},
        // Digits count as letters; a caption without either keeps its text.
        {{"1 of 2", "…", "12"}, {"&1 of 2", "…", "1&2"}},
        {{"Esegui Aggiornamento Firmware", "Annulla"}, {"&Esegui Aggiornamento Firmware", "&Annulla"}},
    };
    for (const TCase& c : cases) {
        TWindow w(c.Captions);
        Assign_Mnemonics(&w.Dialog);
        EXPECT_EQ(w.Texts(), c.Marked) << c.Captions.join(u'|').toStdString();
    }
}

TEST(Mnemonics, Ok_Cancel_And_Close_Keep_Their_First_Letters_Wherever_They_Stand)
{
    struct TCase {
        QStringList Captions;
        QStringList Closing; // object names, "" for an ordinary button
        QStringList Marked;
    };
    const TCase cases[] = {
        // A table window: the row buttons are made before OK and Cancel.
        {{"Copy Row", "Paste Row", "OK", "Cancel"},
         {"", "", "Btn_OK", "Btn_Cancel"},
         {"Copy &Row", "&Paste Row", "&OK", "&Cancel"}},
        {{"Check Available Update", "OK", "Cancel"},
         {"", "Btn_OK", "Btn_Cancel"},
         {"Check &Available Update", "&OK", "&Cancel"}},
        {{"Copy", "Close"}, {"", "Btn_Close"}, {"C&opy", "&Close"}},
        // Without the names the order of making decides, as before.
        {{"Copy Row", "Cancel"}, {"", ""}, {"&Copy Row", "C&ancel"}},
    };
    for (const TCase& c : cases) {
        TWindow w(c.Captions);
        for (int i = 0; i < c.Closing.size(); ++i)
            w.Buttons[std::size_t(i)]->setObjectName(c.Closing[i]);
        Assign_Mnemonics(&w.Dialog);
        EXPECT_EQ(w.Texts(), c.Marked) << c.Captions.join(u'|').toStdString();
    }
    // The toolkit's button boxes say by role which buttons close the window.
    QDialog dialog;
    auto* copy = new QPushButton(QStringLiteral("Copy"), &dialog);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    Assign_Mnemonics(&dialog);
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(copy->text(), QStringLiteral("C&opy"));
}

TEST(Mnemonics, A_Caption_Gives_Up_Its_Letter_When_Another_Has_No_Other)
{
    // "ab" would take 'A' first; "a" has nothing else, so "ab" moves on to 'B'.
    TWindow w({"ab", "a"});
    Assign_Mnemonics(&w.Dialog);
    EXPECT_EQ(w.Texts(), (QStringList{"a&b", "&a"}));
    // More captions than letters: the last one goes without and keeps its text.
    TWindow full({"a", "A", "b"});
    Assign_Mnemonics(&full.Dialog);
    EXPECT_EQ(full.Texts(), (QStringList{"&a", "A", "&b"}));
}

TEST(Mnemonics, A_Literal_Ampersand_Shows_And_The_Same_Captions_Keep_Their_Letters)
{
    TWindow w({"Save & Close", "Cancel"});
    Assign_Mnemonics(&w.Dialog);
    EXPECT_EQ(w.Texts(), (QStringList{"&Save && Close", "&Cancel"}));
    EXPECT_EQ(Plain_Caption(w.Buttons[0]->text()), QStringLiteral("Save & Close"));
    EXPECT_EQ(Mnemonic_Of(w.Buttons[0]->text()), u'S');
    // Called again without a change: nothing moves, nothing is doubled.
    Assign_Mnemonics(&w.Dialog);
    EXPECT_EQ(w.Texts(), (QStringList{"&Save && Close", "&Cancel"}));

    // A caption set anew is read as plain text; going back gives the first letters again.
    w.Buttons[0]->setText(QStringLiteral("Control"));
    Assign_Mnemonics(&w.Dialog);
    EXPECT_EQ(w.Texts(), (QStringList{"&Control", "C&ancel"}));
    w.Buttons[0]->setText(QStringLiteral("Save & Close"));
    Assign_Mnemonics(&w.Dialog);
    EXPECT_EQ(w.Texts(), (QStringList{"&Save && Close", "&Cancel"}));
}

TEST(Mnemonics, Tabs_Check_Boxes_And_Buddies_Share_The_Letters_Child_Windows_Do_Not)
{
    QDialog window;
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("General"));
    auto* box = new QCheckBox(QStringLiteral("Grid lines"), tabs->widget(0));
    auto* edit = new QLineEdit(&window);
    auto* label = new QLabel(QStringLiteral("Gateway"), &window);
    label->setBuddy(edit);
    auto* inner = new QDialog(&window);
    auto* inner_button = new QPushButton(QStringLiteral("Go"), inner);
    Assign_Mnemonics(&window);
    // Push buttons choose first, then tabs, then check boxes, then labels.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("&General"));
    EXPECT_EQ(box->text(), QStringLiteral("Grid &lines"));
    EXPECT_EQ(label->text(), QStringLiteral("G&ateway"));
    EXPECT_EQ(inner_button->text(), QStringLiteral("Go")) << "a window of its own gets its own call";
    Assign_Mnemonics(inner);
    EXPECT_EQ(inner_button->text(), QStringLiteral("&Go"));
}

TEST(Mnemonics, A_Button_Added_To_A_Foreign_Window_Takes_A_Free_Letter)
{
    TWindow w({"&Open", "&Cancel"});
    auto* check = new QCheckBox(QStringLiteral("Cells as text"), &w.Dialog);
    Add_Mnemonic(check);
    EXPECT_EQ(w.Texts(), (QStringList{"&Open", "&Cancel"})) << "the window's own captions stay";
    EXPECT_EQ(check->text(), QStringLiteral("Cells &as text"));
}

TEST(Mnemonics, Alt_And_The_Letter_Presses_The_Button)
{
    TWindow w({"Insert Row", "Delete Row"});
    auto* check = new QCheckBox(QStringLiteral("Double click"), &w.Dialog);
    int y = 40;
    for (QPushButton* b : w.Buttons) {
        b->move(0, y);
        y += 30;
    }
    Assign_Mnemonics(&w.Dialog);
    w.Dialog.show();
    QApplication::setActiveWindow(&w.Dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.Dialog));
    QSignalSpy insert(w.Buttons[0], &QPushButton::clicked);
    QSignalSpy remove(w.Buttons[1], &QPushButton::clicked);
    QTest::keyClick(&w.Dialog, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return remove.count() == 1; }, 2000));
    EXPECT_EQ(insert.count(), 0);
    // "Double click" found 'D' taken and took 'C'.
    ASSERT_EQ(check->text(), QStringLiteral("Double &click"));
    QTest::keyClick(&w.Dialog, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return check->isChecked(); }, 2000));
}

TEST(Mnemonics, Plain_Caption_And_Mnemonic_Of)
{
    const std::pair<const char*, const char*> plain[] = {
        {"&OK", "OK"}, {"Save && Close", "Save & Close"}, {"&&&x", "&x"}, {"end&", "end"}, {"", ""}};
    for (const auto& [text, expected] : plain)
        EXPECT_EQ(Plain_Caption(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    EXPECT_EQ(Mnemonic_Of(QStringLiteral("&&a&b")), u'B');
    EXPECT_EQ(Mnemonic_Of(QStringLiteral("&über")), QChar(0xdc));
    EXPECT_TRUE(Mnemonic_Of(QStringLiteral("a && b")).isNull());
}
