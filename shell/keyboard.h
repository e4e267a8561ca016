// The keyboard command step, run once at the end of every frame.
#pragma once

// False when the frame loop must end (the window could not be re-created).
bool KeyboardCommands();
