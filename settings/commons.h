// The settings record and the globals that the subsystems share. Each global is
// written by one subsystem and read by others; everything runs on one thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/handles.h"

// ---- Settings ------------------------------------------------------------------

struct TSettings {
    std::string FileName;       // music file; empty = none
    bool AutoPlay = true;       // start playing as soon as a file is loaded
    bool EnableSound = true;    // music enabled
    int32_t VolumeMusic = 100;  // output volume in percent
    bool ShowStars = true;
    bool ShowTime = true;
    bool ShowFPS = true;
    bool AutoHide = true;  // the navigation panel slides away when unused
    bool Mode = true;      // false = points, true = triangles
    bool RandomColor = true;
    int32_t Trace = 10;  // trace length 0..20

    // The figure follows the desktop's sound while no music of ours plays.
    bool Listen = false;
};

extern TSettings Settings;       // the live settings
extern TSettings WorkSettings;   // the settings dialog's working copy
extern std::string IniFileName;  // full path of the INI file

// ---- Window and frame loop -------------------------------------------------------

extern bool Active;  // the window is not minimised
extern bool Fullscreen;
extern int32_t FPS;     // last computed frame rate
extern bool Keys[256];  // key states by virtual-key code
extern HWND WindowHandle;
extern HDC DeviceContext;
extern int32_t ScreenWidth;   // client size as last given to ResizeScene
extern int32_t ScreenHeight;  // never 0
extern float FFTData[1024];   // spectrum of the sound being heard, once per frame

// ---- Audio -------------------------------------------------------------------------

enum TPlayState : uint8_t { psNone = 0, psStopped = 1, psPlaying = 2, psStalled = 3, psPaused = 4 };

extern uint32_t Channel;       // the loaded music; 0 when none
extern TPlayState PlayState;   // refreshed once per frame
extern bool SpeakerMuted;      // the mute state as the program believes it to be
extern bool SavedSpeakerMute;  // the state read at start-up, put back at exit

// ---- Overlay and textures -----------------------------------------------------------

extern bool VolumeDragging;   // the left button went down on the volume bar
extern uint32_t Textures[5];  // star, panel atlas, buttons, speaker icons, volume fill

// ---- The scene and overlay objects, created and freed by RunProgram ---------------

class TVeltra;
class TStars;
class TDrawMsg;
class TPanelNavigate;
class TPanelHelp;

extern TDrawMsg* DrawMsg;
extern TVeltra* Figure;
extern TPanelNavigate* PanelNavigate;
extern TPanelHelp* PanelHelp;
extern TStars* Stars;
