/*
 * Hands out one hub object, built on the first call.
 */
#include "ui/kit_signals.h"

KitSignals *KitSignals::instance()
{
    static KitSignals signals_hub;
    return &signals_hub;
}
