#pragma once

#include "lang/language_change.h"
#include "tables/data_array_map.h"
#include "tables/data_array_picture.h"

#include <QDialog>
#include <QVector>
#include <QWidget>

struct TApp_State;
class QLabel;
class QPushButton;
class QScrollArea;
class TLang_Strings;

// The picture of the data array as a widget: a tooltip names the byte and the rows on
// it; a click on a used cell asks for its row (again on the same cell: the next row
// that uses it).
class TMap_View : public QWidget {
    Q_OBJECT

public:
    TMap_View(const TLang_Strings& lang, QWidget* parent = nullptr);

    void Set_Map(const TData_Array_Map& map);
    const TData_Array_Map& Map() const { return Data; }
    const TMap_Layout& Layout() const { return Geometry; }

    // Byte number, then "Row n: name" for each variable on the cell (or bit).
    QString Tip_At(QPoint point) const;
    // The rows of the variables on the cell (or bit) under the point, ascending.
    QVector<int> Rows_At(QPoint point) const;
    // Centre of a cell, or of one of its bit cells, in widget coordinates.
    QPoint Cell_Center(int cell, int bit = -1) const;

    QSize sizeHint() const override { return Geometry.Size(); }

signals:
    void Row_Clicked(int row);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVector<int> Users_At(const TMap_Layout::THit& hit) const;

    const TLang_Strings& Lang;
    TData_Array_Map Data;
    TMap_Layout Geometry;
    int Last_Cell = -1;
    int Last_Bit = -1;
    int Last_Choice = 0;
};

// The map window beside the variables table: the picture, its legend, and saving it as
// a PNG or SVG picture. It shows what the table window hands it.
class TFData_Array_Map : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFData_Array_Map(TApp_State& app, QWidget* parent = nullptr);

    void Set_Lang() override;
    void Set_Map(const TData_Array_Map& map);
    // Shows the window to the right of the given window (left when the screen has no room).
    void Show_Beside(QWidget* window);

    // Asks for a file and saves the picture there.
    void Btn_SaveClick();
    // The same without asking; returns the error text (empty when saved).
    QString Save_Picture(const QString& path);

    TMap_View* Map_View = nullptr;
    QScrollArea* P_Map = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* Btn_Close = nullptr;

signals:
    void Row_Clicked(int row);

private:
    TApp_State& App;
};
