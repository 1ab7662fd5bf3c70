#include "main/shell_overlays.h"

#include "main/shell_contract.h"
#include "main/shell_links.h"
#include "settings/settings_store.h"
#include "ui/layer_host.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QWidget>

namespace {

// The help screen's name on the window's layers: the one screen the shell shows only once.
const QString HELP_SCREEN = QStringLiteral("HelpScreen");
// Marks a layer that waits among the shell's children for the window's host.
constexpr const char *HOSTED_ORDER = "__shell_layer_order";

} // namespace

const QString ShellOverlays::CHAT_WINDOW_LAYOUT = QStringLiteral("scenes/chat/chat_window");
const QString ShellOverlays::ONBOARDING_LAYOUT = QStringLiteral("scenes/onboarding/onboarding_overlay");
const QString ShellOverlays::HELP_LAYOUT = QStringLiteral("scenes/help/help_screen");

ShellOverlays::ShellOverlays(QWidget *shell, const ShellContext &context)
    : QObject(shell), shell_(shell), context_(context)
{
}

// --- the chat window -----------------------------------------------------------------------

QWidget *ShellOverlays::ensure_chat_window()
{
    if (chat_window_)
        return chat_window_;
    if (!context_.create_screen)
        return nullptr;
    QWidget *window = context_.create_screen(CHAT_WINDOW_LAYOUT);
    if (!window)
        return nullptr;
    window->setObjectName(QStringLiteral("ChatWindow"));
    window->setParent(shell_);
    window->setGeometry(shell_->rect());
    // Above the shell's own widgets (the shell raises a logout question that may be up).
    window->raise();
    window->hide();
    // Its plain direct children keep clear of the display's unsafe edges.
    for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->metaObject() == &QWidget::staticMetaObject)
            UIKit::watch_safe_area(child);
    }
    ShellContract::connect_if_declared(window, "open_login_requested()", shell_, "_on_open_login_requested()");
    ShellContract::connect_if_declared(window, "closed()", this, "_on_chat_window_closed()");
    chat_window_ = window;
    return window;
}

void ShellOverlays::_on_chat_window_closed()
{
    if (chat_window_)
        chat_window_->hide();
    emit chat_window_closed();
}

// --- tour and help -------------------------------------------------------------------------

void ShellOverlays::show_onboarding_when_due()
{
    if (!context_.session->is_logged_in() || !context_.settings || context_.settings->onboarding_done())
        return;
    show_onboarding();
}

void ShellOverlays::show_onboarding()
{
    if (onboarding_ || !context_.create_screen)
        return;
    QWidget *overlay = context_.create_screen(ONBOARDING_LAYOUT);
    if (!overlay)
        return;
    _host_layer(overlay, LayerHost::ONBOARDING, QString());
    ShellContract::connect_if_declared(overlay, "finished()", this, "_on_onboarding_finished()");
    onboarding_ = overlay;
    emit onboarding_shown();
}

void ShellOverlays::restart_onboarding()
{
    if (context_.settings)
        context_.settings->reset_onboarding();
    if (onboarding_) {
        QWidget *old = onboarding_;
        onboarding_ = nullptr;
        _remove_layer(old);
    }
    show_onboarding();
}

void ShellOverlays::_on_onboarding_finished()
{
    // Only the tour in force counts; a replaced one that still reports is ignored.
    if (onboarding_ && sender() != onboarding_)
        return;
    if (context_.settings)
        context_.settings->set_onboarding_done(true);
    onboarding_ = nullptr;
    emit onboarding_finished();
}

void ShellOverlays::show_help()
{
    if (_has_layer(HELP_SCREEN) || !context_.create_screen)
        return;
    QWidget *help = context_.create_screen(HELP_LAYOUT);
    if (!help)
        return;
    _host_layer(help, LayerHost::HELP, HELP_SCREEN);
}

// --- hosting -------------------------------------------------------------------------------

// A layer the shell asks for goes on the window's layer host at its order, above the screens,
// below the maintenance layers and toasts. A widget that is no layer is wrapped in one.
QWidget *ShellOverlays::_host_layer(QWidget *widget, int order, const QString &name)
{
    LayerHost *host = LayerHost::of(shell_);
    if (!host) {
        // Moved onto the host when the shell reaches its window (move_layers_to_host).
        widget->setProperty(HOSTED_ORDER, order);
        if (!name.isEmpty())
            widget->setObjectName(name);
        widget->setParent(shell_);
        widget->setGeometry(shell_->rect());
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
    connect(shell_, &QObject::destroyed, layer, &Layer::release);
    return widget;
}

// The tour starts with the shell, before the navigator has put the shell on the window.
void ShellOverlays::move_layers_to_host()
{
    if (!LayerHost::of(shell_))
        return;
    for (QWidget *child : shell_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant order = child->property(HOSTED_ORDER);
        if (!order.isValid())
            continue;
        child->setProperty(HOSTED_ORDER, QVariant());
        _host_layer(child, order.toInt(), child->objectName() == HELP_SCREEN ? HELP_SCREEN : QString());
    }
}

void ShellOverlays::fit_to_shell()
{
    for (QWidget *layer : {chat_window_.data(), onboarding_.data()}) {
        if (layer && layer->parentWidget() == shell_)
            layer->setGeometry(shell_->rect());
    }
}

void ShellOverlays::raise_over_shell()
{
    for (QWidget *layer : {chat_window_.data(), onboarding_.data()}) {
        if (layer && layer->parentWidget() == shell_)
            layer->raise();
    }
}

void ShellOverlays::_remove_layer(QWidget *widget)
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

bool ShellOverlays::_has_layer(const QString &name) const
{
    if (shell_->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
        return true;
    if (LayerHost *host = LayerHost::of(shell_)) {
        for (Layer *layer : host->layers()) {
            if (layer->objectName() == name && !layer->released())
                return true;
        }
    }
    return false;
}
