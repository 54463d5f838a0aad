#include "tables/data_array_picture.h"

#include "common/xml_file.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

using namespace Map_Picture;

namespace {

constexpr int Margin = 10;
constexpr int Title_Height = 20;
constexpr int Header_Height = 14;
// Room left of the grid for the line's first byte number, of which 4 pixels stay free as a gap.
constexpr int Label_Width = 40;
constexpr int Legend_Gap = 6;
constexpr int Legend_Height = 40;
// The code assumes two rows of bits throughout (half of Cell_Height each), so 4 columns are what
// makes eight bit cells.
constexpr int Bit_Columns = 4; // a split byte: bits 0-3 above, 4-7 below

const QColor Text_Color(0x20, 0x20, 0x20);
const QColor Grid_Color(0xC0, 0xC0, 0xC0);
const QColor Label_Color(0x60, 0x60, 0x60);

QFont Pixel_Font(int pixels, bool bold = false)
{
    // The same face in the window and in tessara-cli's pictures, wherever it exists.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Pixels rather than points, so the text keeps its proportion to the cells whatever the
    // resolution of the paint device.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A collision is red with a white cross, so it shows without colour too.
void Paint_Warning(QPainter& painter, const QRect& r)
{
    painter.fillRect(r, Warning_Color);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 1.2));
    // The cross stays 2 pixels inside: in a 20 by 12 cell at (0, 0) it runs from (2, 2) to (17, 9)
    // and from (17, 2) to (2, 9).
    painter.drawLine(r.topLeft() + QPoint(2, 2), r.bottomRight() - QPoint(2, 2));
    painter.drawLine(r.topRight() + QPoint(-2, 2), r.bottomLeft() + QPoint(2, -2));
}

void Paint_Split_Cell(QPainter& painter, const TMap_Layout& layout, const TData_Array_Map& map, int cell)
{
    const uint8_t conflicts = map.Bit_Conflicts(cell);
    const std::span<const int> users = map.Users(cell);
    for (int bit = 0; bit < 8; ++bit) {
        const QRect r = layout.Bit_Rect(cell, bit);
        // The first user on the bit gives the colour; where a second one shares the bit, the
        // conflict mask below overrides it with the warning colour.
        int owner = -1;
        for (const int i : users) {
            if (map.Variables[std::size_t(i)].Bit == bit) {
                owner = i;
                break;
            }
        }
        if (conflicts & (1u << bit))
            painter.fillRect(r, Warning_Color);
        else
            painter.fillRect(r, owner >= 0 ? Variable_Color(owner) : Free_Color);
    }
    // The dividing lines follow the fills, which would otherwise cover them, and are thinner than
    // the grid so the byte still reads as one cell.
    painter.setPen(QPen(Grid_Color, 0.6));
    const QRect c = layout.Cell_Rect(cell);
    for (int column = 1; column < Bit_Columns; ++column) {
        const int x = layout.Bit_Rect(cell, column).left();
        painter.drawLine(x, c.top(), x, c.bottom() + 1);
    }
    const int y = layout.Bit_Rect(cell, Bit_Columns).top();
    painter.drawLine(c.left(), y, c.right() + 1, y);
}

