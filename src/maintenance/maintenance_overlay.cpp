/*
 * Covers a window with an opaque layer that blocks input and shows turning gears, a clock face, a
 * countdown and one of two buttons. show_window raises the layer, picks the button by the sign-in
 * state, starts the frame timer and calls refresh; hide_window lowers it and stops the timer.
 * frame moves the gears by the monotonic clock, while refresh takes the time of day from the hook
 * or the clock, rewrites the texts and reports the end of the window. The frame timer does not
 * call refresh, so the countdown text moves just when refresh is called.
 */
#include "maintenance/maintenance_overlay.h"

#include "maintenance/maintenance_clock.h"
#include "maintenance/maintenance_look.h"
#include "maintenance/maintenance_window.h"
#include "platform/clock.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.141592653589793;

constexpr int kBigGearSize = 92;
constexpr int kSmallGearSize = 56;
constexpr int kGearsHeight = 112;
constexpr int kGearsSpacing = 2;
constexpr int kClockSize = 124;

// The opaque background: it takes every touch, so nothing of the app below can be reached.
class MaintenanceDim final : public QWidget {
public:
    explicit MaintenanceDim(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("MaintenanceDim"));
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), MaintenanceOverlay::BG_COLOR);
    }
};

StyleRef card_style()
{
    auto box = std::make_shared<StyleBox>();
    box->fill = MaintenanceOverlay::CARD_COLOR;
    box->border_color = MaintenanceOverlay::CARD_BORDER_COLOR;
    box->border_width = 1;
    box->set_radius(20);
    box->content_margin = QMargins(20, 18, 20, 18);
    box->shadow_color = KitColor::at_opacity(Qt::black, 0.45);
    box->shadow_size = 16;
    return box;
}

// Sine easing in and out over one half of the pulse, t from 0 to 1.
double ease_in_out_sine(double t)
{
    return (1.0 - std::cos(kPi * t)) / 2.0;
}

// Where the motion stands after elapsed seconds: turns of each gear and the block's scale.
struct MotionPose {
    double big_degrees;
    double small_degrees;
    double scale;
};

MotionPose pose_at(double elapsed)
{
    // The pose is worked out from the total elapsed time, not step by step, so skipped frames cost
    // smoothness but not position.
    const double big = std::fmod(elapsed, MaintenanceOverlay::BIG_TURN_SECONDS) / MaintenanceOverlay::BIG_TURN_SECONDS;
    const double small =
        std::fmod(elapsed, MaintenanceOverlay::SMALL_TURN_SECONDS) / MaintenanceOverlay::SMALL_TURN_SECONDS;
    const double half = MaintenanceOverlay::PULSE_HALF_SECONDS;
    const double in_cycle = std::fmod(elapsed, 2.0 * half);
    // Rises from 0 to 1 over the first half and falls back over the second: at 1.5 halves it is 2
    // - 1.5 = 0.5.
    const double rise = in_cycle < half ? in_cycle / half : 2.0 - in_cycle / half;
    // The minus sign turns the small gear against the big one, as meshing gears do.
    return {big * 360.0, -small * 360.0, 1.0 + (MaintenanceOverlay::PULSE_SCALE - 1.0) * ease_in_out_sine(rise)};
}

} // namespace

// --- Gears block -----------------------------------------------------------------------------

