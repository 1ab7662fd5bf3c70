// Maintenance coordination: the timer that watches the nightly window, the overlay, banner and
// lesson-plan layers the shell hosts while it is open, and the time hook tests use. Until it
// is built the shell only asks for a check (maintenance_check_wanted) at start, on sign-in,
// on resume and when a section reports that the switch changed.
#include "main/main_shell.h"
