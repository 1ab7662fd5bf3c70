#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class Clock;
class ClockTimer;

// The press on a bubble: held 0.45 s without moving more than 12 px or scrolling the list
// more than 4 px, it asks for the message's menu; in selection mode a press released within
// those limits is a tap that toggles the message. One candidate at a time.
class ChatLongPress : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 HOLD_MS = 450;
    static constexpr int CANCEL_PX = 12;
    static constexpr int SCROLL_TOLERANCE_PX = 4;

    explicit ChatLongPress(Clock &clock, QObject *parent = nullptr);

    // `scroll` is the list's vertical offset at that moment.
    void press(const QString &message_id, QPoint pos, int scroll, bool selecting);
    void move(QPoint pos);
    void release(QPoint pos, int scroll);
    void cancel();
    bool pending() const { return !id_.isEmpty(); }

    // Read when the hold ends, to tell a long press from a scroll under the finger.
    void set_scroll_source(std::function<int()> source) { scroll_source_ = std::move(source); }

signals:
    void menu_requested(const QString &message_id);
    void toggle_requested(const QString &message_id);

private:
    void _timeout();
    static bool _far(QPoint a, QPoint b);

    ClockTimer *timer_;
    std::function<int()> scroll_source_;
    QString id_;
    QPoint pos_;
    int scroll_ = 0;
    bool selecting_ = false;
};
