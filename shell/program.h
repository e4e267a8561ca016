// Start-up, the frame loop and shutdown.
#pragma once

#include <cstdint>

// False when start-up failed (it has shown why); true after a normal run.
bool RunProgram();
void MainLoop();
void DrawScene();
// The 2D overlays over the scene, the last part of DrawScene.
void DrawOverlays();

// Destroys the window, inverts Fullscreen and creates the window again. False
// when the new window could not be created (the frame loop then ends).
bool ToggleFullscreen();

// The part of the shutdown that needs no display: used when the display
// connection is lost while the program runs.
void ShutdownWithoutDisplay();

// Called once per frame, drawn or not: counts the frame and updates FPS and the
// caption when more than 1000 ms have passed.
void UpdateFrameRate(uint32_t now);

extern int32_t FrameCount;  // frames since the last frame-rate update
extern uint32_t LastTick;   // tick count at the last frame-rate update
extern float SavedVolume;   // the audio library's volume at start-up
