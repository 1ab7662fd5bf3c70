#pragma once

#include "main/main_shell_rules.h"

#include <QObject>
#include <QString>

struct ShellContext;

// What the shell's status surfaces say, without their widgets: the header and greeting texts,
// the settings tile's PIN hint, whether the server is known to be offline, the notifications
// card's line and the room kept for the advertising banner. It follows the health monitor,
// the push state and the banner and says when a surface has to be drawn again; the shell draws.
class ShellStatus : public QObject {
    Q_OBJECT
public:
    // context must outlive the status (the shell owns both). Starts the advertising service
    // for a signed-in student.
    explicit ShellStatus(const ShellContext &context, QObject *parent = nullptr);

    ShellRules::HeaderTexts header_texts() const;

    // Read from the settings at start, then from the settings section's pin_changed.
    bool pin_set() const { return pin_set_; }
    void set_pin_set(bool pin_set) { pin_set_ = pin_set; }
    QString settings_tooltip() const;

    // A health result is known and says offline; nothing known counts as online.
    bool known_offline() const;
    QString notifications_status_text() const;

    // The advertising banner shows only over a visible launcher; returns the room to keep
    // for it now, in window pixels.
    int sync_banner(bool launcher_visible);
    int banner_space() const;

signals:
    void offline_changed();
    void notifications_changed();
    void banner_space_changed();

private:
    const ShellContext &context_;
    bool pin_set_ = false;
};
