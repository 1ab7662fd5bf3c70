/*
 * Draws the server status chip and runs its gestures and details dialog. The API client's signals,
 * a refresh or a check started here all end in _show_state, which stores the state, then recolours
 * the chip, sets the caption and starts or stops the pulsing dot. A left press arms a timer:
 * released in time it starts a check, held long enough it opens the details. The dialog is built
 * on first use, kept while hidden, and its status lines are filled again at each later opening
 * from what the client last stored.
 */
#include "ui/server_indicator.h"

#include "platform/app_lifecycle.h"
#include "platform/clock.h"
#include "services/api_client.h"
#include "services/config.h"
#include "ui/kit_dialog.h"
#include "ui/kit_platform.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int CAPTION_FONT = 13;
constexpr int INFO_FONT = 12;
constexpr int DOT_MIN = 10;
// The touch target of the "i"; the glyph itself stays small in its middle.
constexpr int INFO_TARGET = 44;
constexpr int DETAILS_MIN_WIDTH = 330;

// Returns a new box on each call, so a change of border colour replaces the chip's whole style
// instead of editing a box in use.
StyleRef chip_style(const QColor &border)
{
    auto box = std::make_shared<StyleBox>();
    box->fill = UIKit::SURFACE_ALT;
    box->border_color = border;
    box->border_width = 1;
    box->set_radius(12);
    // No margin on the "i" side or above and below it: its target fills the chip to the edges,
    // and the chip is as tall as that target.
    box->content_margin = QMargins(10, 0, 0, 0);
    return box;
}

// One line of the details: a caption above its value.
QWidget *details_line(const QString &name, const QString &caption, const QString &value)
{
    // The value label takes the given object name and the caption label the same name with a
    // suffix: "DetailsApi" also yields "DetailsApiCaption". The pair becomes a single child of
    // whatever layout it is added to, which _fill_status relies on when it clears its box.
    QWidget *pair = UIKit::vbox(2);
    QLabel *top = UIKit::muted(caption, 13);
    top->setObjectName(name + QStringLiteral("Caption"));
    QLabel *bottom = UIKit::label(value);
    bottom->setObjectName(name);
    bottom->setFont(UIKit::font(14));
    bottom->setWordWrap(true);
    bottom->setTextInteractionFlags(Qt::TextSelectableByMouse);
    UIKit::box_layout(pair)->addWidget(top);
    UIKit::box_layout(pair)->addWidget(bottom);
    return pair;
}

} // namespace

// --- StatusDot ------------------------------------------------------------------------------

