#include "update/commissioning_report_picture.h"

#include "common/build_identity.h"
#include "common/file_access.h"
#include "common/terminal_text.h"
#include "lang/lang_strings.h"
#include "tables/data_array_picture.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <numeric>

namespace {

using TKind = TReport_Block::TKind;

constexpr int Resolution = 600; // dots per inch of the page's coordinates
const QColor Text_Color(0x20, 0x20, 0x20);
const QColor Rule_Color(0xB0, 0xB0, 0xB0);
const QColor Header_Fill(0xEC, 0xEC, 0xEC);
const QColor Caption_Color(0x50, 0x50, 0x50);

qreal Mm(qreal mm)
{
    return mm * Resolution / 25.4;
}

QFont Face(qreal points, bool bold = false, bool fixed = false)
{
    QFont font(fixed ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    font.setStyleHint(fixed ? QFont::Monospace : QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Without ligatures: "fi" stays two letters for whoever searches or copies the text.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Outside texts may hold line breaks and control characters: a line feed stays a break,
// a tab a blank; any other control character, and a bidirectional control that would show
// a value turned around on the signed sheet, is shown as its code (<U+202E>).
QString Printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n')
            out += QChar::LineSeparator;
        else if (c == u'\t')
            out += u' ';
        else if (Is_Terminal_Control(c.unicode()))
            out += QStringLiteral("<U+%1>").arg(
                QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
        else
            out += c;
    }
    return out;
}

// A text broken into lines of at most width, at word boundaries where there are any
// (a fingerprint has none and breaks anywhere).
class TText_Block {
public:
    TText_Block(const QString& text, const QFont& font, qreal width, QPaintDevice* device)
        : Layout(std::make_unique<QTextLayout>(Printable(text), font, device))
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        Layout->setTextOption(option);
        Layout->setCacheEnabled(true);
        Layout->beginLayout();
        for (;;) {
            QTextLine line = Layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, Height));
            Height += line.height();
        }
        Layout->endLayout();
    }
    qreal Height = 0;
    void Draw(QPainter& painter, QPointF at) const { Layout->draw(&painter, at); }

private:
    std::unique_ptr<QTextLayout> Layout;
};

class TReport_Painter {
public:
    TReport_Painter(QPdfWriter& writer, const TCommissioning_Report& report, const TLang_Strings& lang,
                    int total)
        : Writer(writer)
        , Report(report)
        , Lang(lang)
        , Total(total)
    {
    }

    // Draws the whole report; returns the number of pages.
    int Run();

private:
    void Next_Page();
    void Finish_Page();
    // Starts a new page unless height fits below the current line.
    void Need(qreal height);
    void Header();
    // next: the height of what must follow on the same page, beyond a few lines.
    void Heading(const QString& text, bool sub, qreal next);
    qreal Map_Scale() const;
    qreal Map_Height() const { return TMap_Layout(Report.Map).Size().height() * Map_Scale() + Mm(2); }
    void Fields(const std::vector<std::pair<QString, QString>>& fields);
    void Lines(const QStringList& lines);
    void Table(const TReport_Table& table);
    void Map();
    void Sign_Off(const TReport_Block& block);
    qreal Table_Header(const TReport_Table& table, const std::vector<qreal>& widths, bool draw);
    std::vector<qreal> Column_Widths(const TReport_Table& table) const;

    QPdfWriter& Writer;
    QPainter Painter;
    const TCommissioning_Report& Report;
    const TLang_Strings& Lang;
    const int Total;
    int Page = 1;
    qreal Width = 0;
    qreal Bottom = 0; // the body ends here; the footer lies below
    qreal Y = 0;
};

