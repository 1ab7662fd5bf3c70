// The layers the shell hosts above its own widgets: the chat window (built on first use, then
// kept), the onboarding tour and the help screen.
#include "main/main_shell.h"

#include "main/main_shell_view.h"
#include "main/shell_contract.h"
#include "settings/settings_store.h"
#include "ui/kit_dialog.h"
#include "ui/layer_host.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QScrollArea>

namespace {
// The help screen's name on the window's layers: the one screen the shell shows only once.
const QString HELP_SCREEN = QStringLiteral("HelpScreen");
} // namespace

// --- the chat window -----------------------------------------------------------------------

QWidget *MainShell::_ensure_chat_window()
{
    if (chat_window_)
        return chat_window_;
    if (!context_.create_screen)
        return nullptr;
    QWidget *window = context_.create_screen(CHAT_WINDOW_LAYOUT);
    if (!window)
        return nullptr;
    window->setObjectName(QStringLiteral("ChatWindow"));
    window->setParent(this);
    window->setGeometry(rect());
    // Above the shell's own widgets, below a logout question that may be up.
    window->raise();
    if (logout_dialog_)
        logout_dialog_->raise();
    window->hide();
    // Its plain direct children keep clear of the display's unsafe edges.
    for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->metaObject() == &QWidget::staticMetaObject)
            UIKit::watch_safe_area(child);
    }
    ShellContract::connect_if_declared(window, "open_login_requested()", this, "_on_open_login_requested()");
    ShellContract::connect_if_declared(window, "closed()", this, "_on_chat_window_closed()");
    chat_window_ = window;
    return window;
}

void MainShell::_on_chat_window_closed()
{
    if (chat_window_)
        chat_window_->hide();
    _schedule_unread_refresh();
}

// --- tour and help -------------------------------------------------------------------------

void MainShell::_show_onboarding_when_due()
{
    if (!context_.session->is_logged_in() || !context_.settings || context_.settings->onboarding_done())
        return;
    _show_onboarding();
}

// A layer the shell asks for goes on the window's layer host at its order, above the screens,
// below the maintenance layers and toasts. A widget that is no layer is wrapped in one. A
// shell on no window with a host (alone in a test) keeps it as its own child over its widgets.
QWidget *MainShell::_host_layer(QWidget *widget, int order, const QString &name)
{
    LayerHost *host = LayerHost::of(this);
    if (!host) {
        // Moved onto the host when the shell reaches its window (_move_layers_to_host).
        widget->setProperty(HOSTED_ORDER, order);
        if (!name.isEmpty())
            widget->setObjectName(name);
        widget->setParent(this);
        widget->setGeometry(rect());
        widget->show();
        widget->raise();
        return widget;
    }
    auto *layer = qobject_cast<Layer *>(widget);
    if (!layer) {
        layer = new Layer(order);
        layer->set_input(Layer::Input::Block);
        widget->setParent(layer);
        new ParentFill(widget);
        connect(widget, &QObject::destroyed, layer, &Layer::release);
    }
    if (!name.isEmpty()) {
        layer->setObjectName(name);
        widget->setObjectName(name);
    }
    host->add_layer(layer);
    layer->show();
    widget->show();
    // The layers live on the window; they go with the shell that asked for them.
    connect(this, &QObject::destroyed, layer, &Layer::release);
    return widget;
}

// The tour starts with the shell, before the navigator has put the shell on the window: what
// waits among the shell's children goes onto the window's layers once there is a host.
void MainShell::_move_layers_to_host()
{
    if (!LayerHost::of(this))
        return;
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant order = child->property(HOSTED_ORDER);
        if (!order.isValid())
            continue;
        child->setProperty(HOSTED_ORDER, QVariant());
        _host_layer(child, order.toInt(), child->objectName() == HELP_SCREEN ? HELP_SCREEN : QString());
    }
}

void MainShell::_remove_layer(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    if (auto *layer = qobject_cast<Layer *>(widget)) {
        layer->release();
        return;
    }
    widget->deleteLater();
}

bool MainShell::_has_layer(const QString &name) const
{
    if (findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
        return true;
    if (LayerHost *host = LayerHost::of(this)) {
        for (Layer *layer : host->layers()) {
            if (layer->objectName() == name && !layer->released())
                return true;
        }
    }
    return false;
}

void MainShell::_show_onboarding()
{
    if (onboarding_ || !context_.create_screen)
        return;
    QWidget *overlay = context_.create_screen(ONBOARDING_LAYOUT);
    if (!overlay)
        return;
    _host_layer(overlay, LayerHost::ONBOARDING, QString());
    ShellContract::connect_if_declared(overlay, "finished()", this, "_on_onboarding_finished()");
    onboarding_ = overlay;
    if (!section_open_)
        view_->launcher->hide();
    _sync_banner();
}

void MainShell::_on_onboarding_finished()
{
    // Only the tour in force counts; a replaced one that still reports is ignored.
    if (onboarding_ && sender() != onboarding_)
        return;
    if (context_.settings)
        context_.settings->set_onboarding_done(true);
    onboarding_ = nullptr;
    if (!section_open_)
        _show_launcher(true);
    _sync_banner();
}

void MainShell::_show_help()
{
    if (_has_layer(HELP_SCREEN) || !context_.create_screen)
        return;
    QWidget *help = context_.create_screen(HELP_LAYOUT);
    if (!help)
        return;
    _host_layer(help, LayerHost::HELP, HELP_SCREEN);
}
