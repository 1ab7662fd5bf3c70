#pragma once

#include <QColor>
#include <QString>

class KitButton;
class QLabel;

// Pieces the maintenance layers share. Their palette is fixed and dark whatever the theme, so
// they set their colours themselves instead of reading the theme's tokens.
namespace MaintenanceLook {

// A centred, word-wrapped label that ignores touches.
QLabel *label(const QString &text, int font_size, const QColor &color, bool bold = false);
// A button that never takes the keyboard focus, draws no focus frame, keeps one text colour in
// every state and shrinks on press.
KitButton *button(const QString &text, int font_size, int min_height);
// Filled with accent: lighter on hover, darker when pressed.
void set_primary(KitButton *button, const QColor &accent, const QColor &on_accent);
// Transparent with an accent border and accent text; a faint white wash on hover and press.
void set_secondary(KitButton *button, const QColor &accent);
// No fill and no border: accent text, lighter on hover and darker when pressed.
void set_text_only(KitButton *button, const QColor &accent);

} // namespace MaintenanceLook
