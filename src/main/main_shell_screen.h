#pragma once

class ScreenRegistry;

namespace MainShellScreens {

// Adds the main shell under Screens::MAIN, and a placeholder for every section layout that
// has no entry yet. Register the real sections first.
void register_screens(ScreenRegistry &registry);

} // namespace MainShellScreens
