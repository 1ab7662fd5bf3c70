/*
 * Draws the maintenance notice, overlay and banner over a sample sign-in screen and saves each as
 * a PNG. write_maintenance_pages() sets the UI scale and theme, which the whole process shares,
 * and then calls the picture functions; each builds a fresh window, so its widgets are made under
 * the current settings. A picture function shows its window off screen, lets play() run the event
 * loop for a short real time and grabs the result for save().
 */
#include "gallery_maintenance.h"

#include "maintenance/login_maintenance_notice.h"
#include "maintenance/maintenance_banner.h"
#include "maintenance/maintenance_overlay.h"
#include "maintenance/maintenance_window.h"
#include "platform/clock.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "ui/kit_widgets.h"
#include "ui/layer_host.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int WIDTH = 412;
constexpr int HEIGHT = 800;

// The real clock's timers and frames, standing at a chosen wall time.
class FixedWallClock final : public Clock {
public:
    explicit FixedWallClock(const QDateTime &utc) : utc_(utc) {}
    qint64 monotonic_ms() const override { return system_.monotonic_ms(); }
    // The chosen time plus the system clock's monotonic reading, so wall time moves on at the same
    // pace as the timers.
    QDateTime utc_now() const override { return utc_.addMSecs(system_.monotonic_ms()); }
    ClockTimer *create_timer(QObject *parent) override { return system_.create_timer(parent); }

private:
    SystemClock system_;
    QDateTime utc_;
};

struct Moment {
    const char *name;
    QTime moscow;
};

const Moment kMoments[] = {
    {"2259", QTime(22, 59, 59)},
    {"2330", QTime(23, 30, 0)},
    {"0059", QTime(0, 59, 59)},
    {"0100", QTime(1, 0, 0)},
};

// The moments share one calendar date, so 00:59:59 comes before 22:59:59 and not in the night
// after it. With an offset of 10800 seconds, 23:30 becomes 20:30 UTC on the same day and 00:59:59
// becomes 21:59:59 UTC on the day before.
QDateTime utc_of(const QTime &moscow)
{
    return QDateTime(QDate(2024, 3, 10), moscow, QTimeZone(MaintenanceWindow::MOSCOW_OFFSET_SECONDS)).toUTC();
}

// No event loop runs around the picture functions, so timers and repaints get their turn here
// while the caller is held for at least ms milliseconds. The short sleep keeps the wait from using
// a full core.
void play(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(4);
    }
}

// A phone window with a themed screen under its layers, standing for the screen below.
std::unique_ptr<QWidget> phone()
{
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(UIKit::px(WIDTH), UIKit::px(HEIGHT));
    UIKit::apply_theme(window.get());
    new LayerHost(window.get());
    auto *screen = new QWidget(window.get());
    screen->setGeometry(window->rect());
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, UIKit::BG);
    screen->setPalette(palette);
    UIKit::apply_theme(screen);
    QWidget *margins =
        SafeArea::margin_container(QMargins(UIKit::px(16), UIKit::px(200), UIKit::px(16), UIKit::px(24)));
    margins->setParent(screen);
    margins->setGeometry(screen->rect());
    QLayout *column = margins->layout();
    column->setSpacing(UIKit::px(12));
    column->addWidget(UIKit::title(QStringLiteral("Зорвел")));
    column->addWidget(UIKit::muted(QStringLiteral("Вход в приложение")));
    column->addWidget(UIKit::line_edit(QStringLiteral("Логин")));
    column->addWidget(UIKit::line_edit(QStringLiteral("Пароль"), true));
    column->addWidget(UIKit::button(QStringLiteral("Войти"), true));
    // addStretch() belongs to QBoxLayout and the cast is unchecked, so margin_container() has to
    // keep giving a box layout.
    static_cast<QBoxLayout *>(column)->addStretch(1);
    return window;
}

bool save(const QImage &image, const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    if (!image.save(path)) {
        std::fprintf(stderr, "zorvel-gallery: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QImage notice_picture(const Moment &moment)
{
    // Declared before the window and so destroyed after it: the widgets that were given this clock
    // are gone first.
    FixedWallClock clock(utc_of(moment.moscow));
    auto window = phone();
    auto *owner = new QWidget(window.get());
    LoginMaintenanceNotice::attach(owner, *LayerHost::of(window.get()), clock);
    window->show();
    play(100);
    return window->grab().toImage();
}

// As the shell does: the overlay is shown only while the window is open.
QImage overlay_picture(const Moment &moment, bool signed_in)
{
    FixedWallClock clock(utc_of(moment.moscow));
    auto window = phone();
    auto *overlay = new MaintenanceOverlay({clock, [signed_in] { return signed_in; }});
    LayerHost::of(window.get())->add_layer(overlay);
    // The hook gives this same second however long play() runs, and the test for an open window
    // below uses it too.
    const double at = double(utc_of(moment.moscow).toSecsSinceEpoch());
    overlay->set_time_hook([at] { return at; });
    window->show();
    if (MaintenanceWindow::is_window_open(at))
        overlay->show_window();
    // Let the gears turn a little and the layout settle.
    play(400);
    return window->grab().toImage();
}

QImage banner_picture()
{
    auto window = phone();
    auto *banner = new MaintenanceBanner;
    LayerHost::of(window.get())->add_layer(banner);
    window->show();
    banner->show_banner();
    play(100);
    return window->grab().toImage().copy(0, 0, UIKit::px(WIDTH), UIKit::px(120));
}

} // namespace

bool write_maintenance_pages(const QString &folder)
{
    const double previous = UiScale::factor();
    // An empty preset list, or one with smaller scales only, leaves this at the default.
    double largest = UiScale::DEFAULT_FACTOR;
    for (const QJsonObject &preset : SettingsStore::scale_presets())
        largest = std::max(largest, SettingsStore::scale_of(preset.value(QStringLiteral("value"))));
    bool ok = true;
    for (const double scale : {UiScale::DEFAULT_FACTOR, largest}) {
        UiScale::set_factor(scale);
        const QString scale_name = QString::number(scale, 'f', 1);
        for (const QString &mode : {UIKit::MODE_DARK, UIKit::MODE_LIGHT}) {
            UIKit::set_theme_mode(mode);
            for (const Moment &moment : kMoments) {
                const QString suffix =
                    QStringLiteral("%1-%2-%3.png").arg(QString::fromLatin1(moment.name), mode, scale_name);
                // save() stands to the left of && so that an earlier failure does not skip the
                // remaining pictures.
                ok = save(notice_picture(moment), folder, QStringLiteral("maintenance-notice-") + suffix) && ok;
                ok = save(overlay_picture(moment, moment.moscow == QTime(23, 30)), folder,
                          QStringLiteral("maintenance-overlay-") + suffix) &&
                    ok;
            }
        }
        // Drawn once for each scale, after the theme loop, so the banner appears in the light
        // theme, the last one set.
        ok = save(banner_picture(), folder, QStringLiteral("maintenance-banner-%1.png").arg(scale_name)) && ok;
    }
    // The scale goes back to its former value; the theme is left dark whatever it was before.
    UiScale::set_factor(previous);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    return ok;
}
