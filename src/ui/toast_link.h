#pragma once

#include "services/notifier_links.h"

#include <QPointer>
#include <QWidget>

// Lets the app-wide services show info toasts over whatever screen the window shows.
class WindowToastLink final : public ToastLink {
public:
    explicit WindowToastLink(QWidget *window) : window_(window) {}
    void info(const QString &text) override;

private:
    QPointer<QWidget> window_;
};
