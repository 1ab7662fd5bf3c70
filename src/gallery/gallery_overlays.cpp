/*
 * Builds one tall PNG out of five separate shots: a busy overlay and four toasts, each over the
 * same sample screen. write_overlays_page() sets the process-wide theme first, since the windows
 * are themed as they are built. Each shot has its own hidden window, which is shown, given its
 * overlay, played for a while and grabbed before it is destroyed. The grabbed images are then
 * stacked from top to bottom.
 */
#include "gallery_overlays.h"

#include "ui/busy_overlay.h"
#include "ui/glow_background.h"
#include "ui/layer_host.h"
#include "ui/safe_area.h"
#include "ui/toast.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

constexpr int WIDTH = 412;

// Lets the kit's entry motions play out on the real clock.
void play(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(4);
    }
}

std::unique_ptr<QWidget> phone(int height)
{
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(UIKit::px(WIDTH), UIKit::px(height));
    UIKit::apply_theme(window.get());
    new LayerHost(window.get());
    return window;
}

QWidget *screen_in(QWidget *window)
{
    auto *screen = new QWidget(window);
    screen->setGeometry(window->rect());
    new GlowBackground(screen);
    QWidget *margins = SafeArea::margin_container(QMargins(0, UIKit::px(24), 0, UIKit::px(24)));
    margins->setParent(screen);
    margins->setGeometry(screen->rect());
    auto *column = margins->layout();
    column->setSpacing(UIKit::px(12));
    column->addWidget(UIKit::title(QStringLiteral("Расписание")));
    column->addWidget(UIKit::muted(QStringLiteral("Ближайшие занятия с инструктором")));
    column->addWidget(UIKit::button(QStringLiteral("Записаться на занятие"), true));
    column->addWidget(UIKit::button(QStringLiteral("Мои записи")));
    // The unchecked cast relies on margin_container() giving a box layout. The stretch takes the
    // spare height, so the controls stay together at the top.
    static_cast<QBoxLayout *>(column)->addStretch(1);
    SafeArea::watch_safe_area(screen);
    return screen;
}

QImage busy_picture()
{
    auto window = phone(560);
    QWidget *screen = screen_in(window.get());
    window->show();
    BusyOverlay::set_busy(screen, true, QStringLiteral("Проверяем связь…"));
    // The overlay is grabbed after 300 ms of running events; without them its entry motion would
    // not have advanced.
    play(300);
    return window->grab().toImage();
}

QImage toast_picture(const QString &kind, const QString &text)
{
    auto window = phone(300);
    QWidget *screen = screen_in(window.get());
    window->show();
    Toast::show_message(screen, text, false, kind);
    play(300);
    return window->grab().toImage();
}

} // namespace

bool write_overlays_page(const QString &mode, const QString &folder)
{
    UIKit::set_theme_mode(mode);
    QList<QImage> parts{busy_picture()};
    parts << toast_picture(Toast::KIND_INFO, QStringLiteral("Данные скопированы в буфер обмена"))
          << toast_picture(Toast::KIND_SUCCESS, QStringLiteral("Сервер доступен"))
          << toast_picture(Toast::KIND_ERROR, QStringLiteral("Модуль чата недоступен"))
          << toast_picture(Toast::KIND_WARNING,
                           QStringLiteral("Нет связи — показаны сохранённые данные\nИзменения отправятся позже"));
    // Each part takes its own height plus an 8 pixel gap, the last one included. If the parts are
    // 560, 300, 300, 300 and 300 pixels high, the page is 2000 - 240 + 40 = 1800 pixels high.
    int height = 0;
    for (const QImage &part : parts)
        height += part.height() + 8;
    // The first part sets the page width; the others match it because phone() gives every window
    // the same width.
    QImage page(parts.first().width(), height, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::gray);
    QPainter painter(&page);
    int y = 0;
    for (const QImage &part : parts) {
        painter.drawImage(0, y, part);
        y += part.height() + 8;
    }
    // The painter is ended before the page is saved, so that nothing is still drawing on the
    // image.
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("gallery-overlays-%1.png").arg(mode));
    if (!page.save(path)) {
        std::fprintf(stderr, "zorvel-gallery: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}
