// The help panel at the top-left corner: the help-text lines under a white
// upper-case heading, key names in green and their descriptions in light blue.
#pragma once

#include <cstddef>
#include <string>

#include "overlay/panel.h"

// The line with every leading and trailing character of code 32 or less removed.
std::string TrimLine(const std::string& line);
// Position, counting from 1, of the first double quote directly followed by a
// space; 0 when there is none. The key name is the text up to and including it.
size_t KeySplit(const std::string& trimmed);
// Upper case by the Windows-1252 letters.
std::string UpperCase(std::string text);

class TPanelHelp : public TCustomPanel {
public:
    TPanelHelp();

    // Width and Height from the help-text lines and the font.
    void UpdateSize();
    void Draw();

    bool Visible = false;
};