StatusDot::StatusDot(QWidget *parent) : QWidget(parent), color_(UIKit::MUTED)
{
    setObjectName(QStringLiteral("StatusDot"));
    // Presses on the dot reach the row behind it. Nothing inside the dot needs the mouse, so the
    // attribute is harmless here, unlike on the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(UIKit::px(DOT_MIN), UIKit::px(DOT_MIN));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusDot::set_dot_color(const QColor &color)
{
    color_ = color;
    update();
}

void StatusDot::set_opacity(double opacity)
{
    // Values outside the range are held at its ends, so 1.2 paints as fully opaque.
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

QSize StatusDot::sizeHint() const
{
    return {UIKit::px(DOT_MIN), UIKit::px(DOT_MIN)};
}

QSize StatusDot::minimumSizeHint() const
{
    return sizeHint();
}

void StatusDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The pulse scales the colour's own alpha rather than replacing it: a colour with alpha 0.8 at
    // opacity 0.5 is painted with 0.4.
    p.setBrush(KitColor::at_opacity(color_, color_.alphaF() * opacity_));
    // Half the shorter side keeps the circle round and inside the widget: at 14 by 10 the radius
    // is 5, centred.
    const double radius = std::min(width(), height()) / 2.0;
    p.drawEllipse(QRectF(rect()).center(), radius, radius);
}

// --- ServerIndicator ------------------------------------------------------------------------

ServerIndicator::ServerIndicator(ApiClient &api, const Config &config, QWidget *parent)
    : KitPanel(chip_style(UIKit::BORDER), parent), api_(api), config_(config)
{
    setObjectName(QStringLiteral("ServerIndicator"));
    // The size hint is the upper limit across, so a wide parent layout does not stretch the chip,
    // and it is the exact height.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    // The row passes presses on to the chip by ignoring them, not through
    // WA_TransparentForMouseEvents: that attribute hides the whole subtree from the window's
    // hit test, and the "i" button inside the row could then never be pressed.
    QWidget *row = UIKit::hbox(0);
    row->setObjectName(QStringLiteral("ServerRow"));
    column()->addWidget(row, 0, Qt::AlignVCenter);
    dot_ = new StatusDot;
    caption_ = UIKit::label(QString());
    caption_->setObjectName(QStringLiteral("ServerCaption"));
    caption_->setFont(UIKit::font(CAPTION_FONT));
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);

    info_ = new KitButton(QStringLiteral("i"));
    info_->setObjectName(QStringLiteral("ServerInfoButton"));
    info_->setFlat(true);
    // A click on the "i" leaves the keyboard focus where it was.
    info_->setFocusPolicy(Qt::NoFocus);
    info_->setToolTip(QStringLiteral("Подробнее о сервере"));
    info_->setFont(UIKit::font(INFO_FONT));
    // The glyph sits centred in a finger-sized square; the square's own blank sides are the gap
    // beside the caption, so no theme padding is added around it.
    info_->setFixedSize(UIKit::px(INFO_TARGET), UIKit::px(INFO_TARGET));
    // The recipe reads the palette each time it runs, so no colours are fixed at construction.
    // Every state uses the same empty box, so only the glyph's colour shows hover and press.
    info_->set_look_recipe([] {
        ControlLook look;
        look.normal = look.hover = look.pressed = look.disabled = look.focus = UIKit::_empty_box();
        look.text = look.text_focus = look.text_disabled = UIKit::MUTED;
        look.text_hover = UIKit::TEXT;
        look.text_pressed = UIKit::ACCENT;
        return look;
    });
    connect(info_, &QAbstractButton::clicked, this, &ServerIndicator::open_details);

    QBoxLayout *line = UIKit::box_layout(row);
    line->addWidget(dot_, 0, Qt::AlignVCenter);
    line->addSpacing(UIKit::px(6));
    line->addWidget(caption_, 0, Qt::AlignVCenter);
    line->addWidget(info_, 0, Qt::AlignVCenter);

    // The timer comes from the platform clock and is owned by the chip. Being single shot, it
    // fires at most once for each press.
    long_press_ = KitPlatform::clock().create_timer(this);
    long_press_->setObjectName(QStringLiteral("LongPressTimer"));
    long_press_->set_single_shot(true);
    connect(long_press_, &ClockTimer::timeout, this, &ServerIndicator::_on_long_press);

    connect(&pulse_, &FrameLoop::frame, this, [this](double seconds) {
        pulse_time_ += seconds;
        // A triangle wave at a constant rate: down to PULSE_LOW over PULSE_SEC, then back.
        const double phase = std::fmod(pulse_time_, 2 * PULSE_SEC);
        // t runs from 0 to 1 and back. With PULSE_SEC 0.45 and PULSE_LOW 0.3, 0.225 s gives t 0.5
        // and opacity 0.65, 0.45 s gives t 1 and opacity 0.3, 0.675 s is back at 0.65, and at 0.9
        // s the cycle starts over.
        const double t = phase < PULSE_SEC ? phase / PULSE_SEC : 2.0 - phase / PULSE_SEC;
        dot_->set_opacity(1.0 - (1.0 - PULSE_LOW) * t);
    });

    // Checks started elsewhere through the same client show here too, not just those begun by a
    // tap.
    connect(&api_, &ApiClient::health_check_started, this, [this] { _show_state(State::CHECKING); });
    // The signal's latency and payload are ignored, because the caption and the details read them
    // from the client.
    connect(&api_, &ApiClient::health_changed, this,
            [this](bool online, int, const QJsonObject &) { _show_state(online ? State::ONLINE : State::OFFLINE); });
    // Comes last because it paints the dot and caption created above. It also picks up a check
    // that finished before the chip existed.
    refresh();
}

// If the window went first it took the dialog with it; the QPointer is then null and the delete
// does nothing.
ServerIndicator::~ServerIndicator()
{
    // The dialog hangs on the window but belongs to the indicator.
    delete dialog_.data();
}

void ServerIndicator::watch_lifecycle(AppLifecycle &lifecycle)
{
    // The unique connection makes a second call with the same lifecycle harmless. It needs a
    // member function as the slot; Qt cannot compare lambdas for this.
    connect(&lifecycle, &AppLifecycle::resumed, this, &ServerIndicator::refresh, Qt::UniqueConnection);
}

void ServerIndicator::setup(bool compact)
{
    // The compact form only shortens the online captions: "Онлайн · 42 мс" instead of "Сервер
    // онлайн · 42 мс".
    compact_ = compact;
    caption_->setText(_caption_text());
}

// Sends no request: it only shows the result the client already holds, or UNKNOWN before the first
// check has finished.
void ServerIndicator::refresh()
{
    if (!api_.health_checked())
        _show_state(State::UNKNOWN);
    else
        _show_state(api_.health_online() ? State::ONLINE : State::OFFLINE);
}

