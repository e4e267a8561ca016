// The program's console: whether standard error is a terminal, where a line can be
// redrawn in place.
#pragma once

bool StandardErrorIsTerminal();
