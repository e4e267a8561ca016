// Private-profile (INI) file access with the rules of the Windows profile functions:
// section and key names match without regard to case, blanks around names and values
// are dropped, a value in matching quotes loses them, ';' starts a comment line.
// Every call is one complete read, or one complete update, of the file. Updates are
// atomic: the new text goes to a temporary file in the same folder, which then
// replaces the old one, so a failed write never leaves a half-written file. A file
// that is a symbolic link is updated at its target; a file that may not be written
// (0444) is left as it is; one over MaxFileSize is neither read nor written, which is
// said once on standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

struct KeyWrite {
    std::string Section;
    std::string Key;
    std::string Value;
};

// The writes applied in order, each with exactly the rules of WriteString, to the
// file's text in memory, and the file replaced once: it holds either all of them or
// none. A write WriteString would refuse is left out. True when every write is in the
// file; false when one was left out or the file could not be read or written (it is
// then as it was).
bool WriteStrings(const std::string& file, const std::vector<KeyWrite>& writes);

// Removes the temporary files of our own that an update of file killed before its
// end left beside it (".name.XXXXXX"), those last changed a minute ago or more: a younger
// one is another running player's write. Call it once at start-up.
void RemoveStaleTemporaries(const std::string& file);

// The whole of a regular file (a playlist, the saved queue) as the INI is read: nothing
// when it is missing, is no regular file (a FIFO is never waited on), is larger than
// MaxFileSize (said once on standard error) or cannot be read.
std::optional<std::string> ReadFile(const std::string& file);

// Replaces the whole file with the text as the INI updates do: atomically, at the end
// of a chain of links, with the old file's mode (else 0644); false, leaving the file as
// it was, when that fails or the file may not be written.
bool WriteFile(const std::string& file, const std::string& text);

// The integer rule of GetInt applied to one value text.
int ParseInt(const std::string& text, int fallback);

}  // namespace profile
