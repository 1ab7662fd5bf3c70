/*
 * Arranges items in a row when their minimum widths and the gaps fit, and in a full-width column
 * otherwise. stacked_at makes that choice for both heightForWidth and setGeometry, and both take
 * sizes from row_widths and height_at, so the height reported matches the placement. Empty items,
 * such as hidden widgets, get neither space nor a gap.
 */
#include "ui/stacking_row.h"

#include <QWidget>

#include <algorithm>

StackingRow::StackingRow(QWidget *parent, int spacing) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

StackingRow::~StackingRow()
{
    // QLayout leaves its items to the subclass. Deleting a widget's item does not delete the
    // widget, which belongs to its parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void StackingRow::set_stacked(bool on)
{
    stacked_ = on;
    invalidate();
}

void StackingRow::set_last_takes_rest(bool on)
{
    last_takes_rest_ = on;
    invalidate();
}

void StackingRow::addItem(QLayoutItem *item)
{
    // The layout owns the item from here until takeAt hands it back to the caller.
    items_.append(item);
    invalidate();
}

QLayoutItem *StackingRow::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem *item = items_.takeAt(index);
    invalidate();
    return item;
}

int StackingRow::row_width() const
{
    int width = 0, shown = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        width += item->minimumSize().width();
        ++shown;
    }
    // Gaps lie only between shown items; the max keeps an empty row at 0 instead of minus one gap.
    return width + std::max(0, shown - 1) * spacing();
}

bool StackingRow::stacked_at(int width) const
{
    return stacked_ || row_width() > width;
}

int StackingRow::heightForWidth(int width) const
{
    const QList<QLayoutItem *> items = shown();
    const bool column = stacked_at(width);
    const QList<int> widths = column ? QList<int>(items.size(), width) : row_widths(width);
    int height = 0;
    for (int i = 0; i < items.size(); ++i) {
        const int h = height_at(items[i], widths[i]);
        // A column adds the heights up, a row is as tall as its tallest item.
        height = column ? height + h : std::max(height, h);
    }
    return column ? height + std::max(0, int(items.size()) - 1) * spacing() : height;
}

QList<QLayoutItem *> StackingRow::shown() const
{
    QList<QLayoutItem *> list;
    for (QLayoutItem *item : items_) {
        if (!item->isEmpty())
            list.append(item);
    }
    return list;
}

int StackingRow::height_at(const QLayoutItem *item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// Each item gets what it needs, and the rest of the row is shared out equally or goes to the last.
QList<int> StackingRow::row_widths(int width) const
{
    const QList<QLayoutItem *> items = shown();
    QList<int> widths;
    if (items.isEmpty())
        return widths;
    // Not negative, as callers come here only when stacked_at has found that the row fits.
    const int free = width - row_width();
    const int share = last_takes_rest_ ? 0 : free / int(items.size());
    int x = 0;
    for (int i = 0; i < items.size(); ++i) {
        int w = items[i]->minimumSize().width() + share;
        if (i == items.size() - 1)
            w = width - x;
        widths.append(w);
        x += w + spacing();
    }
    return widths;
}

QSize StackingRow::minimumSize() const
{
    int width = 0;
    for (const QLayoutItem *item : items_) {
        if (!item->isEmpty())
            width = std::max(width, item->minimumSize().width());
    }
    // The narrowest usable width is that of the widest item, where two or more items normally
    // stack, so the height is the column's.
    return QSize(width, heightForWidth(width));
}

QSize StackingRow::sizeHint() const
{
    int width = 0, shown = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        ++shown;
    }
    width += std::max(0, shown - 1) * spacing();
    // Preferred widths side by side, even when stacking is forced; the height then follows from
    // the arrangement at that width.
    return QSize(width, heightForWidth(width));
}

void StackingRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QLayoutItem *> items = shown();
    if (stacked_at(rect.width())) {
        int y = rect.y();
        for (QLayoutItem *item : items) {
            const int h = height_at(item, rect.width());
            item->setGeometry(QRect(rect.x(), y, rect.width(), h));
            y += h + spacing();
        }
        return;
    }
    const QList<int> widths = row_widths(rect.width());
    int x = rect.x();
    for (int i = 0; i < items.size(); ++i) {
        // In a row each item gets the full height of the rectangle, not just its own.
        items[i]->setGeometry(QRect(x, rect.y(), widths[i], rect.height()));
        x += widths[i] + spacing();
    }
}
