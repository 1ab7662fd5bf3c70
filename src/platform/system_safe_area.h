#pragma once

#include "platform/system_services.h"

#include <optional>

// The window's safe area as the OS reports it, for NativeSystemServices::safe_area().
namespace SystemSafeArea {
// Android: the window in its own pixels and the part of it clear of system bars and the display
// cutout; null before the window is laid out. Desktop windows have no unsafe edges: null.
std::optional<SystemServices::SafeArea> read();
} // namespace SystemSafeArea
