#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
struct ShellContext;

// The layers the shell hosts above its own widgets: the chat window (built on first use, then
// kept, hidden when closed), the onboarding tour while it runs and the help screen. Each goes
// on the window's layer host at its order; a shell on no window with a host (alone in a test)
// keeps them as its own children over its widgets until it reaches one.
class ShellOverlays : public QObject {
    Q_OBJECT
public:
    static const QString CHAT_WINDOW_LAYOUT;
    static const QString ONBOARDING_LAYOUT;
    static const QString HELP_LAYOUT;

    // shell: the widget the layers belong to; it also receives the chat window's
    // open_login_requested by name. context outlives this.
    ShellOverlays(QWidget *shell, const ShellContext &context);

    // The chat window, made from its layout the first time; null when the build has none.
    QWidget *ensure_chat_window();
    QWidget *chat_window() const { return chat_window_; }

    // The tour, for a signed-in user whose tour is not done.
    void show_onboarding_when_due();
    // A new tour, unless one is shown.
    void show_onboarding();
    // The tour from its first slide: a shown one goes at once.
    void restart_onboarding();
    QWidget *onboarding() const { return onboarding_; }
    // The help screen, unless one is shown.
    void show_help();

    // What waits among the shell's children goes onto the window's layers once it has a host.
    void move_layers_to_host();
    // The chat window and the tour, while they are among the shell's children, cover it and
    // lie above its widgets (a theme rebuild makes the widgets anew under them).
    void fit_to_shell();
    void raise_over_shell();

signals:
    void chat_window_closed();
    void onboarding_shown();
    void onboarding_finished();

private slots:
    void _on_chat_window_closed();
    void _on_onboarding_finished();

private:
    QWidget *_host_layer(QWidget *widget, int order, const QString &name);
    void _remove_layer(QWidget *widget);
    bool _has_layer(const QString &name) const;

    QWidget *shell_;
    const ShellContext &context_;
    QPointer<QWidget> chat_window_;
    QPointer<QWidget> onboarding_;
};
