// The program's five objects made from Settings as start-up makes them, and freed again,
// for benchmarks that drive the real frame.
#pragma once

#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "platform/window/window.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"

namespace bench {

inline void CreateObjects() {
    DrawMsg = new TDrawMsg();
    DrawMsg->ShowFPS = Settings.ShowFPS;
    DrawMsg->ShowTime = Settings.ShowTime;
    Figure = new TVeltra();
    Figure->Mode = Settings.Mode;
    Figure->RandomColor = Settings.RandomColor;
    Figure->SetTrace(Settings.Trace);
    PanelNavigate = new TPanelNavigate();
    PanelNavigate->Width = 320;
    PanelNavigate->Height = 64;
    PanelNavigate->ShowState = ssShown;
    PanelHelp = new TPanelHelp();
    PanelHelp->Left = 10;
    PanelHelp->Top = 10;
    Stars = new TStars();
    Stars->Visible = Settings.ShowStars;
}

inline void FreeObjects() {
    delete DrawMsg;
    delete Figure;
    delete PanelNavigate;
    delete PanelHelp;
    delete Stars;
    DrawMsg = nullptr;
    Figure = nullptr;
    PanelNavigate = nullptr;
    PanelHelp = nullptr;
    Stars = nullptr;
}

// The window's waiting messages, handled as the frame loop does before a frame.
inline void DispatchWaitingMessages() {
    window::MSG message;
    while (window::PeekMessage(message)) window::DispatchMessage(message);
}

}  // namespace bench
