/*
 * Builds the global scene and overlay objects and deletes them in the same order, setting each
 * pointer to null after its delete, so a second FreeObjects does nothing and null checks elsewhere
 * stay valid. CreateObjects overwrites the pointers without freeing, so FreeObjects must come
 * between two calls of it.
 */
#include "shell/objects.h"

#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "overlay/titlemsg.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"
#include "shell/apply.h"

TDrawMsg* DrawMsg = nullptr;
TVeltra* Figure = nullptr;
TPanelNavigate* PanelNavigate = nullptr;
TPanelHelp* PanelHelp = nullptr;
TStars* Stars = nullptr;
TTitleMsg* TitleMsg = nullptr;

void CreateObjects() {
    DrawMsg = new TDrawMsg();
    Figure = new TVeltra();

    PanelNavigate = new TPanelNavigate();
    // Lengths in pixels of a 96-dpi screen.
    PanelNavigate->Width = Scaled(320);
    PanelNavigate->Height = Scaled(64);
    PanelNavigate->ShowState = ssShown;

    PanelHelp = new TPanelHelp();
    PanelHelp->Left = Scaled(10);
    PanelHelp->Top = Scaled(10);

    Stars = new TStars();
    TitleMsg = new TTitleMsg();
    // Comes last, when every object the settings may be copied into exists.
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
    delete TitleMsg;
    TitleMsg = nullptr;
}
