// The settings record and its live instances: what every user choice is now, and the
// dialog's working copy. Everything runs on one thread.
#pragma once

#include <cstdint>
#include <string>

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
    // A track's title shows at the top left when it starts.
    bool ShowTitle = true;
    // The display scale the window is drawn at (screen pixels to a pixel of the picture);
    // 0: the one the desktop asks for.
    int32_t Scale = 0;
};

extern TSettings Settings;       // the live settings
extern TSettings WorkSettings;   // the settings dialog's working copy
extern std::string IniFileName;  // full path of the INI file
