#include "ui/fit_row.h"

#include "ui/ui_kit.h"

#include <QBoxLayout>

#include <algorithm>

FitRow::FitRow(QWidget *parent) : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(UIKit::px(8));
}

void FitRow::add(QWidget *widget)
{
    widgets_.append(widget);
    layout_->addWidget(widget, 1);
    fit();
}

void FitRow::clear()
{
    for (QWidget *widget : std::as_const(widgets_)) {
        layout_->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    widgets_.clear();
}

bool FitRow::stacked() const
{
    return layout_->direction() == QBoxLayout::TopToBottom;
}

void FitRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

void FitRow::fit()
{
    int shown = 0;
    int needed = 0;
    for (QWidget *widget : std::as_const(widgets_)) {
        if (widget->isHidden())
            continue;
        ++shown;
        needed = std::max(needed, widget->sizeHint().width());
    }
    if (shown == 0 || width() <= 0)
        return;
    const int share = (width() - layout_->spacing() * (shown - 1)) / shown;
    const auto direction = needed > share ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (layout_->direction() != direction)
        layout_->setDirection(direction);
}
