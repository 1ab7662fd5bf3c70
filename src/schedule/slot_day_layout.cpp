/*
 * Works out how one day looks at a given width: the constructor breaks the header into lines and
 * fixes the header and cell heights, and part_rect(), height() and caption() answer from those
 * numbers. Fonts and measured text widths sit in one cache shared by all layouts, refreshed by
 * type() when the UI scale differs from the one it was filled for, or after fonts_changed(). A
 * layout keeps the heights it was built with, so a new scale or font needs a new SlotDayLayout.
 */
#include "schedule/slot_day_layout.h"

#include "schedule/slot_grid_rules.h"
#include "settings/ui_scale.h"
#include "ui/ui_kit.h"

#include <QFontMetrics>
#include <QHash>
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
int padding()
{
    return UIKit::px(4);
}
int time_to_caption()
{
    return UIKit::px(2);
}

// The fonts of a day and what is measured of them once, for the scale and the application font
// in force: sixty days measure their texts on every layout pass.
struct Type {
    double scale = 0;
    QFont header, time, caption;
    QFontMetrics header_metrics{QFont()}, caption_metrics{QFont()};
    int mark_width = 0;
    int cell_height = 0;
    // The days of two months share most of their texts, and a layout pass measures each of
    // them for several widths: a text is shaped once.
    mutable QHash<QString, int> header_widths, caption_widths;

    static int measure(QHash<QString, int> &known, const QFontMetrics &metrics, const QString &text)
    {
        auto found = known.constFind(text);
        if (found != known.constEnd())
            return found.value();
        // The whole table is dropped rather than single entries: once it holds 4097 texts, the
        // next unknown one empties it and is stored alone.
        if (known.size() > 4096)
            known.clear();
        return known.insert(text, metrics.horizontalAdvance(text)).value();
    }
    int header_width(const QString &text) const { return measure(header_widths, header_metrics, text); }
    int caption_width(const QString &text) const { return measure(caption_widths, caption_metrics, text); }
};

Type &cached_type()
{
    static Type cached;
    return cached;
}

const Type &type()
{
    Type &cached = cached_type();
    // Only the scale is looked at here: reading the application font takes a lock and a copy,
    // too much for a call made for every cell; a change of font is told by fonts_changed().
    const double scale = UiScale::factor();
    if (cached.scale != scale) {
        cached.scale = scale;
        cached.header = UIKit::bold_font(15);
        cached.time = UIKit::bold_font(14);
        cached.caption = UIKit::font(SlotDayLayout::CAPTION_SIZE);
        cached.header_widths.clear();
        cached.caption_widths.clear();
        cached.header_metrics = QFontMetrics(cached.header);
        cached.caption_metrics = QFontMetrics(cached.caption);
        // Both marks are one glyph and a space; the wider one keeps the lines in one place.
        cached.mark_width = std::max(cached.header_metrics.horizontalAdvance(SlotGridRules::EXPANDED_MARK),
                                     cached.header_metrics.horizontalAdvance(SlotGridRules::COLLAPSED_MARK));
        // Room for the time, the gap and CAPTION_LINES lines of caption, even when a cell has
        // less. With text heights of 17 and 15 and px() returning its argument, this is 17 + 2 +
        // 30 = 49, and 57 with the padding, which beats the floor of 54.
        const int text = QFontMetrics(cached.time).height() + time_to_caption() +
            SlotDayLayout::CAPTION_LINES * cached.caption_metrics.height();
        cached.cell_height = std::max(UIKit::px(54), text + 2 * padding());
    }
    return cached;
}

} // namespace

void SlotDayLayout::fonts_changed()
{
    cached_type().scale = 0;
}

QFont SlotDayLayout::header_font()
{
    return type().header;
}
QFont SlotDayLayout::time_font()
{
    return type().time;
}
QFont SlotDayLayout::caption_font()
{
    return type().caption;
}

