// The open-file dialog's filter text ("description|patterns|...") as a list of
// file types for the chooser.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs/filechooser.h"

// Pairs of description and ';'-separated patterns, in their order. A description
// left without patterns at the end is dropped; blanks around a pattern are ignored.
std::vector<dialogs::FileFilter> ParseFilterList(const std::string& filter);
