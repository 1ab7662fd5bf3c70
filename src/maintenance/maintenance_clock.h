#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class Clock;
class ClockTimer;

// An analogue clock face drawn from shapes. It shows a second of the day and, while it is on
// screen, keeps running on its own between the owner's updates, so the second hand sweeps
// smoothly; hidden, it stands still.
class MaintenanceClockFace : public QWidget {
    Q_OBJECT
public:
    static inline const QColor FACE_COLOR{0x0E, 0x12, 0x22};
    static inline const QColor RIM_COLOR{0xFF, 0x6B, 0x00};
    static inline const QColor TICK_COLOR{0x9A, 0x96, 0x8F};
    static inline const QColor HOUR_HAND_COLOR{0xF5, 0xF1, 0xEC};
    static inline const QColor MINUTE_HAND_COLOR{0xF5, 0xF1, 0xEC};
    static inline const QColor SECOND_HAND_COLOR{0xFF, 0x6B, 0x00};
    static constexpr double DAY_SECONDS = 86400.0;
    // Period of the running clock's frames.
    static constexpr int FRAME_MS = 16;

    // Without a clock the face only shows what it is given.
    explicit MaintenanceClockFace(Clock *clock, QWidget *parent = nullptr);

    // The value taken modulo a day, never negative.
    void set_day_seconds(double value);
    double day_seconds() const { return seconds_; }
    bool is_running() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void frame();

    QPointer<Clock> clock_;
    ClockTimer *timer_ = nullptr;
    double seconds_ = 0.0;
    qint64 last_ms_ = 0;
};

// A toothed gear drawn from a tooth count and two colours. The owner turns it and zooms it
// (about a point of its choosing, so that a block of gears can grow about its own centre).
class MaintenanceGear : public QWidget {
    Q_OBJECT
public:
    static inline const QColor DEFAULT_HUB_COLOR{0x10, 0x15, 0x2A};
    static inline const QColor DEFAULT_COLOR{0xFF, 0x6B, 0x00};
    static constexpr int MIN_TEETH = 4;
    static constexpr int MAX_TEETH = 16;

    explicit MaintenanceGear(QWidget *parent = nullptr);

    // The tooth count is clamped to 4..16.
    void setup(int teeth, const QColor &color, const QColor &hub_color = DEFAULT_HUB_COLOR);
    int teeth() const { return teeth_; }
    QColor gear_color() const { return color_; }
    QColor hub_color() const { return hub_color_; }

    // Clockwise, in degrees.
    void set_rotation(double degrees);
    double rotation() const { return rotation_; }
    // Scale about origin, a point in the gear's own coordinates.
    void set_zoom(double factor, QPointF origin);
    double zoom() const { return zoom_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int teeth_ = 8;
    QColor color_ = DEFAULT_COLOR;
    QColor hub_color_ = DEFAULT_HUB_COLOR;
    double rotation_ = 0.0;
    double zoom_ = 1.0;
    QPointF zoom_origin_;
};
