#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

class QScrollArea;
class QTouchEvent;
class QMouseEvent;
class PullToRefresh;

// Drag-to-scroll with a finger or the mouse for one scroll container. It sees every pointer
// event of the app where the window receives it, before any widget does, and consumes the moves
// and releases of a drag, so a drag that starts on a button scrolls and never clicks. At the top
// of a container with a pull-to-refresh node a downward drag becomes a pull handed to that node.
// No inertia: the content moves only while the pointer moves.
class TouchScroll : public QObject {
    Q_OBJECT
public:
    static constexpr double DRAG_THRESHOLD = 6.0; // UI px
    static constexpr int RELEASE_SWALLOW = 2;
    static inline const QString NODE_NAME = QStringLiteral("__touch_scroll");

    explicit TouchScroll(QObject *parent = nullptr);

    void setup(QScrollArea *container);
    QScrollArea *scroll() const { return scroll_; }
    bool is_dragging() const { return dragging_; }
    bool is_pulling() const { return pull_mode_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Source { None, Touch, Mouse };

    bool usable() const;
    bool handle_touch(QTouchEvent *event);
    bool handle_mouse(QMouseEvent *event);
    void press(Source source, int finger, const QPointF &global);
    bool start_check(const QPointF &global) const;
    bool move(const QPointF &global);
    bool finish();
    bool swallow();
    void reset();
    void apply_scroll();
    void cancel_press(const QPointF &global) const;
    bool can_scroll() const;
    bool at_top() const;
    PullToRefresh *partner() const;

    QPointer<QScrollArea> scroll_;
    Source source_ = Source::None; // None: no press is being followed
    int touch_index_ = -1;
    bool dragging_ = false;
    QPointF press_pos_, last_pos_;
    QPointF acc_;
    int release_to_swallow_ = 0;
    bool pull_mode_ = false;
    double pull_acc_ = 0.0;
};
