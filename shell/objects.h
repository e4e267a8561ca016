// The five scene and overlay objects of a run, created after the window (their
// constructors build fonts in its rendering context) and freed at shutdown.
#pragma once

// Creates DrawMsg, Figure, PanelNavigate, PanelHelp and Stars in this order,
// copying the settings they show into them.
void CreateObjects();
// Frees them in the same order.
void FreeObjects();
