#include "app/navigator.h"

#include "app/main_window.h"

Navigator::Navigator(AppServices &services, MainWindow &window, ScreenRegistry registry, QObject *parent)
    : QObject(parent), services_(services), window_(window), registry_(std::move(registry))
{
}

int Navigator::change_screen(const QString &path)
{
    if (!registry_.contains(path))
        return ERR_CANT_OPEN;
    ScreenContext context{services_, *this, window_, window_.toasts()};
    QWidget *screen = registry_.create(path, context);
    if (!screen)
        return ERR_CANT_CREATE;
    show_screen(screen, path);
    return OK;
}

void Navigator::show_screen(QWidget *screen, const QString &path)
{
    QPointer<QWidget> previous = current_;
    current_ = screen;
    current_path_ = path;
    window_.set_screen(screen);
    if (previous && previous != screen) {
        // Hidden with the keys, the old screen would pass them to whichever control of the new
        // one comes next in the chain, and a key meant for a field would press a button.
        QWidget *focus = window_.focusWidget();
        if (focus && (focus == previous || previous->isAncestorOf(focus)))
            screen->setFocus(Qt::OtherFocusReason);
        // Hidden now and freed after the running event, which may be one of its own slots.
        previous->hide();
        previous->setParent(nullptr);
        previous->deleteLater();
    }
    emit screen_changed(path, screen);
}
