#pragma once

#include "platform/system_services.h"

// The platform's own file picker behind SystemServices::pick_file: Qt's file dialog (the native
// one where the platform has it), made on first use and kept, opened over the active window at
// nine tenths of its size, never blocking the event loop.
namespace KitFilePicker {
SystemServices::FilePicker make();
} // namespace KitFilePicker
