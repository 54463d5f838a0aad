// The map window beside the variables table: it follows the edits, marks the rows with a
// problem, and a click on a cell selects the cell's row.
#include "tables/data_array_map_window.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "widgets/grid_view_ui.h"

#include "lang/text_ids.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "widgets/mnemonics_ui.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace IEC61850_Col;

// Serves the event loop for three short waits, not one, so that work queued while an earlier event
// is handled, such as a repaint after an edit, is also done before the test looks at the result.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QTest::qWait(5);
}

class Data_Array_Map_Window : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running. The project folder is set before
    // Set_Files is called, and the fake message object takes the place of real boxes, which would
    // block a test.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Messages = &Messages;
        App.Project_Dir = Dir.path();
        App.Set_Files();
    }

    // The fixture has to be in place before the form is built. QFile::copy does not overwrite, so
    // a test that opens a second fixture must first remove the file of the one before.
    void Open(const QString& fixture = QString())
    {
        if (!fixture.isEmpty())
            QFile::copy(Test_Data(fixture), App.Files.IEC61850_Variables);
        Form = std::make_unique<TFIEC61850_Variables>(App);
        Form->show();
        Settle();
    }
    // Opens the map the way a user does, through the form's button, and then takes the window from
    // the form. A failed assertion ends only this helper, not the test that called it.
    void Open_Map()
    {
        auto* button = Form->findChild<QPushButton*>(QStringLiteral("Btn_Map"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        Map = Form->FData_Array_Map;
        ASSERT_TRUE(Map->isVisible());
    }
    TGrid_Model& Grid() { return *Form->Grid(); }
    // An edit as the cell editor commits it.
    void Edit(int row, int col, const QString& text)
    {
        // Rows are numbered from 1 in the tests and from 0 in the model, so row 4 is index 3.
        // Columns need no shift, because column 0 is the row number.
        Grid().setData(Grid().index(row - 1, col), text, Qt::EditRole);
    }
    // Grabs the view anew on each call, so it sees the state after the last edit. Layout
    // coordinates are used directly as image pixels, which fits a device pixel ratio of 1.
    QColor Pixel(int cell, QPoint offset = QPoint(3, 5)) // clear of the row number and the cross
    {
        const QImage image = Map->Map_View->grab().toImage();
        return image.pixelColor(Map->Map_View->Layout().Cell_Rect(cell).topLeft() + offset);
    }
    // The mark of a row is read from the tooltip of its row-number cell; it is empty while the row
    // has no problem.
    QString Mark(int row) { return Grid().index(row - 1, 0).data(Qt::ToolTipRole).toString(); }

    // Members are destroyed in reverse order: Form goes before the App it was built with, and the
    // folder is removed last.
    QTemporaryDir Dir;
    TFake_Messages Messages;
    TApp_State App;
    std::unique_ptr<TFIEC61850_Variables> Form;
    // Null until Open_Map has run. It comes from Form, so it has to be fetched again whenever Form
    // is replaced.
    TFData_Array_Map* Map = nullptr;
};

TEST_F(Data_Array_Map_Window, An_Edit_That_Makes_An_Overlap_Marks_Both_Rows_And_Colours_The_Bytes)
{
    Open(QStringLiteral("map/eight/IEC61850_Variables.xml"));
    Open_Map();
    EXPECT_EQ(Map->windowTitle(), App.Lang[Txt::Vars_Map_Title]);
    EXPECT_TRUE(Form->Data_Map().Problems.empty());
    for (int row = 1; row <= 50; ++row)
        EXPECT_TRUE(Mark(row).isEmpty()) << row;
    // Level (row 4, bytes 10-11) keeps its colour; byte 9 belongs to Flow alone.
    EXPECT_EQ(Pixel(10), Map_Picture::Variable_Color(3));
    // Variable_Color takes the row number less one: Flow in row 3 has colour 2, Level in row 4 has
    // colour 3.
    EXPECT_EQ(Pixel(9), Map_Picture::Variable_Color(2));

    // Level moved one byte down onto Flow's second byte.
    Edit(4, Position, QStringLiteral("9"));
    Settle();
    ASSERT_EQ(Form->Data_Map().Problems.size(), 1u);
    // One problem marks both of its rows with the same text, so the text has to name both.
    EXPECT_EQ(Mark(3), QStringLiteral("Rows 3 and 4 overlap at byte 9"));
    EXPECT_EQ(Mark(4), Mark(3));
    EXPECT_TRUE(Mark(2).isEmpty());
    // Level now covers bytes 9 and 10 and Flow 8 and 9. Only byte 9 is shared and warns; 8 and 10
    // keep the colour of their single owner, and 11, which Level has left, is free.
    EXPECT_EQ(Pixel(9), Map_Picture::Warning_Color);
    EXPECT_EQ(Pixel(10), Map_Picture::Variable_Color(3));
    EXPECT_EQ(Pixel(8), Map_Picture::Variable_Color(2));
    EXPECT_TRUE(Pixel(11) == Map_Picture::Free_Color) << Pixel(11).name().toStdString();

    // Disabling one of them ends the problem: only enabled rows count.
    Grid().setData(Grid().index(3, Enable), Qt::Unchecked, Qt::CheckStateRole);
    Settle();
    EXPECT_TRUE(Form->Data_Map().Problems.empty());
    EXPECT_TRUE(Mark(3).isEmpty());
    // Index 3 is row 4, so it was Level that was disabled, and byte 9 goes back to Flow's colour.
    EXPECT_EQ(Pixel(9), Map_Picture::Variable_Color(2));
}

TEST_F(Data_Array_Map_Window, A_Click_On_A_Cell_Selects_Its_Row_And_The_Tooltip_Names_It)
{
    Open(QStringLiteral("map/overlap/IEC61850_Variables.xml"));
    Open_Map();
    TMap_View* view = Map->Map_View;
    // Gives row numbers counted from 1. selectedRows lists a row only when all its columns are
    // selected, so a single selected cell would leave the list empty.
    const auto selected_rows = [&] {
        QVector<int> rows;
        for (const QModelIndex& index : Form->ACG->selectionModel()->selectedRows())
            rows << index.row() + 1;
        return rows;
    };

    // Pressure: bytes 4 to 7.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->Cell_Center(6));
    // Byte 6 lies inside the variable, not at its start: each byte has to lead back to the row
    // that covers it.
    EXPECT_EQ(selected_rows(), QVector<int>{2});
    EXPECT_EQ(Form->ACG->Current_Row(), 2);
    EXPECT_EQ(view->Tip_At(view->Cell_Center(6)), QStringLiteral("Byte 6\nRow 2: Pressure"));

    // Byte 12 holds three bits; each bit cell is its own variable's.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->Cell_Center(12, 0));
    EXPECT_EQ(selected_rows(), QVector<int>{5});
    EXPECT_EQ(view->Tip_At(view->Cell_Center(12, 0)), QStringLiteral("Byte 12, bit 0\nRow 5: Pump_Run"));
    // Bit 1 is shared: clicking again walks to the other row.
    EXPECT_EQ(view->Rows_At(view->Cell_Center(12, 1)), (QVector<int>{6, 7}));
    // The row a click picks depends on the clicks before it: the first takes row 6, the front of
    // the shared list, and the same click again takes row 7.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->Cell_Center(12, 1));
    EXPECT_EQ(selected_rows(), QVector<int>{6});
    QTest::mouseClick(view, Qt::LeftButton, {}, view->Cell_Center(12, 1));
    EXPECT_EQ(selected_rows(), QVector<int>{7});
    // Pixel adds its offset to the cell's corner, so the corner is subtracted from the bit's
    // centre here to land exactly on that centre.
    EXPECT_EQ(
        Pixel(12, Map->Map_View->Layout().Bit_Rect(12, 1).center() - view->Layout().Cell_Rect(12).topLeft()),
        Map_Picture::Warning_Color);

    // Past the end: the cells after byte 1437 are shown, and Setpoint's two there warn.
    EXPECT_EQ(view->Tip_At(view->Cell_Center(1439)),
              QStringLiteral("Byte 1439\nPast the end of the data array\nRow 8: Setpoint"));
    EXPECT_EQ(Pixel(1439), Map_Picture::Warning_Color);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->Cell_Center(1439));
    EXPECT_EQ(selected_rows(), QVector<int>{8});

    // A free cell selects nothing new.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->Cell_Center(500));
    // The click on the free cell leaves the earlier selection standing instead of clearing it.
    EXPECT_EQ(selected_rows(), QVector<int>{8});
    EXPECT_EQ(view->Tip_At(view->Cell_Center(500)), QStringLiteral("Byte 500"));
}

