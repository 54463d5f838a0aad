#pragma once

#include "tables/data_array_map.h"

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class TLang_Strings;

// The picture of the data array: 32 bytes a line, each byte a cell coloured by the
// variable that uses it, a bit variable's byte split into eight bit cells, collisions and
// bytes past the end in the warning colour, and a legend. Drawn with QtGui alone, so the
// map window and tessara-cli draw the same picture.

namespace Map_Picture {
inline constexpr int Bytes_Per_Line = 32;
inline constexpr int Cell_Width = 20;
inline constexpr int Cell_Height = 12;
inline const QColor Warning_Color(0xE5, 0x39, 0x35);
inline const QColor Free_Color(0xFF, 0xFF, 0xFF);
inline const QColor Outside_Color(0xE4, 0xE4, 0xE4);
// The colour of the variable at this index of TData_Array_Map::Variables.
QColor Variable_Color(int variable);
} // namespace Map_Picture

// Where everything lies in the picture of one map.
class TMap_Layout {
public:
    explicit TMap_Layout(const TData_Array_Map& map);

    QSize Size() const { return Picture_Size; }
    int Lines() const { return Line_Count; }
    // Cells shown: the array and, on its last lines, the cells past its end.
    int Cells() const { return Line_Count * Map_Picture::Bytes_Per_Line; }
    QRect Cell_Rect(int cell) const;
    QRect Bit_Rect(int cell, int bit) const;
    QRect Legend_Rect() const { return Legend; }

    struct THit {
        int Cell = -1; // -1: no cell under the point
        int Bit = -1;  // the bit cell under the point, -1 outside a split byte
    };
    // split: whether the cell under the point is drawn as eight bit cells.
    THit Hit(QPoint point, const TData_Array_Map& map) const;

private:
    int Line_Count = 0;
    QPoint Grid_Origin;
    QRect Legend;
    QSize Picture_Size;
};

// Whether a cell is drawn as eight bit cells: only bit variables use it.
bool Map_Cell_Is_Split(const TData_Array_Map& map, int cell);

// Paints the picture with its top left corner at the painter's origin.
void Paint_Data_Array_Map(QPainter& painter, const TData_Array_Map& map, const TLang_Strings& lang);

QByteArray Data_Array_Map_Png(const TData_Array_Map& map, const TLang_Strings& lang);
QByteArray Data_Array_Map_Svg(const TData_Array_Map& map, const TLang_Strings& lang);

// Writes the picture to path, SVG when the name ends in ".svg" (any case), PNG
// otherwise, replacing the file atomically. Returns an empty text or the error message.
QString Save_Data_Array_Map_Picture(const QString& path, const TData_Array_Map& map,
                                    const TLang_Strings& lang);