MaintenanceGears::MaintenanceGears(QWidget *parent)
    : QWidget(parent), big_(new MaintenanceGear(this)), small_(new MaintenanceGear(this))
{
    setObjectName(QStringLiteral("MaintenanceGears"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFixedHeight(UIKit::px(kGearsHeight));
    big_->setObjectName(QStringLiteral("MaintenanceGearBig"));
    big_->setFixedSize(UIKit::px(kBigGearSize), UIKit::px(kBigGearSize));
    big_->setup(8, MaintenanceOverlay::ACCENT_COLOR, MaintenanceOverlay::CARD_COLOR);
    small_->setObjectName(QStringLiteral("MaintenanceGearSmall"));
    small_->setFixedSize(UIKit::px(kSmallGearSize), UIKit::px(kSmallGearSize));
    small_->setup(7, MaintenanceOverlay::INFO_COLOR, MaintenanceOverlay::CARD_COLOR);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UIKit::px(kGearsSpacing));
    row->addStretch(1);
    row->addWidget(big_, 0, Qt::AlignVCenter);
    row->addWidget(small_, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void MaintenanceGears::set_scale(double scale)
{
    scale_ = scale;
    apply_scale();
}

void MaintenanceGears::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The pivot follows the block's size.
    apply_scale();
}

void MaintenanceGears::apply_scale()
{
    // The block's centre less a gear's position is the same point in that gear's coordinates, so
    // both gears grow about one pivot: with a centre of (160, 56) and a gear at (85, 10) it is
    // (75, 46). The gear widgets keep their size and clip what they paint, so the pulse has to
    // stay small; at scale 1 the big gear's teeth end about 7 logical px short of its edge.
    const QPointF centre = QRectF(rect()).center();
    for (MaintenanceGear *gear : {big_, small_})
        gear->set_zoom(scale_, centre - QPointF(gear->pos()));
}

// --- Overlay ---------------------------------------------------------------------------------

MaintenanceOverlay::MaintenanceOverlay(Context context, QWidget *parent)
    : Layer(LAYER, parent), clock_(context.clock), signed_in_(std::move(context.signed_in))
{
    setObjectName(QString::fromLatin1(NAME));
    set_input(Input::Block);
    // Nothing below is reached by a key either, and back leads nowhere while it stands.
    hold_keys([] {});
    frames_ = clock_.create_timer(this);
    connect(frames_, &ClockTimer::timeout, this, &MaintenanceOverlay::frame);
    build();
    hide();
}

void MaintenanceOverlay::build()
{
    auto *root = new QWidget(this);
    root->setObjectName(QString::fromLatin1(ROOT_NAME));
    new ParentFill(root);
    auto *dim = new MaintenanceDim(root);
    new ParentFill(dim);

    auto *stack = new QVBoxLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);
    const int edge = UIKit::px(18);
    QWidget *area = SafeArea::margin_container(QMargins(edge, edge, edge, edge));
    area->setObjectName(QStringLiteral("MaintenanceArea"));
    stack->addWidget(area);
    // dim is sized by ParentFill, not by the layout, so it overlaps the area and must lie beneath
    // it, or it would cover the card.
    dim->lower();

    auto *card = new KitPanel(card_style());
    card->setObjectName(QStringLiteral("MaintenanceCard"));
    card->setMinimumWidth(UIKit::px(320));
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(12));

    gears_ = new MaintenanceGears;
    column->addWidget(gears_);
    // The face runs by itself on the same clock between calls of refresh, each of which sets it to
    // the current whole second.
    face_ = new MaintenanceClockFace(&clock_);
    face_->setObjectName(QStringLiteral("MaintenanceClockFace"));
    face_->setFixedSize(UIKit::px(kClockSize), UIKit::px(kClockSize));
    column->addWidget(face_, 0, Qt::AlignHCenter);

    clock_value_ = MaintenanceLook::label(QString(), 18, MUTED_COLOR);
    clock_value_->setObjectName(QStringLiteral("MaintenanceClockValue"));
    column->addWidget(clock_value_);
    QLabel *title = MaintenanceLook::label(TITLE_TEXT, 26, TEXT_COLOR, true);
    title->setObjectName(QStringLiteral("MaintenanceTitle"));
    column->addWidget(title);
    QLabel *subtitle = MaintenanceLook::label(SUBTITLE_TEXT, 14, MUTED_COLOR);
    subtitle->setObjectName(QStringLiteral("MaintenanceSubtitle"));
    column->addWidget(subtitle);
    countdown_ = MaintenanceLook::label(QString(), 17, INFO_COLOR);
    countdown_->setObjectName(QStringLiteral("MaintenanceCountdown"));
    column->addWidget(countdown_);

    plan_button_ = MaintenanceLook::button(PLAN_BUTTON_TEXT, 16, 50);
    plan_button_->setObjectName(QStringLiteral("MaintenancePlanButton"));
    MaintenanceLook::set_primary(plan_button_, ACCENT_COLOR, ON_ACCENT_COLOR);
    column->addWidget(plan_button_);
    login_button_ = MaintenanceLook::button(LOGIN_BUTTON_TEXT, 16, 50);
    login_button_->setObjectName(QStringLiteral("MaintenanceLoginButton"));
    MaintenanceLook::set_secondary(login_button_, ACCENT_COLOR);
    column->addWidget(login_button_);
    connect(plan_button_, &QPushButton::clicked, this, &MaintenanceOverlay::plan_requested);
    connect(login_button_, &QPushButton::clicked, this, &MaintenanceOverlay::login_requested);

    // The buttons follow the sign-in state from the start; show_window reads it again.
    const bool signed_in = signed_in_ && signed_in_();
    // Exactly one of the two buttons is on; without a signed_in_ callback it is the login button.
    plan_button_->setVisible(signed_in);
    login_button_->setVisible(!signed_in);

    area->layout()->addWidget(card);
    area->layout()->setAlignment(card, Qt::AlignCenter);
    SafeArea::watch_safe_area(root);
}

