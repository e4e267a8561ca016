// Message boxes on GTK 3, with the Windows message-box types the program uses.
// With no display, caption and text go to standard error and the default answer
// is returned. Every box is also echoed to standard error, so a user who started
// the player from a terminal sees what went wrong.
#pragma once

#include <functional>
#include <string>

namespace dialogs {

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal box with no owner window; returns IDOK, IDYES or IDNO. A detail is
// not shown in the box: it follows the text on standard error, after ": ".
int MessageBox(const std::string& text, const std::string& caption, unsigned type,
               const std::string& detail = std::string());

// Test hook: when set, MessageBox calls it instead of showing anything.
using MessageBoxHook =
    std::function<int(const std::string& text, const std::string& caption, unsigned type)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace dialogs
