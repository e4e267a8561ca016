// The scene and overlay objects of a run, created after the window (their
// constructors build fonts in its rendering context) and freed at shutdown.
#pragma once

class TVeltra;
class TStars;
class TDrawMsg;
class TPanelNavigate;
class TPanelHelp;
class TTitleMsg;

extern TDrawMsg* DrawMsg;
extern TVeltra* Figure;
extern TPanelNavigate* PanelNavigate;
extern TPanelHelp* PanelHelp;
extern TStars* Stars;
extern TTitleMsg* TitleMsg;  // the track's title and the toggles' notes

// Creates DrawMsg, Figure, PanelNavigate, PanelHelp, Stars and TitleMsg in this order,
// copying the settings they show into them.
void CreateObjects();
// Frees them in the same order.
void FreeObjects();
