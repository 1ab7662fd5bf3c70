/*
 * Lays out a card from top to bottom: a running y starts below the top padding, and each part of
 * the sketch measures its text, appends items with their rectangles and moves y on by its height.
 * Text is measured with the same wrap flags that are stored in its item, so a painter using them
 * gets the line breaks the height was computed for. Button parts also fill two parallel lists of
 * rectangles and actions, to which their items point by index.
 */
#include "ui/card_layout.h"

#include "ui/kit_widget_paint.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QFontMetrics>

#include <algorithm>

using namespace KitWidgetPaint;

namespace {

constexpr int GAP = 8; // UI px between the parts of a card
constexpr int BADGE_MIN = 28;
constexpr int CHIP_FONT = 13;

// Word wrap, and breaking inside a word only where one word is wider than the line, so that a
// long login or address is shown whole instead of running past the card.
int wrap_flags(const QFontMetrics &metrics, const QString &text, int width)
{
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > width)
            return Qt::TextWrapAnywhere;
    }
    return Qt::TextWordWrap;
}

int text_height(const QFontMetrics &metrics, const QString &text, int width, int flags)
{
    // Text without a line break that fits the width takes one line height, with no wrapped
    // measurement needed.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width)
        return metrics.height();
    // The very tall rectangle leaves the height practically unbounded, so only the width decides
    // how the text wraps.
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), flags, text).height();
}

} // namespace

