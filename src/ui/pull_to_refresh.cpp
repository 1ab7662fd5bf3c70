/*
 * Carries a pull from the finger to the reload and back. A gesture goes through begin, update_pull
 * and release; release either folds the strip or, once armed, goes on to start_refresh, which the
 * refresh key calls directly. From there refreshing_ locks the gesture out until end_refresh,
 * reached through finish, the hold timer or the safety timer. The strip, arrow and caption can be
 * freed along with the content they lie in, so they are held by QPointer and checked before use.
 */
#include "ui/pull_to_refresh.h"

#include "platform/clock.h"
#include "ui/kit_platform.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The strip clips what it holds and keeps its row centred whatever its height.
class PullStrip : public QWidget {
public:
    using QWidget::QWidget;
    QWidget *row = nullptr;

    // The offsets may go negative: a row 28 px high in a strip opened to 10 px lies at y = -9, so
    // its middle shows first and the strip clips the rest.
    void place_row()
    {
        if (!row)
            return;
        const QSize hint = row->sizeHint();
        row->setGeometry((width() - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(), hint.height());
    }

protected:
    void resizeEvent(QResizeEvent *) override { place_row(); }
};

} // namespace

PullArrow::PullArrow(const QColor &color, QWidget *parent) : QWidget(parent), color_(color)
{
    setObjectName(QStringLiteral("PullArrow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(UIKit::font(20));
}

void PullArrow::set_angle(double degrees)
{
    angle_ = degrees;
    update();
}

QSize PullArrow::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The floor of 20 by 28 px puts the widget's centre on the pivot that paintEvent turns about.
    return QSize(std::max(UIKit::px(20), metrics.horizontalAdvance(QStringLiteral("↓"))),
                 std::max(UIKit::px(28), metrics.height()));
}

void PullArrow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF pivot(UIKit::px(10), UIKit::px(14));
    // Moves the origin to the pivot, turns, then moves it back, so the text is still laid out in
    // rect() while it rotates about the pivot and not about the corner.
    p.translate(pivot);
    p.rotate(angle_);
    p.translate(-pivot);
    p.setPen(color_.now());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("↓"));
}

PullToRefresh::PullToRefresh(QObject *parent) : QObject(parent), turning_(this)
{
    setObjectName(NODE_NAME);
    connect(&turning_, &FrameLoop::frame, this, [this](double seconds) {
        // Going by elapsed seconds keeps the speed the same at any frame rate; fmod keeps the
        // angle below 360. From 300 degrees, a step of 0.5 s adds 110 and leaves 50.
        angle_ = std::fmod(angle_ + TURN_DEGREES_PER_SECOND * seconds, 360.0);
        if (arrow_)
            arrow_->set_angle(angle_);
    });
    hold_timer_ = KitPlatform::clock().create_timer(this);
    hold_timer_->setObjectName(QStringLiteral("PullHoldTimer"));
    hold_timer_->set_single_shot(true);
    connect(hold_timer_, &ClockTimer::timeout, this, &PullToRefresh::on_hold_timeout);
    safety_timer_ = KitPlatform::clock().create_timer(this);
    safety_timer_->setObjectName(QStringLiteral("PullSafetyTimer"));
    safety_timer_->set_single_shot(true);
    // Ends a refresh whose finish() never came, so that the strip can't stay open and block
    // further pulls.
    connect(safety_timer_, &ClockTimer::timeout, this, [this] {
        if (refreshing_)
            end_refresh();
    });
}

void PullToRefresh::setup(QScrollArea *scroll, QWidget *content, std::function<void()> on_refresh, const QColor &accent,
                          const QColor &muted)
{
    // A repeated setup on the same scroll area must not add a second shortcut: Qt reports two
    // equal ones in one place as ambiguous and start_refresh would not run.
    if (scroll && scroll != scroll_) {
        // What a pull does, the refresh key does too (F5, or the platform's own), while the
        // list or anything in it has the keys.
        auto *key = new QShortcut(QKeySequence::Refresh, scroll, this, &PullToRefresh::start_refresh,
                                  Qt::WidgetWithChildrenShortcut);
        key->setObjectName(QStringLiteral("PullRefreshKey"));
    }
    scroll_ = scroll;
    on_refresh_ = std::move(on_refresh);
    accent_ = accent;
    muted_ = muted;
    // A new content widget, or the same one whose strip was freed with its rows, gets a strip.
    if (content && (content != content_ || !strip_)) {
        content_ = content;
        // A strip that still lives is moved to the new content instead of being built again.
        if (!strip_)
            make_strip();
        place_strip();
    }
}

void PullToRefresh::make_strip()
{
    // Made without a parent; place_strip, which setup calls next, hands it to the content.
    auto *strip = new PullStrip;
    strip->setObjectName(SPACER_NAME);
    strip->setAttribute(Qt::WA_TransparentForMouseEvents);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QWidget(strip);
    row->setObjectName(QStringLiteral("PullRow"));
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UIKit::px(8));
    arrow_ = new PullArrow(accent_.now(), row);
    caption_ = new QLabel(row);
    caption_->setObjectName(QStringLiteral("PullCaption"));
    caption_->setTextFormat(Qt::PlainText);
    caption_->setFont(UIKit::font(14));
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(arrow_, 0, Qt::AlignVCenter);
    layout->addWidget(caption_, 0, Qt::AlignVCenter);
    strip->row = row;
    // Set before the two calls below, since set_strip_height does nothing without a strip_.
    strip_ = strip;
    set_caption(CAPTION_PULL, muted_.now());
    set_strip_height(0);
}

