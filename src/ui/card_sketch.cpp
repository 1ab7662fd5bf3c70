/*
 * Builds a card as an ordered list of parts. The adding methods return the sketch itself, so a
 * card is written as one chain of calls, and the order of the calls is the order of the parts. The
 * const methods at the end walk the same list to give a hash, a name or the buttons.
 */
#include "ui/card_sketch.h"

#include "ui/ui_kit.h"

#include <QHashFunctions>

CardSketch &CardSketch::head(const QString &number, const QString &name)
{
    parts.append(Part{Kind::Head, name, number, {}, UIKit::BODY_FONT_SIZE, {}});
    return *this;
}

CardSketch &CardSketch::text(const QString &line, const QColor &color, int size)
{
    parts.append(Part{Kind::Text, line, {}, color, size, {}});
    return *this;
}

CardSketch &CardSketch::chip(const QString &caption, const QColor &color)
{
    parts.append(Part{Kind::Chip, caption, {}, color, 13, {}});
    return *this;
}

CardSketch &CardSketch::text_with_chip(const QString &line, const QString &caption, const QColor &color)
{
    parts.append(Part{Kind::TextWithChip, line, caption, color, UIKit::BODY_FONT_SIZE, {}});
    return *this;
}

CardSketch &CardSketch::action(const QString &id, const QString &text, bool primary, const QString &tip)
{
    // Buttons added in a row share one part: action, action, text, action gives two rows of
    // buttons.
    if (parts.isEmpty() || parts.last().kind != Kind::Actions)
        parts.append(Part{Kind::Actions, {}, {}, {}, UIKit::BODY_FONT_SIZE, {}});
    Action action;
    action.id = id;
    action.text = text;
    action.tip = tip;
    action.primary = primary;
    parts.last().actions.append(std::move(action));
    return *this;
}

CardSketch &CardSketch::tinted(UIKit::Tone tone, bool filled)
{
    // Must follow action() directly; after any other part, or on an empty sketch, the call changes
    // nothing.
    if (!parts.isEmpty() && parts.last().kind == Kind::Actions && !parts.last().actions.isEmpty()) {
        parts.last().actions.last().tone = tone;
        parts.last().actions.last().filled = filled;
    }
    return *this;
}

// Colours, ids and tips stay out of the hash, so cards that differ only in those share a key. A
// button without a tone counts as -1.
size_t CardSketch::fingerprint() const
{
    size_t seed = 0;
    for (const Part &part : parts) {
        seed = qHashMulti(seed, int(part.kind), part.text, part.side, part.size);
        for (const Action &action : part.actions)
            seed = qHashMulti(seed, action.text, action.primary, action.tone ? int(*action.tone) : -1, action.filled);
    }
    return seed;
}

QString CardSketch::name() const
{
    for (const Part &part : parts) {
        if (part.kind == Kind::Head || part.kind == Kind::Text || part.kind == Kind::TextWithChip)
            return part.text;
    }
    return {};
}

// The pointer leads into `parts`: use it before the sketch is changed or destroyed.
const CardSketch::Action *CardSketch::find_action(const QString &id) const
{
    for (const Part &part : parts) {
        for (const Action &action : part.actions) {
            if (action.id == id)
                return &action;
        }
    }
    return nullptr;
}

QList<CardSketch::Action> CardSketch::actions() const
{
    QList<Action> all;
    for (const Part &part : parts)
        all += part.actions;
    return all;
}
