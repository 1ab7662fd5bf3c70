#pragma once

#include "ui/kit_motion.h"

#include <QByteArray>
#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>

// One animation of a widget: a sequence of steps, each a set of tracks that run together, after
// an optional delay, on the kit's frame loop (so the kit clock drives it). It is a child of the
// widget it moves, so freeing the widget ends it.
class AnimMotion : public QObject {
    Q_OBJECT
public:
    struct Track {
        // Read when the step starts, so that "to 0" starts from wherever the value stands.
        std::function<double()> from;
        double to = 0.0;
        double seconds = 0.0;
        std::function<void(double)> apply;
    };

    // channel: what the motion owns on its widget ("pos", "rotation", "tint"); empty when it
    // shares its values with other motions.
    AnimMotion(QObject *target, const QByteArray &channel, QEasingCurve curve, double delay = 0.0);

    // Adds a step of tracks that run together; the next step starts when the longest one ends.
    AnimMotion *step(QList<Track> tracks);
    // Runs after the last step, only when the motion was not cancelled.
    AnimMotion *on_finished(std::function<void()> done);
    void start();
    // Ends the motion at once without applying another value.
    void cancel();

    QByteArray channel() const { return channel_; }
    double delay() const { return delay_; }
    // The value the widget rests at when this motion's channel is idle; overlapping motions of
    // one channel hand it on, so none takes a value in mid-flight as its resting value.
    QVariant rest() const { return rest_; }
    void set_rest(const QVariant &rest) { rest_ = rest; }

    // The running motion of a channel on a target; null when none runs.
    static AnimMotion *running(QObject *target, const QByteArray &channel);

    static Track constant_from(double from, double to, double seconds, std::function<void(double)> apply);

private:
    void tick(double seconds);
    void begin_step();

    FrameLoop loop_;
    QByteArray channel_;
    QEasingCurve curve_;
    double delay_;
    double elapsed_ = 0.0;
    double passed_ = 0.0; // length of the steps already done
    QList<QList<Track>> steps_;
    QList<double> starts_;
    int current_ = -1;
    std::function<void()> done_;
    QVariant rest_;
    bool cancelled_ = false;
};
