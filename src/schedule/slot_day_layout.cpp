#include "schedule/slot_day_layout.h"

#include "schedule/slot_grid_rules.h"
#include "ui/ui_kit.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace {

int gap()
{
    return UIKit::px(8);
}
int header_side()
{
    return UIKit::px(8);
}

} // namespace

QFont SlotDayLayout::header_font()
{
    return UIKit::bold_font(15);
}
QFont SlotDayLayout::time_font()
{
    return UIKit::bold_font(14);
}
QFont SlotDayLayout::caption_font()
{
    return UIKit::font(CAPTION_SIZE);
}

SlotDayLayout::SlotDayLayout(int width, const QString &header_text) : width_(std::max(0, width)), gap_(gap())
{
    const QFontMetrics header(header_font());
    for (const QString &mark : {SlotGridRules::EXPANDED_MARK, SlotGridRules::COLLAPSED_MARK}) {
        if (header_text.startsWith(mark))
            indent_ = header.horizontalAdvance(mark);
    }
    const int room = std::max(1, width_ - 2 * header_side());
    header_lines_ = wrap(header_text, SlotGridRules::HEADER_JOIN, header, room, std::max(1, room - indent_));
    header_line_ = header.height();
    const int lines = std::max<int>(1, int(header_lines_.size()));
    header_height_ = std::max(UIKit::px(40), lines * header_line_ + UIKit::px(12));

    const int text =
        QFontMetrics(time_font()).height() + caption_gap() + CAPTION_LINES * QFontMetrics(caption_font()).height();
    cell_height_ = std::max(UIKit::px(54), text + 2 * cell_padding());
}

int SlotDayLayout::header_left() const
{
    return header_side();
}

int SlotDayLayout::cell_padding() const
{
    return UIKit::px(4);
}

int SlotDayLayout::caption_gap() const
{
    return UIKit::px(2);
}

QRect SlotDayLayout::part_rect(int index) const
{
    if (index < 0)
        return QRect(0, 0, width_, header_height_);
    const int columns = SlotGridRules::GRID_COLUMNS;
    const int cell_w = (width_ - gap_ * (columns - 1)) / columns;
    const int row = index / columns, column = index % columns;
    const int top = header_height_ + gap_ / 2 + row * (cell_height_ + gap_);
    return QRect(column * (cell_w + gap_), top, cell_w, cell_height_);
}

int SlotDayLayout::height(bool expanded) const
{
    if (!expanded)
        return header_height_;
    return header_height_ + gap_ / 2 + 3 * cell_height_ + 2 * gap_ + gap_ / 2;
}

int SlotDayLayout::caption_width() const
{
    return std::max(1, part_rect(0).width() - 2 * cell_padding());
}

SlotDayLayout::Caption SlotDayLayout::caption(const QString &text) const
{
    const int room = caption_width();
    QFont font = caption_font();
    if (QFontMetrics(font).horizontalAdvance(text) <= room)
        return {font, {text}};
    // A word wider than the cell, as a long surname, is set a size or two smaller before it is
    // broken across the lines.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int size = CAPTION_SIZE; size >= SMALLEST_CAPTION_SIZE; --size) {
        font = UIKit::font(size);
        const QFontMetrics metrics(font);
        if (std::all_of(words.begin(), words.end(),
                        [&](const QString &word) { return metrics.horizontalAdvance(word) <= room; }))
            break;
    }
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= room)
        return {font, {text}};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    Caption caption{font, {}};
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        caption.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (caption.lines.size() > CAPTION_LINES) {
        const QString rest = caption.lines.mid(CAPTION_LINES - 1).join(QLatin1Char(' '));
        caption.lines = caption.lines.mid(0, CAPTION_LINES - 1);
        caption.lines << metrics.elidedText(rest, Qt::ElideRight, room);
    }
    return caption;
}

QStringList SlotDayLayout::wrap(const QString &text, const QString &join, const QFontMetrics &metrics, int first_room,
                                int rest_room)
{
    QStringList lines;
    QString line;
    const auto fits = [&](const QString &candidate) {
        return metrics.horizontalAdvance(candidate) <= (lines.isEmpty() ? first_room : rest_room);
    };
    const auto close_line = [&] {
        if (!line.isEmpty())
            lines << line;
        line.clear();
    };
    for (const QString &part : text.split(join)) {
        if (fits(line.isEmpty() ? part : line + join + part)) {
            line = line.isEmpty() ? part : line + join + part;
            continue;
        }
        close_line();
        if (fits(part)) {
            line = part;
            continue;
        }
        for (const QString &word : part.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (line.isEmpty() || fits(candidate)) {
                line = candidate;
            } else {
                close_line();
                line = word;
            }
        }
    }
    close_line();
    return lines;
}
