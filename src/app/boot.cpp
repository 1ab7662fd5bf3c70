#include "app/boot.h"

#include "app/boot_logo.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "lock/lock_gate.h"
#include "platform/clock.h"
#include "platform/next_signal.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/notifier.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "settings/settings_store.h"
#include "ui/kit_motion.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QStringList OFFLINE_CODES{QStringLiteral("NETWORK_ERROR"), QStringLiteral("TIMEOUT"),
                                QStringLiteral("SERVER_ERROR")};

QColor mix(const QColor &a, const QColor &b, double t)
{
    const auto at = [t](float x, float y) { return float(x + (y - x) * t); };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            at(a.alphaF(), b.alphaF()));
}

} // namespace

Boot::Boot(ScreenContext context, QWidget *parent) : QWidget(parent), context_(context)
{
    setObjectName(QStringLiteral("Boot"));
    // The scale is in force before the splash builds its first widget.
    context_.services.settings().apply_saved_scale(&context_.window);
    UIKit::apply_theme(this);
    _build();
}

Boot::~Boot()
{
    // Freed without having switched (the app closing, a test): it leaves the screen all the same.
    _leave();
}

bool Boot::requires_pin_unlock_now() const
{
    return LockGate::requires_pin_unlock(context_.services.settings(), context_.services.session());
}

QString Boot::status() const
{
    return status_ ? status_->text() : QString();
}

bool Boot::is_pulsing() const
{
    return pulse_ && pulse_->is_running();
}

void Boot::_build()
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIKit::BG);
    setPalette(palette);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);

    column_ = new QWidget(this);
    column_->setObjectName(QStringLiteral("BootColumn"));
    column_->setMinimumWidth(UIKit::px(300));
    auto *column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UIKit::px(10));

    const QString title = Config::APP_NAME;
    logo_ = new BootLogo(title.left(1), UIKit::ACCENT, column_);
    column->addWidget(logo_, 0, Qt::AlignHCenter);

    QLabel *title_label = UIKit::title(title);
    title_label->setObjectName(QStringLiteral("BootTitle"));
    title_label->setAlignment(Qt::AlignCenter);
    column->addWidget(title_label);

    QLabel *subtitle = UIKit::wrapped_muted(QStringLiteral("Мобильный клиент автошколы"), UIKit::BODY_FONT_SIZE);
    subtitle->setObjectName(QStringLiteral("BootSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);

    column->addSpacing(UIKit::px(16));
    dot_ = new BootDot(UIKit::ACCENT, column_);
    column->addWidget(dot_, 0, Qt::AlignHCenter);

    QLabel *status = UIKit::wrapped_muted(QStringLiteral("Загрузка…"), UIKit::CAPTION_FONT_SIZE);
    status->setObjectName(QStringLiteral("BootStatus"));
    status->setAlignment(Qt::AlignCenter);
    column->addWidget(status);
    status_ = status;

    column_fade_ = KitTransform::of(column_);
    column_fade_->set_opacity(0.0);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column_);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

void Boot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (started_)
        return;
    started_ = true;
    started_ms_ = context_.services.clock().monotonic_ms();
    SafeArea::watch_safe_area(this);
    _start_animations();
    _route();
}

// Every motion of the splash is a child of the splash and runs on the kit clock.
void Boot::_start_animations()
{
    KitTransform *column = column_fade_;
    auto *column_in =
        new KitTween(this, 0.0, 1.0, COLUMN_IN_SEC, Easing::QuadOut, [column](double v) { column->set_opacity(v); });
    column_in->start();

    BootLogo *logo = logo_;
    logo->set_scale(0.6);
    logo->set_opacity(0.0);
    auto *grow = new KitTween(this, 0.6, 1.0, LOGO_IN_SEC, Easing::BackOut, [logo](double v) { logo->set_scale(v); });
    auto *show = new KitTween(this, 0.0, 1.0, 0.4, Easing::Linear, [logo](double v) { logo->set_opacity(v); });
    // The logo has come in when its growth, the longer of the two, has ended.
    connect(grow, &KitTween::finished, this, &Boot::_start_shimmer);
    grow->start();
    show->start();

    BootDot *dot = dot_;
    pulse_ = new KitSwing(this, 1.0, 0.3, PULSE_SEC, Easing::Linear, [dot](double v) { dot->set_opacity(v); });
    pulse_->start();
}

void Boot::_start_shimmer()
{
    BootLogo *logo = logo_;
    const QColor warm = QColor::fromRgbF(1.0, 0.84, 0.55);
    auto *letter = new KitSwing(this, 0.0, 1.0, 0.9, Easing::SineInOut,
                                [logo, warm](double t) { logo->set_letter_tint(mix(Qt::white, warm, t)); });
    logo->set_glow_brightness(0.75);
    auto *glow = new KitSwing(this, 1.0, 0.55, 1.1, Easing::SineInOut, [logo](double v) { logo->set_glow_opacity(v); });
    letter->start();
    glow->start();
}

