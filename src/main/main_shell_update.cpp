// The update prompt: the one question per shell start about the current app version, and the
// launcher's update card (UpdateCard, built hidden by MainShellView) that it fills. The
// version comparison is pure and goes with the shell's rules. Nothing of it is built yet.
#include "main/main_shell.h"
