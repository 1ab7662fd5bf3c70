#pragma once

#include "services/toast_sink.h"

#include <QPointer>
#include <QWidget>

// The app's toasts: the kit's toasts on the layers of the window, which outlive every screen.
class WindowToasts final : public ToastSink {
public:
    // window: any widget of the window; once it is gone nothing is shown.
    explicit WindowToasts(QWidget *window) : window_(window) {}
    void show(ToastKind kind, const QString &text) override;

private:
    QPointer<QWidget> window_;
};