void Boot::_set_status(const QString &text)
{
    if (!status_)
        return;
    status_->setText(text);
    emit status_changed(text);
}

QCoro::Task<> Boot::_wait_min_time()
{
    const qint64 elapsed = context_.services.clock().monotonic_ms() - started_ms_;
    const qint64 rest = qint64(SPLASH_MIN_SEC * 1000) - elapsed;
    if (rest > 0)
        co_await context_.services.clock().sleep(rest);
}

QCoro::Task<> Boot::_route()
{
    QPointer<Boot> self(this);
    AppServices &services = context_.services;

    // One frame, so that the splash is on screen before any work starts.
    co_await services.clock().sleep(FrameLoop::FRAME_MS);
    if (!self)
        co_return;
    // The window came up before the services: the route needs the stored sign-in, which the
    // credential store may take seconds to give.
    if (!services.ready()) {
        co_await next_signal(&services, &AppServices::became_ready);
        if (!self)
            co_return;
    }

    services.notifier().refresh_token_early();

    QString target;
    if (requires_pin_unlock_now()) {
        _set_status(QStringLiteral("Введите PIN-код"));
        target = Screens::LOCK;
    } else if (!services.session().is_logged_in()) {
        _set_status(QStringLiteral("Требуется вход"));
        services.api().start_health_monitor();
        target = Screens::LOGIN;
    } else {
        _set_status(QStringLiteral("Проверка сервера…"));
        ApiClient &api = services.api();
        const ApiClient::HealthCheck health = co_await api.check_health();
        if (!self)
            co_return;
        bool online = health.online;
        // A probe that someone else started is still on its way: the client answered with what
        // it knew, which is nothing yet. Sending a reachable server's user to the offline shell
        // on that guess would skip the reload, so wait for that probe's own answer.
        if (!api.health_checked()) {
            co_await next_signal(&api, &ApiClient::health_changed);
            if (!self)
                co_return;
            online = api.health_online();
        }
        api.start_health_monitor();
        services.notifier().init_device();
        if (!online) {
            _set_status(QStringLiteral("Нет связи — показаны сохранённые данные"));
            // Shown on the window, so it stays over the shell that opens next.
            context_.toasts.show(ToastKind::Error, QStringLiteral("Сервер недоступен. Показаны сохранённые данные"));
            target = Screens::MAIN;
        } else {
            _set_status(QStringLiteral("Проверка сессии…"));
            const LoginResult reload = co_await services.session().reload();
            if (!self)
                co_return;
            if (reload.ok) {
                target = Screens::MAIN;
            } else if (OFFLINE_CODES.contains(reload.error.code)) {
                _set_status(QStringLiteral("Нет связи — показаны сохранённые данные"));
                target = Screens::MAIN;
            } else {
                services.session().force_logout();
                _set_status(reload.error.message.isEmpty() ? QStringLiteral("Сессия истекла, войдите снова")
                                                           : reload.error.message);
                target = Screens::LOGIN;
            }
        }
    }

    target_ = target;
    co_await _wait_min_time();
    if (!self)
        co_return;
    const bool switched = co_await _switch_to(target);
    if (!self)
        co_return;
    routing_done_ = true;
    emit routing_finished(target, switched);
}

QCoro::Task<bool> Boot::_switch_to(QString path)
{
    QPointer<Boot> self(this);
    Navigator &navigator = context_.navigator;
    if (!navigator.has_screen(path)) {
        _set_status(QStringLiteral("Не найдена сцена %1").arg(path));
        co_return false;
    }

    KitTransform *column = column_fade_;
    auto *fade = new KitTween(this, column->opacity(), 0.0, FADE_OUT_SEC, Easing::Linear,
                              [column](double v) { column->set_opacity(v); });
    fade->start();
    co_await next_signal(fade, &KitTween::finished);
    if (!self)
        co_return false;

    // The splash leaves before the next screen is built, so that a screen which starts the
    // health monitor when it opens keeps it running.
    ApiClient &api = context_.services.api();
    const bool was_monitoring = api.is_health_monitoring();
    _leave();
    const int code = navigator.change_screen(path);
    if (code == Navigator::OK)
        co_return true;

    // Still on screen after all.
    left_ = false;
    if (was_monitoring)
        api.start_health_monitor(api.health_interval_sec());
    if (pulse_)
        pulse_->start();
    column_fade_->set_opacity(1.0);
    _set_status(QStringLiteral("Не удалось открыть экран (код %1)").arg(code));
    co_return false;
}

void Boot::_leave()
{
    if (left_)
        return;
    left_ = true;
    if (pulse_)
        pulse_->stop();
    // Before the services are ready there is no monitor to stop.
    if (context_.services.ready())
        context_.services.api().stop_health_monitor();
}
