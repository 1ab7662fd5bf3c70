#pragma once

#include "ui/kit_motion.h"
#include "ui/kit_widgets.h"

#include <QCoroTask>
#include <QColor>
#include <QPointer>
#include <QWidget>

class ApiClient;
class AppLifecycle;
class ClockTimer;
class Config;
class KitDialog;
class QLabel;

// A filled circle of one colour, drawn to fit the widget; its opacity is what the indicator's
// pulse moves.
class StatusDot : public QWidget {
    Q_OBJECT
public:
    explicit StatusDot(QWidget *parent = nullptr);
    void set_dot_color(const QColor &color);
    QColor dot_color() const { return color_; }
    void set_opacity(double opacity);
    double opacity() const { return opacity_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
    double opacity_ = 1.0;
};

// A small chip that shows whether the school server answers: a coloured dot, a caption and an
// "i" button. A tap checks at once; a long press or the "i" opens the details dialog. It follows
// the API client's health monitor and keeps no state beyond what it shows.
class ServerIndicator : public KitPanel {
    Q_OBJECT
public:
    enum class State { UNKNOWN, CHECKING, ONLINE, OFFLINE };
    Q_ENUM(State)

    static constexpr double LONG_PRESS_SEC = 0.45;
    static constexpr double PULSE_SEC = 0.45;
    static constexpr double PULSE_LOW = 0.3;
    static constexpr double BORDER_ALPHA = 0.55;

    ServerIndicator(ApiClient &api, const Config &config, QWidget *parent = nullptr);
    ~ServerIndicator() override;

    // Shows the monitor's view again whenever the app returns to the foreground.
    void watch_lifecycle(AppLifecycle &lifecycle);

    void setup(bool compact = true);
    void refresh();
    QCoro::Task<> check_now();
    void open_details();

    State state() const { return state_; }
    bool is_pulsing() const { return pulse_.is_running(); }
    StatusDot *dot() const { return dot_; }
    QLabel *caption() const { return caption_; }
    KitButton *info_button() const { return info_; }
    KitDialog *details() const { return dialog_.data(); }
    static QColor color_of(State state);
    // The chip, dot and caption in the state's colours of the palette in force.
    void retheme() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _show_state(State state);
    void _paint_state();
    QString _caption_text() const;
    void _start_pulse();
    void _stop_pulse();
    void _on_long_press();
    KitDialog *_build_details();
    void _fill_status(QWidget *box);

    ApiClient &api_;
    const Config &config_;
    bool compact_ = true;
    State state_ = State::UNKNOWN;
    StatusDot *dot_ = nullptr;
    QLabel *caption_ = nullptr;
    KitButton *info_ = nullptr;
    ClockTimer *long_press_ = nullptr;
    bool long_fired_ = false;
    bool pressed_ = false;
    FrameLoop pulse_;
    double pulse_time_ = 0.0;
    QPointer<KitDialog> dialog_;
};