QCoro::Task<> ServerIndicator::check_now()
{
    // The chip may be destroyed while the request is pending. This pointer lives in the coroutine,
    // so it must be taken before the co_await and tested after it, before any member is touched.
    QPointer<ServerIndicator> self(this);
    _show_state(State::CHECKING);
    const ApiClient::HealthCheck result = co_await api_.check_health();
    if (!self)
        co_return;
    _show_state(result.ok ? State::ONLINE : State::OFFLINE);
}

QColor ServerIndicator::color_of(State state)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // state added later without a colour.
    switch (state) {
    case State::CHECKING:
        return UIKit::WARNING;
    case State::ONLINE:
        return UIKit::SUCCESS;
    case State::OFFLINE:
        return UIKit::DANGER;
    case State::UNKNOWN:
        break;
    }
    return UIKit::MUTED;
}

QString ServerIndicator::_caption_text() const
{
    // UNKNOWN and CHECKING share one caption; the dot's colour and pulse tell them apart.
    switch (state_) {
    case State::UNKNOWN:
    case State::CHECKING:
        return QStringLiteral("Проверка…");
    case State::OFFLINE:
        return QStringLiteral("Нет связи");
    case State::ONLINE:
        break;
    }
    // A negative latency means there is no figure to show, so the caption then leaves the number
    // out.
    const int latency = api_.health_latency_ms();
    if (latency < 0)
        return compact_ ? QStringLiteral("Онлайн") : QStringLiteral("Сервер онлайн");
    return (compact_ ? QStringLiteral("Онлайн · %1 мс") : QStringLiteral("Сервер онлайн · %1 мс")).arg(latency);
}

void ServerIndicator::retheme()
{
    // Only colours depend on the palette. The state, the caption text and a running pulse carry on
    // unchanged.
    _paint_state();
}

void ServerIndicator::_paint_state()
{
    const QColor color = color_of(state_);
    dot_->set_dot_color(color);
    UIKit::set_text_color(caption_, color);
    // The border uses the state's colour at a lower opacity, so that the dot and caption stand out
    // against it.
    set_style(chip_style(KitColor::at_opacity(color, BORDER_ALPHA)));
}

void ServerIndicator::_show_state(State state)
{
    // Must be set first: both _paint_state and _caption_text read state_, not the argument.
    state_ = state;
    _paint_state();
    caption_->setText(_caption_text());
    if (state == State::CHECKING)
        _start_pulse();
    else
        _stop_pulse();
}

void ServerIndicator::_start_pulse()
{
    // Showing CHECKING twice in a row, as check_now and the client's signal can do, simply
    // restarts the pulse from full opacity.
    _stop_pulse();
    pulse_time_ = 0.0;
    pulse_.start();
}

void ServerIndicator::_stop_pulse()
{
    pulse_.stop();
    // Without this the dot would stay as dim as the last frame left it.
    dot_->set_opacity(1.0);
}

void ServerIndicator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        KitPanel::mousePressEvent(event);
        return;
    }
    // Accepting the press makes the chip the receiver of the matching release, which stops the
    // timer.
    event->accept();
    pressed_ = true;
    long_fired_ = false;
    // The clock takes whole milliseconds: 0.45 s becomes 450, rounded so that floating-point error
    // cannot cut one off.
    long_press_->start(qint64(std::lround(LONG_PRESS_SEC * 1000)));
}

void ServerIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        KitPanel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    pressed_ = false;
    long_press_->stop();
    // This press has already opened the details, so its release must not start a check as well.
    if (long_fired_)
        return;
    check_now();
}

void ServerIndicator::_on_long_press()
{
    // A timeout that arrives after the release is ignored.
    if (!pressed_)
        return;
    long_fired_ = true;
    open_details();
}

void ServerIndicator::open_details()
{
    // The pointer is null before the first opening and again if the window has destroyed the
    // dialog; both cases build a new one. A new dialog comes with its status filled, so only a
    // kept one needs filling here.
    if (!dialog_) {
        dialog_ = _build_details();
    } else if (auto *status = dialog_->findChild<QWidget *>(QStringLiteral("DetailsStatusBox"))) {
        // Kept after "Проверить", it shows what that check found, not what it showed before.
        _fill_status(status);
    }
    dialog_->open();
}