TEST_F(Data_Array_Map_Window, Follows_The_Language_And_Hides_With_The_Table)
{
    Open(QStringLiteral("map/overlap/IEC61850_Variables.xml"));
    Open_Map();
    EXPECT_EQ(Mark(8), QStringLiteral("Row 8 runs past the end of the data array at bytes 1438-1439"));
    ASSERT_TRUE(
        App.Lang.Apply_Language_File(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Deutsch.lng")));
    Form->Set_Lang();
    EXPECT_EQ(Map->windowTitle(), QStringLiteral("Karte des internen Datenarrays"));
    EXPECT_EQ(Plain_Caption(Form->findChild<QPushButton*>(QStringLiteral("Btn_Map"))->text()),
              QStringLiteral("Karte"));
    EXPECT_EQ(Mark(6), QStringLiteral("Zeilen 6 und 7 überlappen sich bei Byte 12\n"
                                      "Zeilen 6 und 7 haben denselben Namen „Pump_Fault“"));
    Form->reject();
    Settle();
    EXPECT_FALSE(Map->isVisible());
}

TEST_F(Data_Array_Map_Window, Saves_The_Picture_As_Png_Or_Svg)
{
    Open(QStringLiteral("map/overlap/IEC61850_Variables.xml"));
    Open_Map();
    const QString png = Dir.filePath(QStringLiteral("map.png"));
    // The ending is in capitals on purpose: the format has to be recognised whatever the case of
    // the letters.
    const QString svg = Dir.filePath(QStringLiteral("map.SVG"));
    // An empty text means the picture was saved; otherwise the text is the error.
    EXPECT_EQ(Map->Save_Picture(png), QString());
    EXPECT_EQ(Map->Save_Picture(svg), QString());
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The picture has the full size of the layout, so the same cell rectangles find a cell in the
    // file and on the screen.
    EXPECT_EQ(image.size(), Map->Map_View->Layout().Size());
    // The saved picture is the one on screen.
    EXPECT_EQ(image.pixelColor(Map->Map_View->Layout().Cell_Rect(9).topLeft() + QPoint(3, 5)),
              Map_Picture::Warning_Color);
    const QByteArray svg_text = Read_File_Bytes(svg);
    EXPECT_TRUE(svg_text.contains("<svg")) << svg_text.left(200).constData();
    EXPECT_TRUE(svg_text.contains("Internal Data Array Map"));
    // A missing folder is not created; the save reports an error instead.
    EXPECT_FALSE(Map->Save_Picture(Dir.filePath(QStringLiteral("no/such/folder/map.png"))).isEmpty());
}

// Pictures for a person to look at: run with TESSARA_SHOTS_DIR set (under Xvfb for the
// windows' real look).
TEST_F(Data_Array_Map_Window, Screenshots)
{
    const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TESSARA_SHOTS_DIR not set";
    QDir().mkpath(shots);
    for (const char* language : {"English", "Deutsch"}) {
        // Clears the language of the round before. English is the built-in default and needs no
        // file.
        App.Lang.Reset_To_Defaults();
        if (QByteArray(language) != "English")
            App.Lang.Apply_Language_File(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/")
                                         + QString::fromLatin1(language) + QStringLiteral(".lng"));
        for (const char* fixture : {"eight", "overlap"}) {
            // Without this the copy in Open would fail on the existing file, and the second
            // fixture's pictures would show the first one's data.
            QFile::remove(App.Files.IEC61850_Variables);
            Open(QStringLiteral("map/%1/IEC61850_Variables.xml").arg(QLatin1String(fixture)));
            Open_Map();
            Form->ACG->Set_Current(6, Name);
            QTest::qWait(100);
            const QString name = QStringLiteral("%1/map_%2_%3")
                                     .arg(shots, QLatin1String(fixture), QString::fromLatin1(language));
            EXPECT_TRUE(Map->grab().save(name + QStringLiteral(".png")));
            EXPECT_TRUE(Form->grab().save(name + QStringLiteral("_table.png")));
            // The whole screen: where the map opens beside the table.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(name + QStringLiteral("_screen.png"));
            // Closes this round's form before the next language is loaded and the next form is
            // built, so two never stand open together.
            Form.reset();
        }
    }
}

} // namespace
