// Private-profile (INI) file access with the rules of the Windows profile functions:
// section and key names match without regard to case, blanks around names and values
// are dropped, a value in matching quotes loses them, ';' starts a comment line.
// Every call is one complete read, or one complete update, of the file. Updates are
// atomic: the new text goes to a temporary file in the same folder, which then
// replaces the old one, so a failed write never leaves a half-written file.
#pragma once

#include <optional>
#include <string>

namespace profile {

// Files larger than this are treated as unreadable (and are never rewritten).
constexpr size_t MaxFileSize = 16 * 1024 * 1024;

// The value of Key in Section, or nothing when the file, the section or the key
// is missing. At most MaxChars characters are returned.
std::optional<std::string> ReadValue(const std::string& file, const std::string& section,
                                     const std::string& key, size_t maxChars = 4095);

// GetPrivateProfileString: the value, or fallback when the key is missing.
std::string GetString(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& fallback);

// GetPrivateProfileInt: fallback for a missing or empty value, 0 for a value that
// does not start with a number, else the number the value starts with.
int GetInt(const std::string& file, const std::string& section, const std::string& key,
           int fallback);

// WritePrivateProfileString: creates the file, section and key as needed and keeps
// every other line. Returns false, writing nothing, when the file cannot be read
// back or written, or when a name or the value holds a line break (it could not be
// stored on one line without changing other keys).
bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value);

// The whole of a regular file of at most maxSize bytes; nothing when it is missing, is
// no regular file (a FIFO is never waited on), is larger or cannot be read.
std::optional<std::string> ReadFile(const std::string& file, size_t maxSize = MaxFileSize);

// Replaces the file with the text atomically, as every update here does: the text goes
// to a temporary file in the same folder (with the old file's mode, else 0644), synced,
// then renamed over the file. False, leaving the file as it was, when that fails.
bool WriteFile(const std::string& file, const std::string& text);

// The integer rule of GetInt applied to one value text.
int ParseInt(const std::string& text, int fallback);

}  // namespace profile