void PullToRefresh::place_strip()
{
    if (!strip_ || !content_)
        return;
    if (auto *box = qobject_cast<QBoxLayout *>(content_->layout())) {
        // Taken out before it is inserted again, so the layout holds it once and at the top even
        // if rows were added above it.
        box->removeWidget(strip_);
        if (strip_->parentWidget() != content_)
            strip_->setParent(content_);
        box->insertWidget(0, strip_);
    } else if (strip_->parentWidget() != content_) {
        strip_->setParent(content_);
    }
    // A move in the middle of a pull or a refresh keeps the strip as open as it was.
    set_strip_height(refreshing_ ? REFRESH_HEIGHT : pull_);
}

void PullToRefresh::set_strip_height(double logical)
{
    if (!strip_)
        return;
    const int h = UIKit::px(logical);
    strip_->setFixedHeight(h);
    // Under half a pixel the strip is hidden and not just flat, because a box layout still puts
    // its spacing around a visible widget of zero height.
    strip_->setVisible(logical * UIKit::scale_factor() > 0.5);
}

void PullToRefresh::set_caption(const QString &text, const QColor &color)
{
    if (!caption_)
        return;
    caption_->setText(text);
    // Keeps the token, so a theme switch while the strip is open recolours the caption too.
    UIKit::set_text_color(caption_, color);
    caption_->setVisible(!text.isEmpty());
    // A new text changes the row's width without resizing the strip, so the row is centred again
    // by hand. The cast holds because make_strip alone sets strip_.
    if (strip_)
        static_cast<PullStrip *>(strip_.data())->place_row();
}

bool PullToRefresh::can_begin() const
{
    // Only a list standing at its top may be pulled; elsewhere the same drag is a scroll.
    return !refreshing_ && scroll_ && content_ && scroll_->verticalScrollBar()->value() <= 0;
}

bool PullToRefresh::begin()
{
    if (!can_begin())
        return false;
    pull_ = 0.0;
    set_strip_height(0);
    set_caption(CAPTION_PULL, muted_.now());
    return true;
}

void PullToRefresh::update_pull(double distance)
{
    if (refreshing_)
        return;
    // An upward drag counts as 0 and one of 150 as 120. Arming is judged afresh at each move, so
    // going back from 80 to 70 disarms the pull.
    pull_ = std::clamp(distance, 0.0, MAX_PULL);
    set_strip_height(pull_);
    if (is_armed())
        set_caption(CAPTION_ARMED, accent_.now());
    else
        set_caption(CAPTION_PULL, muted_.now());
}

// True means that this release started a refresh.
bool PullToRefresh::release()
{
    if (refreshing_)
        return false;
    if (!is_armed()) {
        fold();
        return false;
    }
    start_refresh();
    return true;
}

void PullToRefresh::start_refresh()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    // Counted before the callback is queued, so refresh_count() read inside it is this refresh's
    // own number.
    ++refresh_count_;
    min_time_passed_ = false;
    finish_requested_ = false;
    pull_ = THRESHOLD;
    set_strip_height(REFRESH_HEIGHT);
    set_caption(CAPTION_REFRESHING, accent_.now());
    angle_ = 0.0;
    if (arrow_)
        arrow_->set_angle(0.0);
    turning_.start();
    hold_timer_->start(MIN_SPIN_MS);
    safety_timer_->start(MAX_REFRESH_MS);
    // The queued call is dropped if this object is destroyed first. Without a callback the strip
    // still turns until finish() or the safety timer.
    if (on_refresh_) {
        // At the end of the frame, not from inside the gesture that started it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A copy: the callback may attach again and so replace itself while it runs.
                const std::function<void()> callback = on_refresh_;
                if (callback)
                    callback();
            },
            Qt::QueuedConnection);
    }
}

void PullToRefresh::finish(int refresh)
{
    // If refresh 1 was stopped at 20 s and refresh 2 is running, finish(1) returns here, while
    // finish(2) or finish(0) goes on.
    if (refresh != 0 && refresh != refresh_count_)
        return;
    if (!refreshing_) {
        fold();
        return;
    }
    // A report at 300 ms is only noted, and on_hold_timeout ends the refresh at 900 ms; one at
    // 1500 ms ends it at once.
    finish_requested_ = true;
    if (min_time_passed_)
        end_refresh();
}

void PullToRefresh::on_hold_timeout()
{
    min_time_passed_ = true;
    if (refreshing_ && finish_requested_)
        end_refresh();
}

void PullToRefresh::fold()
{
    pull_ = 0.0;
    set_strip_height(0);
    set_caption(QString(), muted_.now());
}

void PullToRefresh::end_refresh()
{
    refreshing_ = false;
    min_time_passed_ = false;
    finish_requested_ = false;
    turning_.stop();
    // Both timers must stop here, or one left from this refresh could cut the next one short.
    hold_timer_->stop();
    safety_timer_->stop();
    fold();
    angle_ = 0.0;
    if (arrow_)
        arrow_->set_angle(0.0);
}
