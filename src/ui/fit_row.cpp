#include "ui/fit_row.h"

#include "ui/kit_widgets.h"
#include "ui/stacking_row.h"
#include "ui/ui_kit.h"

FitRow::FitRow(QWidget *parent) : QWidget(parent), layout_(new StackingRow(this, UIKit::px(8))) {}

void FitRow::add(QWidget *widget)
{
    // Side by side the row may narrow a button below its caption: it then breaks into lines.
    if (auto *button = qobject_cast<KitButton *>(widget))
        button->set_word_wrap(true);
    widgets_.append(widget);
    layout_->addWidget(widget);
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

void FitRow::set_stacked(bool on)
{
    layout_->set_stacked(on);
}

bool FitRow::stacked() const
{
    return layout_->stacked_at(width());
}
