#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

// A dimmed layer over a host that takes every press in its area, with a spinner and a short
// text: what a screen shows over itself while it waits for the server.
class BusyOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *NAME = "__busy_overlay";
    static constexpr const char *TEXT_NAME = "BusyText";
    static inline const QString DEFAULT_TEXT = QStringLiteral("Загрузка…");
    static constexpr double FADE_IN = 0.18;
    // Drawn above the host's other children.
    static constexpr int DRAW_ORDER = 40;

    explicit BusyOverlay(const QString &text = DEFAULT_TEXT, QWidget *parent = nullptr);
    ~BusyOverlay() override;

    QString text() const;
    void set_text(const QString &text);

    // Shows, updates or removes the busy overlay over a host. Turning it off removes it at the
    // end of the frame; turning it on again before then keeps the same overlay up.
    static void set_busy(QWidget *host, bool on, const QString &text = DEFAULT_TEXT);
    // The host's overlay, also one that is on its way out; null when none.
    static BusyOverlay *of(const QWidget *host);
    bool leaving() const { return leaving_; }

protected:
    bool event(QEvent *event) override;
    // Keys meant for a control under the overlay stop here: the keyboard must not do what a
    // press cannot.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool covers(const QObject *receiver) const;
    void take_focus();
    void give_focus_back();

    QLabel *label_;
    bool filtering_ = false;
    bool leaving_ = false;
    bool faded_ = false;
    // The control whose focus the overlay took, to have it back when the wait is over.
    QPointer<QWidget> return_focus_;
};
