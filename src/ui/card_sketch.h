#pragma once

#include "ui/ui_kit.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// What one card of a painted list shows, top to bottom: a numbered head, lines of text, a chip,
// a line with a chip at its end, and a row of buttons. A screen makes it for a row when the row
// is measured or painted; it is never kept.
struct CardSketch {
    struct Action {
        QString id; // what the list reports when the button is pressed
        QString text;
        QString tip;
        bool primary = false;
        QColor color; // the caption's colour; the look's own when invalid
        std::optional<UIKit::Tone> tone; // a tinted kit button's look instead of the plain or primary one
        bool filled = false;
    };
    enum class Kind { Head, Text, Chip, TextWithChip, Actions };
    struct Part {
        Kind kind = Kind::Text;
        QString text;
        QString side; // the head's number, or the chip beside a line
        QColor color;
        int size = 16;
        QList<Action> actions;
    };

    CardSketch &head(const QString &number, const QString &name);
    CardSketch &text(const QString &line, const QColor &color, int size);
    CardSketch &chip(const QString &caption, const QColor &color);
    CardSketch &text_with_chip(const QString &line, const QString &caption, const QColor &color);
    // Goes into the row of buttons at the end of the card.
    CardSketch &action(const QString &id, const QString &text, bool primary = false, const QString &tip = {});
    // The last button added wears the tinted look of that tone.
    CardSketch &tinted(UIKit::Tone tone, bool filled);

    // The same for two sketches that paint alike, whatever the row: the key of a kept height.
    size_t fingerprint() const;
    // The card's name for assistive technology: its head, else its first line.
    QString name() const;
    const Action *find_action(const QString &id) const;
    QList<Action> actions() const;

    QList<Part> parts;
};