int TReport_Painter::Run()
{
    Painter.begin(&Writer);
    Painter.setRenderHint(QPainter::Antialiasing);
    Width = Writer.width();
    Bottom = Writer.height() - Mm(12);
    Header();
    for (std::size_t n = 0; n < Report.Blocks.size(); ++n) {
        const TReport_Block& block = Report.Blocks[n];
        switch (block.Kind) {
        case TKind::Heading:
        case TKind::Subheading: {
            // A heading stays with the picture below it.
            const bool map = n + 1 < Report.Blocks.size() && Report.Blocks[n + 1].Kind == TKind::Map;
            Heading(block.Text, block.Kind == TKind::Subheading, map ? Map_Height() : 0);
            break;
        }
        case TKind::Fields:
            Fields(block.Fields);
            break;
        case TKind::Lines:
            Lines(block.Lines);
            break;
        case TKind::Table:
            Table(block.Table);
            break;
        case TKind::Map:
            Map();
            break;
        case TKind::Sign_Off:
            Sign_Off(block);
            break;
        }
    }
    Finish_Page();
    Painter.end();
    return Page;
}

void TReport_Painter::Finish_Page()
{
    const qreal top = Writer.height() - Mm(8);
    Painter.setPen(QPen(Rule_Color, Mm(0.2)));
    Painter.drawLine(QPointF(0, top), QPointF(Width, top));
    Painter.setPen(Caption_Color);
    Painter.setFont(Face(8));
    const QRectF line(0, top + Mm(1.5), Width, Mm(6));
    Painter.drawText(line, Qt::AlignLeft | Qt::AlignTop, Printable(Report.Footer));
    const QString page = QString(Report.Page_Format)
                             .replace(QStringLiteral("%1"), QString::number(Page))
                             .replace(QStringLiteral("%2"), QString::number(std::max(Total, Page)));
    Painter.drawText(line, Qt::AlignRight | Qt::AlignTop, page);
}

void TReport_Painter::Next_Page()
{
    Finish_Page();
    Writer.newPage();
    ++Page;
    Y = 0;
}

void TReport_Painter::Need(qreal height)
{
    if (Y > 0 && Y + height > Bottom)
        Next_Page();
}

void TReport_Painter::Header()
{
    Painter.setPen(Text_Color);
    const TText_Block title(Report.Title, Face(18, true), Width, &Writer);
    title.Draw(Painter, QPointF(0, Y));
    Y += title.Height + Mm(3);
    Fields(Report.Header);
    Y += Mm(1);
    Painter.setPen(QPen(Text_Color, Mm(0.3)));
    Painter.drawLine(QPointF(0, Y), QPointF(Width, Y));
    Y += Mm(2);
}

void TReport_Painter::Heading(const QString& text, bool sub, qreal next)
{
    const TText_Block block(text, Face(sub ? 10 : 13, true), Width, &Writer);
    // A heading never stands alone at the foot of a page.
    Need(block.Height + Mm(sub ? 12 : 20) + next);
    Y += Mm(sub ? 2 : 5);
    Painter.setPen(Text_Color);
    block.Draw(Painter, QPointF(0, Y));
    Y += block.Height + Mm(sub ? 1 : 1.5);
}

void TReport_Painter::Fields(const std::vector<std::pair<QString, QString>>& fields)
{
    const qreal label_width = Width * 0.33;
    const qreal gap = Mm(3);
    for (const auto& [label, value] : fields) {
        const TText_Block l(label, Face(9), label_width, &Writer);
        // Fingerprints and addresses read best in the fixed face; a value of hex digits
        // only is one.
        const bool hex = value.size() == 64 && std::all_of(value.begin(), value.end(), [](QChar c) {
                             return c.isDigit() || (c >= u'a' && c <= u'f');
                         });
        const TText_Block v(value, Face(hex ? 8 : 9, false, hex), Width - label_width - gap, &Writer);
        const qreal height = std::max(l.Height, v.Height) + Mm(0.8);
        Need(height);
        Painter.setPen(Caption_Color);
        l.Draw(Painter, QPointF(0, Y));
        Painter.setPen(Text_Color);
        v.Draw(Painter, QPointF(label_width + gap, Y));
        Y += height;
    }
}

void TReport_Painter::Lines(const QStringList& lines)
{
    Painter.setPen(Text_Color);
    for (const QString& line : lines) {
        const TText_Block block(line, Face(9), Width, &Writer);
        Need(block.Height);
        block.Draw(Painter, QPointF(0, Y));
        Y += block.Height + Mm(0.8);
    }
}

