// Start-up, the frame loop and shutdown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/handles.h"

// False when start-up failed (it has shown why); true after a normal run. scale: the
// display scale --scale asked for, 0 when none; queueFile: where the play queue saved at
// the last exit is read from (see StartQueue).
bool RunProgram(int32_t scale, const std::string& queueFile);
void MainLoop();
// One frame, after the waiting messages were handled: the desktop's requests, the
// drawing (or the rest while minimised), the frame rate, the play state and the end of
// a track, the spectrum and the keyboard step. False when the frame loop must end (the
// window could not be re-created; it is already gone).
bool RunFrame();
void DrawScene();
// The stars and the figure over a cleared frame, the first part of DrawScene; a film
// shows this picture alone.
void DrawPicture();
// The 2D overlays over the scene, the last part of DrawScene.
void DrawOverlays();
// What the frame loop reads of the music after the play state: the spectrum of the sound
// being heard, for the next frame, and whether the figure plays to it.
void SampleSpectrum();

// Destroys the window, inverts Fullscreen and creates the window again. False
// when the new window could not be created (the frame loop then ends).
bool ToggleFullscreen();

// The audio library on a device (-1 the default output, 0 no sound), with the volume
// the library had saved and the settings' volume set. False when the device cannot be
// opened; nothing is started then.
bool StartAudio(int device, HWND window, uint32_t flags);
// The audio part of the shutdown, which needs no display (also used when the display
// connection is lost): listening ends, the speakers and the library's volume get back
// what they had, the music and the library are freed. Does nothing before StartAudio.
void StopAudio();

// Called once per frame, drawn or not: counts the frame and updates FPS and the
// caption when more than 1000 ms have passed.
void UpdateFrameRate(uint32_t now);

extern int32_t FrameCount;  // frames since the last frame-rate update
extern uint32_t LastTick;   // tick count at the last frame-rate update
extern float SavedVolume;   // the audio library's volume at start-up
