// A multi-line cell (a certificate) is drawn from the lines it can show, not its whole
// text; what the user sees must be the same to the pixel.
#include "tables/grid_model.h"
#include "widgets/grid_view_ui.h"

#include "session/app_settings.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

namespace {

// The style drawing the cell's whole text, aligned as the grid aligns multi-line cells.
class TWhole_Text : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The alignment is set after initStyleOption, which may replace it with the model's own. The
    // option is taken by value, so the caller can use it again, and its widget must not be null.
    void Paint(QPainter* painter, QStyleOptionViewItem option, const QModelIndex& index) const
    {
        initStyleOption(&option, index);
        option.displayAlignment = Qt::AlignLeft | Qt::AlignTop;
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
    }
};

// The grid's own options for a cell (font, elision, palette).
class TView : public TGrid_View {
public:
    using TGrid_View::TGrid_View;
    // initViewItemOption is protected in the base view, hence this subclass.
    QStyleOptionViewItem Option() const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return option;
    }
};

QString Pem_Like(int lines, int width)
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString text = QStringLiteral("-----BEGIN CERTIFICATE-----\n");
    for (int l = 0; l < lines; ++l) {
        for (int c = 0; c < width; ++c)
            text += alphabet[(l * 7 + c * 13) % alphabet.size()];
        text += u'\n';
    }
    return text + QStringLiteral("-----END CERTIFICATE-----\n");
}

TEST(Grid_Cell_Drawing, A_Multi_Line_Cell_Looks_As_With_Its_Whole_Text)
{
    TApp_Settings settings;
    // One of the two rows is the header, so index (0, 1) and table row 1, column 1 are the same
    // cell.
    TGrid_Model model(2, 2);
    TGrid_Column multi;
    multi.Editor = TColumn_Editor::Multi_Line_Text;
    model.Set_Column(1, multi);
    TView view(&model, settings);
    view.resize(800, 300);
    TWhole_Text whole(&view);
    const QModelIndex cell = model.index(0, 1);

    // Covers more lines than fit, fewer than fit, a last line without a line end, an empty line,
    // very narrow and very wide letters, and a text of one line.
    const QString texts[] = {
        Pem_Like(20, 64),
        Pem_Like(3, 64),
        Pem_Like(30, 76) + QStringLiteral("trailing words without a line end"),
        QStringLiteral("short\n\nafter an empty line\nZürich — Überlandwerk, Schaltanlage Süd ✓\n"
                       "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii\n"
                       "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\nlast"),
        QStringLiteral("one line only, long enough to be cut in the narrow cells of this table"),
    };
    // Heights 56 and 57 differ by one pixel at the same width, to catch an error in counting the
    // lines that just fit.
    const QSize sizes[] = {{60, 14},  {120, 10}, {300, 30},  {480, 45}, {480, 56},
                           {480, 57}, {520, 70}, {700, 200}, {250, 400}};
    for (const QString& text : texts) {
        model.Set_Text(1, 1, text);
        for (const QSize size : sizes) {
            for (const bool selected : {false, true}) {
                QStyleOptionViewItem option = view.Option();
                option.rect = QRect(QPoint(3, 2), size);
                if (selected)
                    option.state |= QStyle::State_Selected;
                // The image is larger than the cell by 3 pixels at each side and 2 above and
                // below, so anything painted outside the cell also shows as a difference.
                QImage drawn(size + QSize(6, 4), QImage::Format_ARGB32_Premultiplied);
                QImage expected = drawn;
                drawn.fill(Qt::white);
                expected.fill(Qt::white);
                {
                    // The painter has its own block because it must have finished with the image
                    // before the images are compared.
                    QPainter painter(&drawn);
                    view.itemDelegate()->paint(&painter, option, cell);
                }
                {
                    QPainter painter(&expected);
                    whole.Paint(&painter, option, cell);
                }
                EXPECT_EQ(drawn, expected)
                    << "size " << size.width() << "x" << size.height() << (selected ? " selected" : "")
                    << ", text " << text.left(40).toStdString();
            }
        }
    }
}

} // namespace
