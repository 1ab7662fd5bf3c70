#pragma once

#include <QObject>

// Tells the kit's caches (tile styles, the glow picture) that a palette was applied.
class KitSignals : public QObject {
    Q_OBJECT
public:
    static KitSignals *instance();

signals:
    void palette_applied();
};