void Paint_Cells(QPainter& painter, const TMap_Layout& layout, const TData_Array_Map& map)
{
    // Free bytes keep the white background; the picture only draws what is used.
    for (int cell = 0; cell < layout.Cells(); ++cell) {
        const QRect r = layout.Cell_Rect(cell);
        const std::span<const int> users = map.Users(cell);
        // The order of the cases matters. Past the end any use is a problem, whoever the user is;
        // inside the array a byte conflict has to be ruled out before a cell may be split or take
        // a single colour.
        if (cell >= Data_Array::Size) {
            // Fills up the last line: 1438 bytes need 45 lines, or 1440 cells, so cells 1438 and
            // 1439 are grey even without a problem.
            if (users.empty())
                painter.fillRect(r, Outside_Color);
            else
                Paint_Warning(painter, r);
        } else if (users.empty()) {
            continue;
        } else if (map.Byte_Conflict(cell)) {
            Paint_Warning(painter, r);
        } else if (Map_Cell_Is_Split(map, cell)) {
            Paint_Split_Cell(painter, layout, map, cell);
        } else {
            // Neither in conflict nor split, the byte has exactly one user, a byte variable, so
            // front() is its owner.
            painter.fillRect(r, Variable_Color(users.front()));
        }
    }
    // The cell borders as one grid of lines.
    const QRect first = layout.Cell_Rect(0);
    const QRect last_cell = layout.Cell_Rect(layout.Cells() - 1);
    QVector<QLineF> grid;
    for (int column = 0; column <= Bytes_Per_Line; ++column) {
        // The half pixel puts a line of width 1 on the centre of a pixel column; the loop includes
        // Bytes_Per_Line to close the grid on the right.
        const qreal x = first.left() + column * Cell_Width + 0.5;
        grid << QLineF(x, first.top(), x, last_cell.bottom() + 1);
    }
    for (int line = 0; line <= layout.Lines(); ++line) {
        const qreal y = first.top() + line * Cell_Height + 0.5;
        grid << QLineF(first.left(), y, last_cell.right() + 1, y);
    }
    painter.setPen(QPen(Grid_Color, 1));
    painter.drawLines(grid);
    // The end of the array: a dark line after its last byte.
    const QRect last = layout.Cell_Rect(Data_Array::Size - 1);
    painter.setPen(QPen(Text_Color, 2));
    painter.drawLine(last.right() + 1, last.top(), last.right() + 1, last.bottom() + 1);
    painter.drawLine(last.right() + 1, last.top(), layout.Cell_Rect(Bytes_Per_Line - 1).right() + 1,
                     last.top());

    // The row number in the first byte of each byte variable that it has alone, where
    // the number fits.
    painter.setFont(Pixel_Font(8));
    const QFontMetrics metrics(painter.font());
    painter.setPen(Text_Color);
    for (std::size_t i = 0; i < map.Variables.size(); ++i) {
        const TMap_Variable& v = map.Variables[i];
        if (v.Is_Bit() || !v.Occupies() || v.First >= Data_Array::Size)
            continue;
        int64_t cell = v.First;
        // Stops at the end of the array because Byte_Conflict is false beyond it: the search would
        // take a past-end cell for a free one and write the number on its warning cross.
        const int64_t last = std::min<int64_t>(v.Last, Data_Array::Size - 1);
        // A variable on bytes 100 to 105 that collides on 100 and 101 gets its number in 102; one
        // that collides on all its bytes gets none.
        while (cell <= last && map.Byte_Conflict(int(cell)))
            ++cell;
        if (cell > last)
            continue;
        const QString label = QString::number(v.Row);
        const QRect r = layout.Cell_Rect(int(cell));
        // Leaves a pixel on each side, so a number wider than 18 pixels is left out rather than
        // cut.
        if (metrics.horizontalAdvance(label) <= r.width() - 2)
            painter.drawText(r, Qt::AlignCenter, label);
    }
}

