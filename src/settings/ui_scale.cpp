/*
 * Keeps the one scale factor of the process and emits factor_changed only after the new value is
 * stored, so listeners can read it back.
 */
#include "settings/ui_scale.h"

#include <cmath>

namespace {
double g_factor = UiScale::DEFAULT_FACTOR;
} // namespace

double UiScale::factor()
{
    return g_factor;
}

void UiScale::set_factor(double factor)
{
    if (!std::isfinite(factor) || factor <= 0.0 || factor == g_factor)
        return;
    g_factor = factor;
    emit notifier()->factor_changed(factor);
}

UiScaleNotifier *UiScale::notifier()
{
    static UiScaleNotifier instance;
    return &instance;
}
