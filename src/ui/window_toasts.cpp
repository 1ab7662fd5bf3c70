/*
 * Shows an app message as a kit toast on the window: the kind picks the kit's constant, with
 * KIND_INFO as the fallback, and an error also sets the error flag.
 */
#include "ui/window_toasts.h"

#include "ui/toast.h"

namespace {

const QString &kit_kind(ToastKind kind)
{
    switch (kind) {
    case ToastKind::Success:
        return Toast::KIND_SUCCESS;
    case ToastKind::Error:
        return Toast::KIND_ERROR;
    case ToastKind::Warning:
        return Toast::KIND_WARNING;
    case ToastKind::Info:
        break;
    }
    return Toast::KIND_INFO;
}

} // namespace

void WindowToasts::show(ToastKind kind, const QString &text)
{
    Toast::show_message(window_, text, kind == ToastKind::Error, kit_kind(kind));
}
