#pragma once

#include <QString>

// Writes gallery-overlays-<mode>.png: a screen with the glow background, safe margins and the
// busy overlay, and a toast of each kind over it.
bool write_overlays_page(const QString &mode, const QString &folder);
