/*
 * Splits the filter text at '|' and reads the fields two at a time, name then patterns, splitting
 * the patterns at ';' and trimming them.
 */
#include "audio/filterlist.h"

#include "utils/text.h"

namespace {

// Empty parts are kept, so an empty description still holds its place in the pairs.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::vector<dialogs::FileFilter> ParseFilterList(const std::string& filter) {
    std::vector<dialogs::FileFilter> filters;
    if (filter.empty()) return filters;
    std::vector<std::string> fields = Split(filter, '|');
    // The bound leaves out an unpaired last field: "A|*.a|B" gives three fields and one entry.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        dialogs::FileFilter entry;
        entry.Name = fields[i];
        for (const std::string& pattern : Split(fields[i + 1], ';')) {
            std::string trimmed = Trim(pattern);
            if (!trimmed.empty()) entry.Patterns.push_back(trimmed);
        }
        filters.push_back(entry);
    }
    return filters;
}
