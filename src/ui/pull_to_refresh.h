#pragma once

#include "ui/kit_motion.h"
#include "ui/kit_theme.h"

#include <QColor>
#include <QLabel>
#include <QScrollArea>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class ClockTimer;

// The turning arrow of the pull strip; turns about a point 10 px right and 14 px down from its
// top-left corner.
class PullArrow : public QWidget {
    Q_OBJECT
public:
    PullArrow(const QColor &color, QWidget *parent);
    double angle() const { return angle_; }
    void set_angle(double degrees);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TokenColor color_;
    double angle_ = 0.0;
};

// Pull-to-refresh for a kit scroll container: a strip above the list that opens as the finger
// pulls the content down, arms at 76 px, and while the screen reloads shows a turning arrow
// until the screen calls finish() (at least 0.9 s, at most 20 s). The container's TouchScroll
// feeds it the gesture through can_begin, begin, update_pull and release.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    static inline const QString NODE_NAME = QStringLiteral("__pull_refresh");
    static inline const QString SPACER_NAME = QStringLiteral("__pull_spacer");
    static constexpr double THRESHOLD = 76.0; // UI px
    static constexpr double MAX_PULL = 120.0;
    static constexpr int MIN_SPIN_MS = 900;
    static constexpr int MAX_REFRESH_MS = 20000;
    static constexpr double REFRESH_HEIGHT = 56.0;
    static constexpr double TURN_DEGREES_PER_SECOND = 220.0;
    static inline const QString CAPTION_PULL = QStringLiteral("Потяните вниз");
    static inline const QString CAPTION_ARMED = QStringLiteral("Отпустите, чтобы обновить");
    static inline const QString CAPTION_REFRESHING = QStringLiteral("Обновление…");

    explicit PullToRefresh(QObject *parent = nullptr);

    // Binds the container, the content widget in which the list is built, the callback and the
    // two colours. Called again, it takes the new callback and colours, and a new content
    // widget gets the strip as its first child.
    void setup(QScrollArea *scroll, QWidget *content, std::function<void()> on_refresh,
               const QColor &accent = QColor(0xFF, 0x6B, 0x00), const QColor &muted = QColor(0x9A, 0x96, 0x8F));

    bool can_begin() const;
    bool begin();
    void update_pull(double distance);
    bool release();
    void start_refresh();
    // The screen's report that its reload is done. A reload that awaits takes refresh_count()
    // when its callback starts and passes it here: a report of an earlier refresh (one the
    // safety stop already ended) then leaves the running one alone. 0 means the running one.
    Q_INVOKABLE void finish(int refresh = 0);

    bool is_refreshing() const { return refreshing_; }
    int refresh_count() const { return refresh_count_; }
    double pull_distance() const { return pull_; }
    bool is_armed() const { return pull_ >= THRESHOLD; }

    QWidget *strip() const { return strip_; }
    QLabel *caption() const { return caption_; }
    PullArrow *arrow() const { return arrow_; }
    QWidget *content() const { return content_; }

private:
    void make_strip();
    void place_strip();
    void set_strip_height(double logical);
    void set_caption(const QString &text, const QColor &color);
    void fold();
    void end_refresh();
    void on_hold_timeout();

    QPointer<QScrollArea> scroll_;
    QPointer<QWidget> content_;
    std::function<void()> on_refresh_;
    // Tokens' colours follow the palette in force, in the arrow and in every caption set later.
    TokenColor accent_, muted_;
    double pull_ = 0.0;
    bool refreshing_ = false;
    int refresh_count_ = 0;
    bool min_time_passed_ = false;
    bool finish_requested_ = false;
    double angle_ = 0.0;

    QPointer<QWidget> strip_;
    QPointer<PullArrow> arrow_;
    QPointer<QLabel> caption_;
    ClockTimer *hold_timer_ = nullptr;
    ClockTimer *safety_timer_ = nullptr;
    FrameLoop turning_;
};
