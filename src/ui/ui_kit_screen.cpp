// UIKit's screen-level services, kept beside the classes that do the work.
#include "ui/busy_overlay.h"
#include "ui/glow_background.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

static_assert(UIKit::MIN_SCREEN_MARGIN == SafeArea::MIN_SCREEN_MARGIN);

QMarginsF UIKit::safe_area_insets()
{
    return SafeArea::safe_area_insets();
}

void UIKit::set_safe_area_override(const QVariant &value)
{
    SafeArea::set_safe_area_override(value);
}

QMargins UIKit::apply_safe_area(QWidget *root, int extra_top)
{
    return SafeArea::apply_safe_area(root, extra_top);
}

void UIKit::watch_safe_area(QWidget *root, int extra_top)
{
    SafeArea::watch_safe_area(root, extra_top);
}

void UIKit::set_busy(QWidget *host, bool on, const QString &text)
{
    BusyOverlay::set_busy(host, on, text);
}

QWidget *UIKit::busy(const QString &text)
{
    return new BusyOverlay(text);
}

QWidget *UIKit::gradient_bg()
{
    return new GlowBackground;
}
