#pragma once

#include "ui/card_sketch.h"
#include "ui/kit_theme.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

#include <functional>

class KitButton;

// Where the parts of one painted card go at a width: its texts, chips and buttons, and its
// height. The buttons are measured as the kit's own buttons of their look.
struct CardLayout {
    struct Buttons {
        std::function<KitButton *(const CardSketch::Action &)> button;
        std::function<ControlLook(const CardSketch::Action &)> look;
    };

    enum class What { Text, Badge, Chip, Button };
    struct Item {
        What what = What::Text;
        QRect rect;
        QString text;
        int size = UIKit::BODY_FONT_SIZE;
        QColor color;
        int flags = 0;
        int action = -1;
    };
    QList<Item> items;
    QList<QRect> buttons; // by the action's index in the card
    QList<CardSketch::Action> actions;
    int height = 0; // of the card itself, without the gap below it

    // `pad` is the card's padding.
    static CardLayout of(const CardSketch &sketch, int width, const QMargins &pad, const Buttons &buttons);
};
