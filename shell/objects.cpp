#include "shell/objects.h"

#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"
#include "shell/apply.h"

TDrawMsg* DrawMsg = nullptr;
TVeltra* Figure = nullptr;
TPanelNavigate* PanelNavigate = nullptr;
TPanelHelp* PanelHelp = nullptr;
TStars* Stars = nullptr;

void CreateObjects() {
    DrawMsg = new TDrawMsg();
    Figure = new TVeltra();

    PanelNavigate = new TPanelNavigate();
    PanelNavigate->Width = 320;
    PanelNavigate->Height = 64;
    PanelNavigate->ShowState = ssShown;

    PanelHelp = new TPanelHelp();
    PanelHelp->Left = 10;
    PanelHelp->Top = 10;

    Stars = new TStars();
    ApplyShownSettings(Settings);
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
