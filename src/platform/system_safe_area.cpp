#include "platform/system_safe_area.h"

#if defined(Q_OS_ANDROID)
#include <QCoreApplication>
#include <QJniObject>

#include <algorithm>

namespace {

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
    void widen(const Insets &o)
    {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
    }
};

Insets insets_of(const QJniObject &from, const char *left, const char *top, const char *right, const char *bottom)
{
    if (!from.isValid())
        return {};
    return {from.callMethod<jint>(left), from.callMethod<jint>(top), from.callMethod<jint>(right),
            from.callMethod<jint>(bottom)};
}

} // namespace

// The decor view's size is the window in its own pixels; the system bars and (from Android 9)
// the display cutout give the unsafe edges inside it.
std::optional<SystemServices::SafeArea> SystemSafeArea::read()
{
    QJniObject activity = QNativeInterface::QAndroidApplication::context();
    if (!activity.isValid())
        return std::nullopt;
    const QJniObject window = activity.callObjectMethod("getWindow", "()Landroid/view/Window;");
    if (!window.isValid())
        return std::nullopt;
    const QJniObject decor = window.callObjectMethod("getDecorView", "()Landroid/view/View;");
    if (!decor.isValid())
        return std::nullopt;
    const int width = decor.callMethod<jint>("getWidth");
    const int height = decor.callMethod<jint>("getHeight");
    const QJniObject root_insets = decor.callObjectMethod("getRootWindowInsets", "()Landroid/view/WindowInsets;");
    if (width <= 0 || height <= 0 || !root_insets.isValid())
        return std::nullopt;
    Insets edges = insets_of(root_insets, "getSystemWindowInsetLeft", "getSystemWindowInsetTop",
                             "getSystemWindowInsetRight", "getSystemWindowInsetBottom");
    const jint sdk = QJniObject::getStaticField<jint>("android/os/Build$VERSION", "SDK_INT");
    if (sdk >= 28) {
        const QJniObject cutout = root_insets.callObjectMethod("getDisplayCutout", "()Landroid/view/DisplayCutout;");
        edges.widen(
            insets_of(cutout, "getSafeInsetLeft", "getSafeInsetTop", "getSafeInsetRight", "getSafeInsetBottom"));
    }
    const QRect safe(edges.left, edges.top, width - edges.left - edges.right, height - edges.top - edges.bottom);
    return SafeArea{QSize(width, height), safe};
}
#else
// Desktop windows have no unsafe edges.
std::optional<SystemServices::SafeArea> SystemSafeArea::read()
{
    return std::nullopt;
}
#endif
