#pragma once

class Clock;
class SystemServices;

// The platform pieces the kit reads: the composition root hands in the app's own, tests hand in
// fakes. Until then the kit uses a system clock and a platform that reports nothing.
namespace KitPlatform {
void set(SystemServices *system, Clock *clock);
SystemServices &system();
Clock &clock();
} // namespace KitPlatform
