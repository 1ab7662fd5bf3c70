#pragma once

#include <QString>

// The four kinds of toast the UI kit draws, each with its own accent and glyph.
enum class ToastKind { Info, Success, Error, Warning };

// Short messages over whatever screen is showing. Services and screens show their toasts
// through this, so that they build and are tested without a window: the window's kit toasts
// implement it in the app, a recording fake in tests.
class ToastSink {
public:
    virtual ~ToastSink() = default;
    // An empty text shows nothing.
    virtual void show(ToastKind kind, const QString &text) = 0;
};
