#pragma once

#include "app/screen_registry.h"

// Every full-screen screen of the app under its layout path.
ScreenRegistry app_screens();
