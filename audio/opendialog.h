// The open-file dialog record, shown with Execute.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/handles.h"

struct TOpenDialog {
    HWND Owner = 0;
    std::string FileName;  // in: name shown first; out: the chosen absolute path
    std::string Filter;    // "description|patterns|description|patterns..."
    std::string Title;
    std::string InitialDir;  // empty = the current folder

    // Shows the dialog modally; true with FileName set when a file was chosen,
    // false with FileName unchanged on cancel.
    bool Execute();
};

extern TOpenDialog OpenDialog;
