#pragma once

#include "ui/layer_host.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>

class Clock;
class ClockTimer;
class KitButton;
class MaintenanceClockFace;
class MaintenanceGear;
class QLabel;

// The block that holds the two gears and pulses: it grows about its own centre, and tells its
// gears so, since they are painted widgets rather than one picture.
class MaintenanceGears : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceGears(QWidget *parent = nullptr);
    MaintenanceGear *big_gear() const { return big_; }
    MaintenanceGear *small_gear() const { return small_; }
    void set_scale(double scale);
    double scale() const { return scale_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply_scale();

    MaintenanceGear *big_;
    MaintenanceGear *small_;
    double scale_ = 1.0;
};

// The full-screen maintenance overlay on drawing layer 200: gears, an analogue and a digital
// clock of Moscow time, the countdown to 01:00 and one button (the lesson plan for a signed-in
// user, sign-in for anyone else). It has a fixed dark palette of its own, whatever the theme.
// It keeps no timer for its texts: the owner calls show_window once a second while the window
// is open. Only the gears' motion and the running clock face have frames of their own.
class MaintenanceOverlay : public Layer {
    Q_OBJECT
public:
    static constexpr int LAYER = LayerHost::MAINTENANCE_OVERLAY;
    static constexpr const char *NAME = "MaintenanceOverlay";
    static constexpr const char *ROOT_NAME = "MaintenanceRoot";

    static inline const QString TITLE_TEXT = QStringLiteral("Технические работы");
    static inline const QString SUBTITLE_TEXT = QStringLiteral("С 23:00 до 01:00 по Москве мы обновляем сервис");
    static inline const QString COUNTDOWN_PREFIX = QStringLiteral("До открытия в 01:00 · ");
    static inline const QString PLAN_BUTTON_TEXT = QStringLiteral("Показать план занятий");
    static inline const QString LOGIN_BUTTON_TEXT = QStringLiteral("Войти");

    static inline const QColor BG_COLOR{0x05, 0x07, 0x0C};
    static inline const QColor CARD_COLOR{0x10, 0x15, 0x2A};
    static inline const QColor CARD_BORDER_COLOR{0x26, 0x30, 0x4F};
    static inline const QColor TEXT_COLOR{0xF5, 0xF1, 0xEC};
    static inline const QColor MUTED_COLOR{0x9A, 0x96, 0x8F};
    static inline const QColor ACCENT_COLOR{0xFF, 0x6B, 0x00};
    static inline const QColor INFO_COLOR{0x2D, 0xD4, 0xBF};
    static inline const QColor ON_ACCENT_COLOR{0x0C, 0x0C, 0x0E};

    // Motion: a clockwise turn of the big gear, an anticlockwise turn of the small one, and
    // the block's pulse up and back down again.
    static constexpr double BIG_TURN_SECONDS = 7.0;
    static constexpr double SMALL_TURN_SECONDS = 5.0;
    static constexpr double PULSE_HALF_SECONDS = 0.9;
    static constexpr double PULSE_SCALE = 1.06;
    static constexpr int FRAME_MS = 16;

    // Unix seconds, as a real number.
    using TimeHook = std::function<double()>;
    struct Context {
        // The device clock: the time when no hook is set, and the frames of the motion.
        Clock &clock;
        // Whether a user is signed in; decides the button at each show_window.
        std::function<bool()> signed_in;
    };

    explicit MaintenanceOverlay(Context context, QWidget *parent = nullptr);

    void set_time_hook(TimeHook hook);
    // Does nothing until the overlay is on a window's layer host.
    void show_window();
    void hide_window();
    // Redraws the clocks and the countdown; whether the window is open.
    bool refresh();
    bool is_open_now() const;
    int countdown_seconds() const;
    // The hook's time; -1.0 without a hook that gives a finite time.
    double now_unix() const;
    QString countdown_text() const;
    QString clock_text_value() const;
    bool animations_started() const { return animations_started_; }

    // Keeps the layer hidden until show_window, even when the host shows it on attaching.
    void setVisible(bool visible) override;

signals:
    void plan_requested();
    void login_requested();
    void window_ended();

private:
    void build();
    void frame();
    double current_unix() const;

    Clock &clock_;
    std::function<bool()> signed_in_;
    TimeHook hook_;
    bool wanted_visible_ = false;
    bool animations_started_ = false;
    bool end_notified_ = false;
    qint64 motion_origin_ms_ = 0;
    ClockTimer *frames_ = nullptr;

    QPointer<MaintenanceGears> gears_;
    QPointer<MaintenanceClockFace> face_;
    QPointer<QLabel> clock_value_;
    QPointer<QLabel> countdown_;
    QPointer<KitButton> plan_button_;
    QPointer<KitButton> login_button_;
};
