// The open-file chooser on GTK 3: the user picks one existing file, modally.
// It leaves no trace: no recent-files entry and no saved chooser settings.
#pragma once

#include <string>
#include <vector>

namespace dialogs {

// One entry of the file-type list: its caption and its patterns ("*.mp3").
struct FileFilter {
    std::string Name;
    std::vector<std::string> Patterns;
};

struct OpenFileRequest {
    std::string Title;
    std::vector<FileFilter> Filters;  // listed in this order; the first one is selected
    std::string Folder;               // where the chooser starts; empty = the current folder
    std::string FileName;             // preselected (and its folder shown) when it exists
};

// Shows the chooser and waits for the user. True with the absolute path of an
// existing file in `chosen`; false (chosen untouched) on cancel or with no display.
bool ChooseFileToOpen(const OpenFileRequest& request, std::string& chosen);

// A pattern that matches names whatever their letters' case: "*.mp3" gives
// "*.[mM][pP]3". GTK 3 matches patterns case-sensitively.
std::string CaseInsensitivePattern(const std::string& pattern);

// The GTK pattern for one pattern of an open-file filter: as on Windows, "*.*" (like
// "*") matches every name, also one without a dot; letters match either case.
std::string ChooserPattern(const std::string& pattern);

}  // namespace dialogs
