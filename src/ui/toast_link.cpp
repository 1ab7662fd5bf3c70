/*
 * Passes info messages on to Toast, with the held window as context.
 */
#include "ui/toast_link.h"

#include "ui/toast.h"

void WindowToastLink::info(const QString &text)
{
    Toast::info(window_, text);
}
