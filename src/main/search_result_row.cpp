#include "main/search_result_row.h"

#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int ROW_RADIUS = 10;

StyleRef row_style()
{
    auto box = std::make_shared<StyleBox>();
    box->fill = UIKit::SURFACE_ALT;
    box->set_radius(ROW_RADIUS);
    box->content_margin = QMargins(12, 10, 12, 10);
    return box;
}

// The kit's focus ring, with the row's corners so that it lies on the row's edge. Made at
// each paint, so that it takes the accent of the palette in force.
StyleRef ring_style()
{
    auto ring = std::make_shared<StyleBox>(*UIKit::_focus_box());
    ring->set_radius(ROW_RADIUS);
    return ring;
}

} // namespace

SearchResultRow::SearchResultRow(const AppSearch::Item &item, QWidget *parent) : KitPanel({}, parent), item_(item)
{
    setObjectName(QStringLiteral("SearchResult"));
    set_style_recipe(row_style);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UIKit::px(10));
    QLabel *glyph = UIKit::label(item.glyph.isEmpty() ? QStringLiteral("•") : item.glyph);
    glyph->setObjectName(QStringLiteral("SearchResultGlyph"));
    glyph->setFont(UIKit::font(20));
    // One column for every kind's glyph, so that the titles line up.
    glyph->setFixedWidth(UIKit::px(24));
    glyph->setAlignment(Qt::AlignCenter);
    UIKit::set_text_color(glyph, UIKit::ACCENT);
    row->addWidget(glyph, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(UIKit::px(2));
    QLabel *title = UIKit::wrapped(item.title);
    title->setObjectName(QStringLiteral("SearchResultTitle"));
    lines->addWidget(title);
    QLabel *subtitle = UIKit::wrapped_muted(item.subtitle, 12);
    subtitle->setObjectName(QStringLiteral("SearchResultSubtitle"));
    lines->addWidget(subtitle);
    row->addLayout(lines, 1);
    column()->addLayout(row);
}

void SearchResultRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        KitPanel::mousePressEvent(event);
        return;
    }
    event->accept();
    emit chosen(item_);
}

void SearchResultRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        emit chosen(item_);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Through the list as the results are shown; up from the first row goes back to
        // the field before it in the tab order, down from the last one stays.
        event->accept();
        _step(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    default:
        KitPanel::keyPressEvent(event);
    }
}

void SearchResultRow::focusInEvent(QFocusEvent *event)
{
    focus_visible_ = UIKit::is_keyboard_focus(event->reason());
    KitPanel::focusInEvent(event);
    update();
}

void SearchResultRow::focusOutEvent(QFocusEvent *event)
{
    focus_visible_ = false;
    KitPanel::focusOutEvent(event);
    update();
}

void SearchResultRow::paint_box(QPainter &painter)
{
    KitPanel::paint_box(painter);
    if (hasFocus() && focus_visible_)
        StylePaint::paint(painter, QRectF(box_rect()), *ring_style(), UIKit::scale_factor());
}

void SearchResultRow::_step(int by)
{
    // In the order of the list's layout, which is the order shown.
    QList<SearchResultRow *> rows;
    QLayout *list = parentWidget() ? parentWidget()->layout() : nullptr;
    for (int i = 0; list && i < list->count(); ++i) {
        auto *row = qobject_cast<SearchResultRow *>(list->itemAt(i)->widget());
        if (row && !row->isHidden())
            rows << row;
    }
    const qsizetype at = rows.indexOf(this) + by;
    if (at >= 0 && at < rows.size())
        rows.at(at)->setFocus(Qt::TabFocusReason);
    else if (at < 0)
        focusPreviousChild();
}
