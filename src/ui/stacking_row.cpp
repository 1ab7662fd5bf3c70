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
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void StackingRow::set_stacked(bool on)
{
    stacked_ = on;
    invalidate();
}

void StackingRow::addItem(QLayoutItem *item)
{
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
    return width + std::max(0, shown - 1) * spacing();
}

bool StackingRow::stacked_at(int width) const
{
    return stacked_ || row_width() > width;
}

int StackingRow::heightForWidth(int width) const
{
    int height = 0, shown = 0;
    const bool column = stacked_at(width);
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        height = column ? height + h : std::max(height, h);
        ++shown;
    }
    return column ? height + std::max(0, shown - 1) * spacing() : height;
}

QSize StackingRow::minimumSize() const
{
    int width = 0;
    for (const QLayoutItem *item : items_) {
        if (!item->isEmpty())
            width = std::max(width, item->minimumSize().width());
    }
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
    return QSize(width, heightForWidth(width));
}

void StackingRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : items_) {
        if (!item->isEmpty())
            shown.append(item);
    }
    if (shown.isEmpty())
        return;
    if (stacked_at(rect.width())) {
        int y = rect.y();
        for (QLayoutItem *item : shown) {
            const int h = item->hasHeightForWidth() ? item->heightForWidth(rect.width()) : item->sizeHint().height();
            item->setGeometry(QRect(rect.x(), y, rect.width(), h));
            y += h + spacing();
        }
        return;
    }
    // Each item gets what it needs, and the rest of the row is shared out equally.
    const int free = rect.width() - row_width();
    const int share = free / int(shown.size());
    int x = rect.x();
    for (int i = 0; i < shown.size(); ++i) {
        QLayoutItem *item = shown[i];
        int w = item->minimumSize().width() + share;
        if (i == shown.size() - 1)
            w = rect.right() + 1 - x;
        item->setGeometry(QRect(x, rect.y(), w, rect.height()));
        x += w + spacing();
    }
}
