/*
 * Shows one wrapped title, centred in a layout that fills the widget; the label is the screen's
 * child and is freed with it.
 */
#include "app/placeholder_screen.h"

#include "ui/ui_kit.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlaceholderScreen"));
    auto *layout = new QVBoxLayout(this);
    QLabel *label = UIKit::wrapped(title);
    label->setParent(this);
    label->setObjectName(QStringLiteral("PlaceholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
