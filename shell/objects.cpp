#include "shell/objects.h"

#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"

void CreateObjects() {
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

void FreeObjects() {
    delete DrawMsg;
    DrawMsg = nullptr;
    delete Figure;
    Figure = nullptr;
    delete PanelNavigate;
    PanelNavigate = nullptr;
    delete PanelHelp;
    PanelHelp = nullptr;
    delete Stars;
    Stars = nullptr;
}
