#pragma once

#include <QObject>

// Tells the kit's listeners that the UI scale factor changed.
class UiScaleNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void factor_changed(double factor);
};

// The UI scale factor that every size and font of the kit passes through. This is the one
// deliberate process-wide value of the app: every widget ever built reads it, so handing it
// through each constructor would thread it through the whole widget tree for no gain. The
// settings store puts a factor in force (apply_scale, apply_saved_scale); the kit only reads it.
class UiScale {
public:
    static constexpr double DEFAULT_FACTOR = 1.0;

    static double factor();
    // Takes effect for widgets built afterwards; screens that must follow rebuild on
    // factor_changed. A factor that is not a finite positive number is ignored, since every
    // size in the app would collapse or overflow with it.
    static void set_factor(double factor);
    static UiScaleNotifier *notifier();
};