void Paint_Headers(QPainter& painter, const TMap_Layout& layout, const TLang_Strings& lang)
{
    painter.setPen(Text_Color);
    painter.setFont(Pixel_Font(13, true));
    painter.drawText(QRect(Margin, Margin, layout.Size().width() - 2 * Margin, Title_Height),
                     Qt::AlignLeft | Qt::AlignVCenter, lang[Txt::Vars_Map_Title]);
    painter.setFont(Pixel_Font(8));
    painter.setPen(Label_Color);
    // Column number plus line number gives the byte: column 29 in the line labelled 1408 is byte
    // 1437.
    for (int column = 0; column < Bytes_Per_Line; ++column) {
        const QRect cell = layout.Cell_Rect(column);
        painter.drawText(QRect(cell.left(), cell.top() - Header_Height, cell.width(), Header_Height),
                         Qt::AlignCenter, QString::number(column));
    }
    for (int line = 0; line < layout.Lines(); ++line) {
        const QRect cell = layout.Cell_Rect(line * Bytes_Per_Line);
        painter.drawText(QRect(Margin, cell.top(), cell.left() - Margin - 4, cell.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(line * Bytes_Per_Line));
    }
}

void Paint_Legend(QPainter& painter, const TMap_Layout& layout, const TData_Array_Map& map,
                  const TLang_Strings& lang)
{
    const QRect area = layout.Legend_Rect();
    painter.setFont(Pixel_Font(11));
    const QFontMetrics metrics(painter.font());
    int x = area.left();
    const int y = area.top() + 2;
    const int swatch_y = y + 22;
    // Draws one sample and its text, then moves x past them. The step comes from the measured
    // text, so longer translations push the next sample along instead of overlapping it.
    const auto swatch = [&](const QString& text, auto paint) {
        const QRect box(x, swatch_y, Cell_Width, Cell_Height);
        paint(box);
        // drawRect also fills with the current brush, which would paint over the sample just
        // drawn.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Grid_Color, 1));
        painter.drawRect(QRectF(box).adjusted(0.5, 0.5, 0.5, 0.5));
        painter.setPen(Text_Color);
        const QRect label(box.right() + 6, swatch_y, metrics.horizontalAdvance(text) + 2, Cell_Height);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text);
        x = label.right() + 18;
    };
    swatch(lang[Txt::Vars_Map_Free_Legend], [&](const QRect& r) { painter.fillRect(r, Free_Color); });
    swatch(lang[Txt::Vars_Map_Warning_Legend], [&](const QRect& r) { Paint_Warning(painter, r); });
    // A sample split byte with two variables, laid out as Bit_Rect does it: 5 by 6 pixel cells
    // with bit 0 (top left) and bit 6 (bottom row, third column) in use.
    swatch(lang[Txt::Vars_Map_Bit_Legend], [&](const QRect& r) {
        painter.fillRect(r, Free_Color);
        const int w = r.width() / Bit_Columns;
        const int h = r.height() / 2;
        painter.fillRect(QRect(r.left(), r.top(), w, h), Variable_Color(0));
        painter.fillRect(QRect(r.left() + 2 * w, r.top() + h, w, r.height() - h), Variable_Color(1));
        painter.setPen(QPen(Grid_Color, 0.6));
        for (int column = 1; column < Bit_Columns; ++column)
            painter.drawLine(r.left() + column * w, r.top(), r.left() + column * w, r.bottom() + 1);
        painter.drawLine(r.left(), r.top() + h, r.right() + 1, r.top() + h);
    });

    // Used_Bytes counts bytes inside the array, so used and free add up to its size; bytes past
    // the end show up among the problems.
    const QString counts = lang[Txt::Vars_Map_Used].arg(map.Used_Bytes) + QStringLiteral("     ")
                           + lang[Txt::Vars_Map_Free].arg(Data_Array::Size - map.Used_Bytes)
                           + QStringLiteral("     ") + lang[Txt::Vars_Map_Problems].arg(map.Problems.size());
    // Darkened because the plain warning colour is meant for areas and reads less well as text on
    // white.
    painter.setPen(map.Problems.empty() ? Text_Color : Warning_Color.darker(130));
    painter.setFont(Pixel_Font(11, true));
    painter.drawText(QRect(area.left(), y, area.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, counts);
}

} // namespace

// The index is the variable's place in the map, not its row. The twelve colours repeat, so
// variables 0 and 12 look alike; the second modulo keeps a negative index in range, -1 giving 11.
QColor Map_Picture::Variable_Color(int variable)
{
    // Distinct, light, and none of them near the warning red.
    static const QColor palette[] = {
        QColor(0x7F, 0xB3, 0xD5), QColor(0x82, 0xC9, 0x9A), QColor(0xF4, 0xD0, 0x3F),
        QColor(0xBB, 0x8F, 0xCE), QColor(0x76, 0xD7, 0xC4), QColor(0xF5, 0xB0, 0x41),
        QColor(0xAE, 0xD5, 0x81), QColor(0xD2, 0xB4, 0x8C), QColor(0xD7, 0xBD, 0xE2),
        QColor(0xA3, 0xE4, 0xD7), QColor(0xF8, 0xC4, 0x71), QColor(0x9F, 0xA8, 0xDA)};
    constexpr int count = int(sizeof palette / sizeof palette[0]);
    return palette[((variable % count) + count) % count];
}

TMap_Layout::TMap_Layout(const TData_Array_Map& map)
{
    // At least the whole array is shown; cells past the end can add lines but not remove any.
    const int cells = std::max(map.Shown_Cells, Data_Array::Size);
    // Rounds up to full lines: 1438 cells give 1469 / 32 = 45, and 1445 cells give 1476 / 32 = 46.
    Line_Count = (cells + Bytes_Per_Line - 1) / Bytes_Per_Line;
    // The legend above the cells, so the counts show without scrolling.
    const int grid_width = Bytes_Per_Line * Cell_Width;
    Legend = QRect(Margin, Margin + Title_Height, Label_Width + grid_width, Legend_Height);
    // QRect::bottom() is the last row inside the rectangle, here 69, hence the + 1. Cell 0 then
    // lies at (50, 69 + 1 + 6 + 14) = (50, 90).
    Grid_Origin = QPoint(Margin + Label_Width, Legend.bottom() + 1 + Legend_Gap + Header_Height);
    const int grid_bottom = Grid_Origin.y() + Line_Count * Cell_Height;
    Picture_Size = QSize(Grid_Origin.x() + grid_width + Margin, grid_bottom + Margin);
}

