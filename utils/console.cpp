/*
 * Asks the system about standard error afresh on each call.
 */
#include "utils/console.h"

#include <unistd.h>

// A closed descriptor yields 0, so false.
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