CardLayout CardLayout::of(const CardSketch &sketch, int width, const QMargins &pad, const Buttons &buttons)
{
    CardLayout out;
    const int gap = UIKit::px(GAP);
    const int left = pad.left();
    // Kept at 1 or more, so padding wider than the card never gives a zero or negative width to
    // measure with.
    const int inner = std::max(1, width - pad.left() - pad.right());
    const QFont body = UIKit::font(UIKit::BODY_FONT_SIZE);
    const QFontMetrics body_metrics(body);
    int y = pad.top();
    bool first = true;
    for (const CardSketch::Part &part : sketch.parts) {
        // The gap goes before every part but the first, so none is left over above the bottom
        // padding.
        if (!first)
            y += gap;
        first = false;
        switch (part.kind) {
        case CardSketch::Kind::Head: {
            // The badge grows with a long side text, and the name gets what remains after the
            // badge and one gap.
            const int badge_w = std::max(UIKit::px(BADGE_MIN), body_metrics.horizontalAdvance(part.side));
            const int name_left = left + badge_w + gap;
            const int name_w = std::max(1, inner - badge_w - gap);
            const int flags = wrap_flags(body_metrics, part.text, name_w);
            const int name_h = text_height(body_metrics, part.text, name_w, flags);
            // The badge is one line high and starts at the same y as the name, so it stays beside
            // the first line when the name wraps.
            out.items.append({What::Badge, QRect(left, y, badge_w, body_metrics.height()), part.side,
                              UIKit::BODY_FONT_SIZE, UIKit::ACCENT, Qt::AlignHCenter | Qt::AlignTop});
            out.items.append({What::Text, QRect(name_left, y, name_w, name_h), part.text, UIKit::BODY_FONT_SIZE,
                              UIKit::TEXT, flags});
            y += std::max(name_h, body_metrics.height());
            break;
        }
        case CardSketch::Kind::Text: {
            const QFontMetrics metrics(UIKit::font(part.size));
            const int flags = wrap_flags(metrics, part.text, inner);
            const int h = text_height(metrics, part.text, inner, flags);
            out.items.append({What::Text, QRect(left, y, inner, h), part.text, part.size, part.color, flags});
            y += h;
            break;
        }
        case CardSketch::Kind::Chip:
        case CardSketch::Kind::TextWithChip: {
            const QString caption = part.kind == CardSketch::Kind::Chip ? part.text : part.side;
            // A chip is never wider than the card's inner width, even when its caption is.
            const QFontMetrics chip_metrics(UIKit::font(CHIP_FONT));
            // The border's pixel on each side besides the padding, so the caption is never cut.
            const QSize chip(std::min(inner, chip_metrics.horizontalAdvance(caption) + 2 * UIKit::px(9) + 2),
                             chip_metrics.height() + 2 * UIKit::px(5));
            if (part.kind == CardSketch::Kind::Chip) {
                out.items.append({What::Chip, QRect(QPoint(left, y), chip), caption, CHIP_FONT, part.color, 0});
                y += chip.height();
                break;
            }
            // The chip's width is settled first and the text wraps in what is left of the line, at
            // least 1 pixel.
            const int text_w = std::max(1, inner - chip.width() - gap);
            const int flags = wrap_flags(body_metrics, part.text, text_w);
            const int text_h = text_height(body_metrics, part.text, text_w, flags);
            // The taller of the two sets the height and the other is centred on it: with text 40
            // high and a chip of 24, the chip sits 8 below y.
            const int h = std::max(text_h, chip.height());
            out.items.append({What::Text, QRect(left, y + (h - text_h) / 2, text_w, text_h), part.text,
                              UIKit::BODY_FONT_SIZE, UIKit::TEXT, flags});
            out.items.append({What::Chip, QRect(QPoint(left + inner - chip.width(), y + (h - chip.height()) / 2), chip),
                              caption, CHIP_FONT, part.color, 0});
            y += h;
            break;
        }
        case CardSketch::Kind::Actions: {
            // As the kit's stacking row: side by side while every caption's widest word fits,
            // the room left shared out equally; one below the other otherwise.
            const int n = int(part.actions.size());
            QList<int> least(n);
            int row_width = (n - 1) * gap;
            for (int i = 0; i < n; ++i) {
                // No narrower than the caption's widest word in the font it is painted in, so
                // a word is never cut whatever the button reports.
                const CardSketch::Action &action = part.actions.at(i);
                // The callback must return a button for each action, as it is used without a null
                // check both here and in the loop below.
                KitButton *button = buttons.button(action);
                const QFontMetrics metrics(button->font());
                const QMargins margin = margins_of(buttons.look(action).normal);
                int word = 0;
                for (const QString &piece : action.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    word = std::max(word, metrics.horizontalAdvance(piece));
                least[i] = std::max(button->minimumSizeHint().width(), word + margin.left() + margin.right() + 2);
                row_width += least.at(i);
            }
            const bool stacked = row_width > inner;
            // With 301 inside, a gap of 8 and least widths of 80 and 100, the row needs 188 and
            // each button gains 56. An empty action list adds no height, and the lower bound of 1
            // keeps the division valid for it.
            const int share = stacked ? 0 : (inner - row_width) / std::max(1, n);
            int x = left;
            int row_h = 0;
            QList<QRect> rects;
            for (int i = 0; i < n; ++i) {
                const KitButton *button = buttons.button(part.actions.at(i));
                int w = stacked ? inner : least.at(i) + share;
                // The last button takes up what the integer division dropped, so the row ends
                // flush with the right edge: in the example above it starts at 144 and gets 157
                // instead of 156.
                if (!stacked && i == n - 1)
                    w = left + inner - x;
                // Asked only once the width is final, because the height depends on it.
                const int h = button->heightForWidth(w);
                if (stacked) {
                    rects.append(QRect(left, y, w, h));
                    // No gap after the last stacked button, since the next part adds its own.
                    y += h + (i + 1 < n ? gap : 0);
                } else {
                    rects.append(QRect(x, y, w, h));
                    x += w + gap;
                    row_h = std::max(row_h, h);
                }
            }
            if (!stacked) {
                // Buttons side by side all take the height of the tallest, which is known only
                // after the whole row has been measured.
                for (QRect &rect : rects)
                    rect.setHeight(row_h);
                y += row_h;
            }
            for (int i = 0; i < n; ++i) {
                // The item's index is the size of the list before this action is appended, so the
                // appends must come after it. It runs on across several action parts: a second row
                // after one of two buttons starts at 2.
                out.items.append({What::Button, rects.at(i), part.actions.at(i).text, UIKit::BODY_FONT_SIZE,
                                  part.actions.at(i).color, Qt::AlignCenter | Qt::TextWordWrap,
                                  int(out.actions.size())});
                out.buttons.append(rects.at(i));
                out.actions.append(part.actions.at(i));
            }
            break;
        }
        }
    }
    // A sketch without parts comes out as high as its top and bottom padding together.
    out.height = y + pad.bottom();
    return out;
}

