#pragma once

#include <QByteArray>
#include <QGraphicsEffect>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class Clock;
class ClockTimer;

// "Every frame" of the kit: a tick of the kit clock about 60 times a second that reports the
// measured time since the previous tick, so motion follows real (or test) time, not tick counts.
class FrameLoop : public QObject {
    Q_OBJECT
public:
    static constexpr int FRAME_MS = 16;

    explicit FrameLoop(QObject *parent = nullptr);
    void start();
    void stop();
    bool is_running() const;

signals:
    void frame(double seconds);

private:
    QPointer<Clock> clock_;
    ClockTimer *timer_ = nullptr;
    qint64 last_ms_ = 0;
};

enum class Easing { Linear, QuadOut, CubicOut, BackOut, SineInOut };
double ease(Easing easing, double t);

// One value moving from one number to another over a time, on the frame loop. It owns nothing
// but its loop; the caller's apply function puts each value in place.
class KitTween : public QObject {
    Q_OBJECT
public:
    KitTween(QObject *parent, double from, double to, double seconds, Easing easing, std::function<void(double)> apply,
             double delay = 0.0);
    void start();
    // Stops for good without applying another value or reporting an end.
    void cancel();
    double to() const { return to_; }

signals:
    void finished();

private:
    void step(double seconds);

    FrameLoop loop_;
    double from_, to_, seconds_, delay_, elapsed_ = 0.0;
    Easing easing_;
    std::function<void(double)> apply_;
};

// A value swinging from one end to the other and back, each way over the given time, for as
// long as it runs, on the frame loop. Stopping keeps its place: a later start carries on there.
class KitSwing : public QObject {
    Q_OBJECT
public:
    KitSwing(QObject *parent, double from, double to, double seconds, Easing easing, std::function<void(double)> apply);
    void start();
    void stop();
    bool is_running() const { return loop_.is_running(); }

private:
    void apply_now();

    FrameLoop loop_;
    double from_, to_, seconds_, elapsed_ = 0.0;
    Easing easing_;
    std::function<void(double)> apply_;
};

// The transforms the kit animates on a widget (scale, rotation, opacity, tint), kept as values a
// test can read. Painted around the widget's centre; at rest it stays out of the paint path.
class KitTransform : public QGraphicsEffect {
    Q_OBJECT
public:
    // The widget's transform, made on first use.
    static KitTransform *of(QWidget *widget);
    // The widget's transform if it has one.
    static KitTransform *find(const QWidget *widget);

    double scale_x() const { return scale_x_; }
    double scale_y() const { return scale_y_; }
    double rotation() const { return rotation_; } // degrees
    double opacity() const { return opacity_; }
    QColor tint() const { return tint_; }
    void set_scale(double x, double y);
    void set_rotation(double degrees);
    void set_opacity(double opacity);
    void set_tint(const QColor &tint);
    bool at_rest() const;

    // The motion currently driving this widget's transform of one kind; a new one replaces it,
    // so overlapping animations never fight over a value.
    void run(const char *channel, KitTween *tween);

protected:
    void draw(QPainter *painter) override;

private:
    explicit KitTransform(QWidget *widget);
    void changed();

    double scale_x_ = 1.0, scale_y_ = 1.0, rotation_ = 0.0, opacity_ = 1.0;
    QColor tint_ = Qt::white;
    QHash<QByteArray, QPointer<KitTween>> running_;
};