qreal TReport_Painter::Table_Header(const TReport_Table& table, const std::vector<qreal>& widths, bool draw)
{
    const qreal pad = Mm(0.8);
    std::vector<std::unique_ptr<TText_Block>> cells;
    qreal height = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        cells.push_back(std::make_unique<TText_Block>(table.Header.value(qsizetype(c)), Face(7, true),
                                                      widths[c] - 2 * pad, &Writer));
        height = std::max(height, cells.back()->Height);
    }
    height += 2 * pad;
    if (!draw)
        return height;
    Painter.fillRect(QRectF(0, Y, Width, height), Header_Fill);
    Painter.setPen(Text_Color);
    qreal x = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        cells[c]->Draw(Painter, QPointF(x + pad, Y + pad));
        x += widths[c];
    }
    Painter.setPen(QPen(Rule_Color, Mm(0.2)));
    Painter.drawLine(QPointF(0, Y + height), QPointF(Width, Y + height));
    Y += height;
    return height;
}

std::vector<qreal> TReport_Painter::Column_Widths(const TReport_Table& table) const
{
    // Each column at least as wide as the longest word of its header, so that no header
    // word is broken; what is left is shared by the columns' weights.
    const qreal pad = Mm(0.8);
    const QFontMetricsF header(Face(7, true), &Writer);
    std::vector<qreal> least;
    for (std::size_t c = 0; c < table.Widths.size(); ++c) {
        qreal widest = 0;
        // A line may break after a hyphen too ("Byte-Tausch").
        static const QRegularExpression breaks(QStringLiteral("(?<=-)| "));
        for (const QString& word : table.Header.value(qsizetype(c)).split(breaks))
            widest = std::max(widest, header.horizontalAdvance(word));
        // The cells' words too, up to a width beyond which a long one may break (a
        // fingerprint only beyond the page's width).
        const bool fixed = c < table.Fixed.size() && table.Fixed[c];
        const QFontMetricsF cells(Face(7, false, fixed), &Writer);
        qreal cell_widest = 0;
        for (const QStringList& row : table.Rows) {
            for (const QString& word : row.value(qsizetype(c)).split(breaks))
                cell_widest = std::max(cell_widest, cells.horizontalAdvance(word));
        }
        widest = std::max(widest, std::min(cell_widest, Mm(fixed ? 100 : 28)));
        least.push_back(widest + 2 * pad + Mm(0.5));
    }
    const qreal fixed = std::accumulate(least.begin(), least.end(), qreal(0));
    const int weights = std::max(1, std::accumulate(table.Widths.begin(), table.Widths.end(), 0));
    std::vector<qreal> widths;
    for (std::size_t c = 0; c < table.Widths.size(); ++c) {
        const qreal share = table.Widths[c] / qreal(weights);
        widths.push_back(fixed < Width ? least[c] + (Width - fixed) * share : least[c] * Width / fixed);
    }
    return widths;
}

void TReport_Painter::Table(const TReport_Table& table)
{
    const qreal pad = Mm(0.8);
    const std::vector<qreal> widths = Column_Widths(table);
    const qreal header_height = Table_Header(table, widths, false);

    bool header_drawn = false;
    for (const QStringList& row : table.Rows) {
        std::vector<std::unique_ptr<TText_Block>> cells;
        qreal height = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const bool fixed = c < table.Fixed.size() && table.Fixed[c];
            cells.push_back(std::make_unique<TText_Block>(row.value(qsizetype(c)), Face(7, false, fixed),
                                                          widths[c] - 2 * pad, &Writer));
            height = std::max(height, cells.back()->Height);
        }
        height += 2 * pad;
        // The header comes with the first row, and again on each page the table goes on.
        if (!header_drawn || Y + height > Bottom) {
            Need(header_drawn ? Bottom : header_height + height);
            Table_Header(table, widths, true);
            header_drawn = true;
        }
        // A row taller than a page is cut at the page's foot.
        Painter.save();
        Painter.setClipRect(QRectF(0, Y, Width, Bottom - Y));
        Painter.setPen(Text_Color);
        qreal x = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            cells[c]->Draw(Painter, QPointF(x + pad, Y + pad));
            x += widths[c];
        }
        Painter.restore();
        Y = std::min(Y + height, Bottom);
        Painter.setPen(QPen(Rule_Color, Mm(0.15)));
        Painter.drawLine(QPointF(0, Y), QPointF(Width, Y));
    }
    if (!header_drawn) {
        Need(header_height);
        Table_Header(table, widths, true);
    }
    Y += Mm(1.5);
}

