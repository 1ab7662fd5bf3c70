/*
 * Builds a card pinned to the top of a layer and lets the clock decide whether it shows. The
 * constructor lays the card out hidden, starts a one-second timer and calls refresh, which reads
 * the Moscow time once, sets the card's visibility and, inside the window, rewrites the countdown.
 * The retry button emits a signal and then refreshes, so the reaction to a press is left to
 * whoever listens. attach puts a notice on a layer host and ties its release to the destruction of
 * the owner widget.
 */
#include "maintenance/login_maintenance_notice.h"

#include "maintenance/maintenance_window.h"
#include "platform/clock.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kEdge = 12;

StyleRef card_style()
{
    auto box = std::make_shared<StyleBox>();
    box->fill = UIKit::SURFACE;
    box->border_color = UIKit::ACCENT_INFO;
    box->border_width = 1;
    box->set_radius(14);
    box->content_margin = QMargins(14, 12, 14, 12);
    return box;
}

void set_colour(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

LoginMaintenanceNotice::LoginMaintenanceNotice(Clock &clock, QWidget *parent) : Layer(LAYER, parent), clock_(clock)
{
    setObjectName(QString::fromLatin1(NAME));
    UIKit::apply_theme(this);

    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("LoginMaintenanceRoot"));
    new ParentFill(root);
    auto *stack = new QVBoxLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);
    const int edge = UIKit::px(kEdge);
    QWidget *area = SafeArea::margin_container(QMargins(edge, edge, edge, 0));
    stack->addWidget(area);

    card_ = new KitPanel(card_style());
    card_->setObjectName(QStringLiteral("LoginMaintenanceCard"));
    QVBoxLayout *column = card_->column();
    column->setSpacing(UIKit::px(6));
    QLabel *title = UIKit::wrapped(TITLE_TEXT);
    title->setObjectName(QStringLiteral("LoginMaintenanceTitle"));
    set_colour(title, UIKit::ACCENT_INFO);
    column->addWidget(title);
    QLabel *hint = UIKit::wrapped_muted(HINT_TEXT, UIKit::CAPTION_FONT_SIZE);
    hint->setObjectName(QStringLiteral("LoginMaintenanceHint"));
    column->addWidget(hint);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UIKit::px(8));
    countdown_ = UIKit::label(QString());
    countdown_->setObjectName(QStringLiteral("LoginMaintenanceCountdown"));
    set_colour(countdown_, UIKit::TEXT);
    row->addWidget(countdown_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    retry_ = UIKit::button(RETRY_TEXT);
    retry_->setObjectName(QStringLiteral("LoginMaintenanceRetry"));
    retry_->setMinimumHeight(UIKit::px(40));
    // A tap on the notice must not take the keyboard away from the sign-in fields; Tab reaches it.
    retry_->setFocusPolicy(Qt::TabFocus);
    row->addWidget(retry_, 0, Qt::AlignVCenter);
    column->addLayout(row);

    area->layout()->addWidget(card_);
    // The stretch takes the spare height, so the card stays at the top. The cast relies on the
    // container's layout being a QVBoxLayout.
    static_cast<QVBoxLayout *>(area->layout())->addStretch(1);
    SafeArea::watch_safe_area(root);
    card_->hide();
    add_panel(card_);

    // Slots connected directly to retry_requested run before refresh, so the card is brought up to
    // date after they have reacted.
    connect(retry_, &QPushButton::clicked, this, [this] {
        emit retry_requested();
        refresh();
    });
    tick_ = clock_.create_timer(this);
    connect(tick_, &ClockTimer::timeout, this, &LoginMaintenanceNotice::refresh);
    // The timer runs while the card is hidden too: its tick is what brings the card out when the
    // window opens.
    tick_->start(TICK_MS);
    refresh();
}

LoginMaintenanceNotice *LoginMaintenanceNotice::attach(QWidget *owner, LayerHost &host, Clock &clock)
{
    if (!owner || !host.window())
        return nullptr;
    auto *notice = new LoginMaintenanceNotice(clock);
    host.add_layer(notice);
    // The notice is the receiver, so if it goes first Qt drops the connection and the owner's end
    // calls nothing.
    connect(owner, &QObject::destroyed, notice, &Layer::release);
    return notice;
}

bool LoginMaintenanceNotice::is_visible_now(double unix_seconds)
{
    return MaintenanceWindow::is_window_open(unix_seconds);
}

bool LoginMaintenanceNotice::is_visible_now() const
{
    return MaintenanceWindow::is_window_open(clock_);
}

int LoginMaintenanceNotice::seconds_left() const
{
    return MaintenanceWindow::seconds_until_end(MaintenanceWindow::moscow_seconds(MaintenanceWindow::now_unix(clock_)));
}

bool LoginMaintenanceNotice::card_shown() const
{
    // isVisibleTo leaves out whether the notice itself is on screen, so this reports the state
    // that refresh has set.
    return card_ && card_->isVisibleTo(this);
}

QString LoginMaintenanceNotice::countdown_text() const
{
    return countdown_ ? countdown_->text() : QString();
}

void LoginMaintenanceNotice::refresh()
{
    if (!card_)
        return;
    // Visibility and countdown come from this single reading, so a tick across the end of the
    // window cannot show a countdown for a time already outside it.
    const int s = MaintenanceWindow::moscow_seconds(MaintenanceWindow::now_unix(clock_));
    const bool open = MaintenanceWindow::is_window_seconds(s);
    card_->setVisible(open);
    if (!open)
        return;
    if (countdown_)
        countdown_->setText(
            COUNTDOWN_FORMAT.arg(MaintenanceWindow::format_countdown(MaintenanceWindow::seconds_until_end(s))));
}