void ServerIndicator::_fill_status(QWidget *box)
{
    QBoxLayout *column = UIKit::box_layout(box);
    // Direct children only: deleting a line also deletes the labels inside it, so a list that held
    // those too would lead to a second delete. Deleting a widget also takes it out of the layout.
    for (QWidget *old : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete old;
    // Reads the client's last result rather than state_, so during a running check the box shows
    // the outcome of the one before.
    if (api_.health_online()) {
        const QJsonObject health = api_.last_health();
        // A missing, non-numeric or negative latency is shown as 0.
        const int latency = std::max(0, health.value(QStringLiteral("latency_ms")).toInt(0));
        column->addWidget(details_line(QStringLiteral("DetailsStatus"), QStringLiteral("Статус"),
                                       QStringLiteral("онлайн · %1 мс").arg(latency)));
        // Empty fields are skipped along with their separators: status "ok" and version "1.2"
        // without a mode give "ok · версия: 1.2". With no field at all the server line is left
        // out.
        QStringList parts;
        const QString status = health.value(QStringLiteral("status")).toString();
        const QString mode = health.value(QStringLiteral("mode")).toString();
        const QString version = health.value(QStringLiteral("version")).toString();
        if (!status.isEmpty())
            parts << status;
        if (!mode.isEmpty())
            parts << QStringLiteral("режим: %1").arg(mode);
        if (!version.isEmpty())
            parts << QStringLiteral("версия: %1").arg(version);
        if (!parts.isEmpty())
            column->addWidget(details_line(QStringLiteral("DetailsServer"), QStringLiteral("Сервер"),
                                           parts.join(QStringLiteral(" · "))));
    } else {
        column->addWidget(details_line(QStringLiteral("DetailsStatus"), QStringLiteral("Статус"),
                                       QStringLiteral("нет связи с сервером")));
    }
}

KitDialog *ServerIndicator::_build_details()
{
    // The top-level window is the parent, so the dialog is not confined to the small chip; the
    // destructor deletes it for that reason.
    QWidget *host = window();
    auto *dialog = new KitDialog(host, QStringLiteral("Сервер"));
    dialog->setObjectName(QStringLiteral("ServerDetails"));
    dialog->set_dismissible(true);
    UIKit::apply_theme(dialog, UIKit::theme());

    QWidget *content = UIKit::vbox(10);
    content->setObjectName(QStringLiteral("ServerDetailsContent"));
    content->setMinimumWidth(UIKit::px(DETAILS_MIN_WIDTH));
    QBoxLayout *column = UIKit::box_layout(content);
    // Read once when the dialog is built; the line, the field and the copy button all use this
    // same value for as long as the dialog is kept.
    const QString api_url = config_.api_base_url();
    column->addWidget(details_line(QStringLiteral("DetailsApi"), QStringLiteral("Адрес API"), api_url));
    column->addWidget(details_line(QStringLiteral("DetailsWs"), QStringLiteral("WebSocket"), config_.ws_url()));
    // The status lines have a box of their own so that they can be replaced without disturbing the
    // rest. open_details finds it by this object name, so the two strings must match.
    QWidget *status = UIKit::vbox(10);
    status->setObjectName(QStringLiteral("DetailsStatusBox"));
    column->addWidget(status);
    _fill_status(status);
    column->addWidget(UIKit::divider());
    QLabel *hint = UIKit::muted(
        UIKit::unbroken_addresses(QStringLiteral("Wi-Fi: адрес компьютера в той же сети — http://<IP компьютера>:8000. "
                                                 "Адрес можно скопировать и подставить на телефоне.")),
        13);
    hint->setObjectName(QStringLiteral("DetailsHint"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    KitLineEdit *field = UIKit::line_edit();
    field->setObjectName(QStringLiteral("DetailsAddressField"));
    field->setText(api_url);
    field->setReadOnly(true);
    field->setFont(UIKit::font(13));
    column->addWidget(field);
    UIKit::box_layout(dialog->body())->addWidget(content);

    dialog->stack_buttons();
    dialog->add_button(QStringLiteral("Закрыть"), true, QStringLiteral("DetailsClose"));
    KitButton *check = dialog->add_button(QStringLiteral("Проверить"), false, QStringLiteral("DetailsCheck"), true);
    KitButton *copy =
        dialog->add_button(QStringLiteral("Скопировать адрес"), false, QStringLiteral("DetailsCopy"), true);
    // The handler uses the dialog only while it still exists; the check runs either way.
    QPointer<KitDialog> guard(dialog);
    connect(check, &QAbstractButton::clicked, this, [this, guard] {
        // Kept for the next long press; the keys go back to the chip rather than on to
        // whatever control follows the dialog.
        if (guard) {
            // Must come before hide(), since Qt moves the focus on by itself when the widget
            // holding it is hidden.
            UIKit::hand_focus_back(guard, this);
            guard->hide();
        }
        check_now();
    });
    // The raw button pointer is valid here: the button is the sender, and its connections end when
    // it is destroyed.
    connect(copy, &QAbstractButton::clicked, this, [copy, api_url] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(api_url);
        copy->setText(QStringLiteral("Скопировано"));
    });
    return dialog;
}