qreal TReport_Painter::Map_Scale() const
{
    // The page's width, and never more than most of a page's height.
    const QSize size = TMap_Layout(Report.Map).Size();
    if (size.isEmpty())
        return 0;
    return std::min(Width / size.width(), (Bottom * 0.85) / size.height());
}

void TReport_Painter::Map()
{
    const QSize size = TMap_Layout(Report.Map).Size();
    if (size.isEmpty())
        return;
    const qreal scale = Map_Scale();
    const qreal height = size.height() * scale;
    Need(height + Mm(2));
    Painter.save();
    Painter.translate(0, Y);
    Painter.scale(scale, scale);
    Paint_Data_Array_Map(Painter, Report.Map, Lang);
    Painter.restore();
    Y += height + Mm(2);
}

void TReport_Painter::Sign_Off(const TReport_Block& block)
{
    // Two columns, one per signer: the caption, then a line for the date and one for
    // the signature.
    if (block.Fields.size() < 2)
        return;
    const qreal column = (Width - Mm(10)) / 2;
    const qreal height = Mm(48);
    Need(height);
    Y += Mm(6);
    const QString signers[] = {block.Fields[0].first, block.Fields[0].second};
    const QString rows[] = {block.Fields[1].first, block.Fields[1].second};
    for (int n = 0; n < 2; ++n) {
        const qreal x = n * (column + Mm(10));
        qreal y = Y;
        Painter.setPen(Text_Color);
        const TText_Block caption(signers[n], Face(10, true), column, &Writer);
        caption.Draw(Painter, QPointF(x, y));
        y += caption.Height;
        // A line for the name, then one each for the date and the signature.
        for (const QString& label : {QString(), rows[0], rows[1]}) {
            y += Mm(9);
            Painter.setPen(QPen(Text_Color, Mm(0.2)));
            Painter.drawLine(QPointF(x, y), QPointF(x + column, y));
            y += Mm(0.8);
            if (label.isEmpty())
                continue;
            Painter.setPen(Caption_Color);
            const TText_Block text(label, Face(8), column, &Writer);
            text.Draw(Painter, QPointF(x, y));
            y += text.Height;
        }
    }
    Y += height - Mm(6);
}

void Draw(QIODevice& device, const TCommissioning_Report& report, const TLang_Strings& lang, int total,
          int* pages)
{
    QPdfWriter writer(&device);
    writer.setResolution(Resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 15, 18, 12), QPageLayout::Millimeter));
    writer.setTitle(report.Title + QStringLiteral(" – ") + report.Footer);
    writer.setCreator(QStringLiteral("Tessara ") + QString::fromLatin1(Build_Identity::Software_Version));
    TReport_Painter painter(writer, report, lang, total);
    *pages = painter.Run();
}

} // namespace

QByteArray Commissioning_Report_Pdf(const TCommissioning_Report& report, const TLang_Strings& lang)
{
    // The first pass counts the pages that the footers of the second name.
    int pages = 0;
    {
        QBuffer scratch;
        scratch.open(QIODevice::WriteOnly);
        Draw(scratch, report, lang, 0, &pages);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int drawn = 0;
    Draw(buffer, report, lang, pages, &drawn);
    return buffer.data();
}

QString Save_Commissioning_Report(const QString& path, const TReport_Input& input, const TLang_Strings& lang)
{
    const TReport_Build build = Build_Commissioning_Report(input, lang);
    if (!build.Ok())
        return build.Error;
    return Write_Named_Output(path, Commissioning_Report_Pdf(build.Report, lang), TFile_Access::Default,
                              File_Limits::Unread);
}
