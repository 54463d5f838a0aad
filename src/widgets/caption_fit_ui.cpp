#include "widgets/caption_fit_ui.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

void Wrap_Check_Box(QCheckBox* box, int one_line_height)
{
    QString text = box->text();
    text.replace(u'\n', u' ');
    QStyleOptionButton opt;
    opt.initFrom(box);
    opt.text = text;
    const int room = box->width() - box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).x();
    const QFontMetrics fm = box->fontMetrics();
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ')) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && fm.horizontalAdvance(longer) > room) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    lines << line;
    box->setText(lines.join(u'\n'));
    const int extra_lines = int(lines.size()) - 1;
    box->resize(box->width(), one_line_height + extra_lines * fm.lineSpacing());
}
