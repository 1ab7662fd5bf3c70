/*
 * One routine, arrange(), both measures and places: heightForWidth() runs it without applying,
 * setGeometry() runs it again on the real rectangle, so the promised height and the placed lines
 * agree. The layout owns its items and deletes them at the end.
 */
#include "ui/flow_layout.h"

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // The null past the end is what stops the destructor's loop.
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int line_height = 0;
    for (QLayoutItem *item : items_) {
        const QSize hint = item->sizeHint();
        // The first item of a line stays there however wide it is. In a width of 100 with spacing
        // 8, three items of 40 start at 0, 48 and 96; the third would end at 136, so it opens a
        // new line.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += line_height + spacing();
            line_height = 0;
        }
        // An item narrower than it would be, a caption that wraps, is as tall as its lines.
        const int width = std::min(hint.width(), rect.width());
        const int height =
            width < hint.width() && item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), QSize(width, height)));
        x += width + spacing();
        line_height = std::max(line_height, height);
    }
    return y + line_height - rect.y();
}