QRect TMap_Layout::Cell_Rect(int cell) const
{
    return QRect(Grid_Origin.x() + (cell % Bytes_Per_Line) * Cell_Width,
                 Grid_Origin.y() + (cell / Bytes_Per_Line) * Cell_Height, Cell_Width, Cell_Height);
}

QRect TMap_Layout::Bit_Rect(int cell, int bit) const
{
    const QRect c = Cell_Rect(cell);
    const int w = Cell_Width / Bit_Columns;
    const int h = Cell_Height / 2;
    const int column = bit % Bit_Columns;
    const int row = bit / Bit_Columns;
    // The last column and the lower row take what the divisions leave over, so the eight bit cells
    // cover the byte without a gap even if the cell size changes.
    return QRect(c.left() + column * w, c.top() + row * h,
                 column == Bit_Columns - 1 ? Cell_Width - column * w : w, row == 1 ? Cell_Height - h : h);
}

// The inverse of Cell_Rect and Bit_Rect. The map has to be the one this layout was built from, or
// cells and split bytes will not match the picture.
TMap_Layout::THit TMap_Layout::Hit(QPoint point, const TData_Array_Map& map) const
{
    THit hit;
    const QPoint p = point - Grid_Origin;
    // Negative offsets are rejected before dividing, since integer division rounds towards zero
    // and would count -5 / 20 as column 0.
    if (p.x() < 0 || p.y() < 0 || p.x() >= Bytes_Per_Line * Cell_Width || p.y() >= Line_Count * Cell_Height)
        return hit;
    hit.Cell = (p.y() / Cell_Height) * Bytes_Per_Line + p.x() / Cell_Width;
    if (Map_Cell_Is_Split(map, hit.Cell)) {
        const int column = std::min((p.x() % Cell_Width) / (Cell_Width / Bit_Columns), Bit_Columns - 1);
        const int row = (p.y() % Cell_Height) >= Cell_Height / 2 ? 1 : 0;
        hit.Bit = row * Bit_Columns + column;
    }
    return hit;
}

bool Map_Cell_Is_Split(const TData_Array_Map& map, int cell)
{
    if (cell >= Data_Array::Size || map.Byte_Conflict(cell))
        return false;
    const std::span<const int> users = map.Users(cell);
    // Needed because the loop below finds nothing to object to in an unused cell and would call it
    // split.
    if (users.empty())
        return false;
    for (const int i : users) {
        if (!map.Variables[std::size_t(i)].Is_Bit())
            return false;
    }
    // Two bit variables on the same bit still leave the byte split; the warning colour then marks
    // just that bit.
    return true;
}

void Paint_Data_Array_Map(QPainter& painter, const TData_Array_Map& map, const TLang_Strings& lang)
{
    const TMap_Layout layout(map);
    painter.save();
    // Comes first: the free cells are not painted later and rely on this white.
    painter.fillRect(QRect(QPoint(0, 0), layout.Size()), Qt::white);
    Paint_Headers(painter, layout, lang);
    Paint_Cells(painter, layout, map);
    Paint_Legend(painter, layout, map, lang);
    painter.restore();
}

QByteArray Data_Array_Map_Png(const TData_Array_Map& map, const TLang_Strings& lang)
{
    QImage image(TMap_Layout(map).Size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is encoded, so the drawing is complete.
        QPainter painter(&image);
        Paint_Data_Array_Map(painter, map, lang);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray Data_Array_Map_Svg(const TData_Array_Map& map, const TLang_Strings& lang)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QSize size = TMap_Layout(map).Size();
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // The view box equals the size, so one SVG unit is one pixel of the layout.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(lang[Txt::Vars_Map_Title]);
    {
        // QSvgGenerator writes its document when painting ends, so the painter has to be gone
        // before bytes is returned.
        QPainter painter(&generator);
        Paint_Data_Array_Map(painter, map, lang);
    }
    return bytes;
}

QString Save_Data_Array_Map_Picture(const QString& path, const TData_Array_Map& map,
                                    const TLang_Strings& lang)
{
    const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
    return Save_File_Atomic(path, svg ? Data_Array_Map_Svg(map, lang) : Data_Array_Map_Png(map, lang),
                            TFile_Access::Default, File_Limits::Unread);
}