SlotDayLayout::SlotDayLayout(int width, const QString &header_text) : width_(std::max(0, width)), gap_(gap())
{
    const Type &fonts = type();
    if (header_text.startsWith(SlotGridRules::EXPANDED_MARK) || header_text.startsWith(SlotGridRules::COLLAPSED_MARK))
        indent_ = fonts.mark_width;
    const int room = std::max(1, width_ - 2 * header_side());
    // An empty header takes this branch and stays one empty line; wrap() would return no lines for
    // it.
    if (fonts.header_width(header_text) <= room)
        header_lines_ = QStringList{header_text};
    else
        header_lines_ = wrap(
            header_text, SlotGridRules::HEADER_JOIN, [&fonts](const QString &text) { return fonts.header_width(text); },
            room, std::max(1, room - indent_));
    header_line_ = fonts.header_metrics.height();
    const int lines = std::max<int>(1, int(header_lines_.size()));
    // With a line height of 20 at scale 1, one line gives 32 and is raised to 40, while two lines
    // give 52.
    header_height_ = std::max(UIKit::px(40), lines * header_line_ + UIKit::px(12));
    cell_height_ = fonts.cell_height;
}

int SlotDayLayout::header_left() const
{
    return header_side();
}

int SlotDayLayout::cell_padding() const
{
    return padding();
}

int SlotDayLayout::caption_gap() const
{
    return time_to_caption();
}

QRect SlotDayLayout::part_rect(int index) const
{
    if (index < 0)
        return QRect(0, 0, width_, header_height_);
    const int columns = SlotGridRules::GRID_COLUMNS;
    // Whole pixels only: at width 320 and gap 8 with three columns, (320 - 16) / 3 is 101, so the
    // columns start at 0, 109 and 218 and one pixel is left over at the right.
    const int cell_w = (width_ - gap_ * (columns - 1)) / columns;
    const int row = index / columns, column = index % columns;
    const int top = header_height_ + gap_ / 2 + row * (cell_height_ + gap_);
    return QRect(column * (cell_w + gap_), top, cell_w, cell_height_);
}

int SlotDayLayout::height(bool expanded) const
{
    if (!expanded)
        return header_height_;
    // Must agree with part_rect(): half a gap, three rows with two gaps between, half a gap.
    // Header 40, cells 57 and gap 8 give 235, and the last row ends at 231.
    return header_height_ + gap_ / 2 + 3 * cell_height_ + 2 * gap_ + gap_ / 2;
}

int SlotDayLayout::caption_width() const
{
    return std::max(1, part_rect(0).width() - 2 * cell_padding());
}

SlotDayLayout::Caption SlotDayLayout::caption(const QString &text) const
{
    const int room = caption_width();
    QFont font = type().caption;
    if (type().caption_width(text) <= room)
        return {font, {text}};
    // A word wider than the cell, as a long surname, is set a size or two smaller before it is
    // broken across the lines.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // If no size lets every word fit, the loop runs out with the font at SMALLEST_CAPTION_SIZE,
    // and the wrapping below breaks the word.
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
        // The width has to be set before the line's length is read, since it decides where the
        // line ends.
        line.setLineWidth(room);
        caption.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (caption.lines.size() > CAPTION_LINES) {
        // Lines from the last allowed one on are joined and elided together: with two allowed,
        // lines A, B and C become A and as much of "B C" as fits.
        const QString rest = caption.lines.mid(CAPTION_LINES - 1).join(QLatin1Char(' '));
        caption.lines = caption.lines.mid(0, CAPTION_LINES - 1);
        caption.lines << metrics.elidedText(rest, Qt::ElideRight, room);
    }
    return caption;
}

QStringList SlotDayLayout::wrap(const QString &text, const QString &join,
                                const std::function<int(const QString &)> &advance, int first_room, int rest_room)
{
    QStringList lines;
    QString line;
    const auto fits = [&](const QString &candidate) {
        return advance(candidate) <= (lines.isEmpty() ? first_room : rest_room);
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
        // Closing comes first because fits() allows rest_room once a line is stored, so the part
        // is tested against the room of the line it will stand on. The join at the break is
        // dropped.
        close_line();
        if (fits(part)) {
            line = part;
            continue;
        }
        for (const QString &word : part.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // An empty line takes its word untested, so a word wider than the room stands whole.
            // The last word stays open, and the next part may still join its line.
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
