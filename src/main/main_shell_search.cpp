// The launcher's search: the field and the results card that MainShellView builds
// (SearchField, SearchResults), the debounce of typing, and the last lists of students and
// chats fetched for it. The matching itself is pure and belongs in a rules file of its own,
// so that its tables can be tested without a shell. Nothing of it is built yet.
#include "main/main_shell.h"
