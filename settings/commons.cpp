#include "settings/commons.h"

TSettings Settings;
TSettings WorkSettings;
std::string IniFileName;

bool Active = true;
bool Fullscreen = false;
int32_t FPS = 0;
bool Keys[256] = {};
HWND WindowHandle = 0;
HDC DeviceContext = 0;
int32_t ScreenWidth = 880;
int32_t ScreenHeight = 600;
float FFTData[1024] = {};

uint32_t Channel = 0;
TPlayState PlayState = psNone;
bool SpeakerMuted = false;
bool SavedSpeakerMute = false;

bool VolumeDragging = false;
uint32_t Textures[5] = {};

TDrawMsg* DrawMsg = nullptr;
TVeltra* Figure = nullptr;
TPanelNavigate* PanelNavigate = nullptr;
TPanelHelp* PanelHelp = nullptr;
TStars* Stars = nullptr;