void MaintenanceOverlay::setVisible(bool visible)
{
    // Qt's own show calls come through here too, so wanted_visible_ has to be set before show can
    // have an effect.
    Layer::setVisible(visible && wanted_visible_);
}

void MaintenanceOverlay::set_time_hook(TimeHook hook)
{
    hook_ = std::move(hook);
    // Off the host the hook is stored without touching the texts; show_window refreshes later. An
    // empty hook hands the time back to the clock.
    if (LayerHost::in_tree(this))
        refresh();
}

void MaintenanceOverlay::show_window()
{
    if (!LayerHost::in_tree(this))
        return;
    // Arms window_ended again, so each show can report the end once.
    end_notified_ = false;
    const bool signed_in = signed_in_ && signed_in_();
    if (plan_button_)
        plan_button_->setVisible(signed_in);
    if (login_button_)
        login_button_->setVisible(!signed_in);
    wanted_visible_ = true;
    show();
    if (!animations_started_) {
        animations_started_ = true;
        // Taken at the first show only: after 10 s hidden the gears reappear 10 s further on.
        motion_origin_ms_ = clock_.monotonic_ms();
    }
    // The motion runs on from where the clock says it is; frames are only drawn while shown.
    if (!frames_->is_active())
        frames_->start(FRAME_MS);
    // Outside the window this emits window_ended before show_window returns. It comes last because
    // a slot may call hide_window, and starting the timer after that would leave it running behind
    // a hidden layer.
    refresh();
}

void MaintenanceOverlay::hide_window()
{
    wanted_visible_ = false;
    hide();
    frames_->stop();
}

void MaintenanceOverlay::frame()
{
    if (!gears_ || !animations_started_)
        return;
    const MotionPose pose = pose_at(double(clock_.monotonic_ms() - motion_origin_ms_) / 1000.0);
    gears_->big_gear()->set_rotation(pose.big_degrees);
    gears_->small_gear()->set_rotation(pose.small_degrees);
    gears_->set_scale(pose.scale);
}

double MaintenanceOverlay::now_unix() const
{
    // -1 stands for no usable hook time: no hook, or a value that is not finite.
    if (!hook_)
        return -1.0;
    const double value = hook_();
    return std::isfinite(value) ? value : -1.0;
}

double MaintenanceOverlay::current_unix() const
{
    const double hooked = now_unix();
    // Any negative hook value falls back to the clock as well; 0 is taken as a valid time.
    return hooked >= 0.0 ? hooked : MaintenanceWindow::now_unix(clock_);
}

bool MaintenanceOverlay::refresh()
{
    // One reading feeds the texts, the face and the open state, so they cannot disagree at a
    // second's edge.
    const int s = MaintenanceWindow::moscow_seconds(current_unix());
    const bool open = MaintenanceWindow::is_window_seconds(s);
    if (clock_value_)
        clock_value_->setText(MaintenanceWindow::clock_text(s));
    if (face_)
        face_->set_day_seconds(s);
    if (countdown_)
        countdown_->setText(COUNTDOWN_PREFIX +
                            MaintenanceWindow::format_countdown(MaintenanceWindow::seconds_until_end(s)));
    if (!open && !end_notified_) {
        // Set before the signal, so a slot that calls refresh again does not emit a second time.
        // It stays set until the next show_window, even if the window opens and closes again
        // meanwhile.
        end_notified_ = true;
        emit window_ended();
    }
    // The layer does not hide itself at the end; that is left to the caller or to a slot of
    // window_ended.
    return open;
}

bool MaintenanceOverlay::is_open_now() const
{
    return MaintenanceWindow::is_window_open(current_unix());
}

int MaintenanceOverlay::countdown_seconds() const
{
    return MaintenanceWindow::seconds_until_end(MaintenanceWindow::moscow_seconds(current_unix()));
}

QString MaintenanceOverlay::countdown_text() const
{
    // The text as of the last refresh, which may be behind countdown_seconds.
    return countdown_ ? countdown_->text() : QString();
}

QString MaintenanceOverlay::clock_text_value() const
{
    return clock_value_ ? clock_value_->text() : QString();
}
