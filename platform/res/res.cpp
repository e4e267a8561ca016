/*
 * Looks ids up by linear scan in the embedded table, after checking a set of hidden ids that the
 * test hook edits.
 */
#include "platform/res/res.h"

#include <set>

#include "platform/res/res_table.h"

namespace res {
namespace {
std::set<int>& Hidden() {
    static std::set<int> hidden;
    return hidden;
}
}  // namespace

bool FindResource(int id, Resource& out) {
    // A hidden id fails exactly as an unknown one does, leaving out untouched.
    if (Hidden().count(id)) return false;
    for (size_t i = 0; i < EmbeddedCount; ++i) {
        if (Embedded[i].Id == id) {
            out.Data = Embedded[i].Begin;
            // End is one past the last byte.
            out.Size = static_cast<size_t>(Embedded[i].End - Embedded[i].Begin);
            return true;
        }
    }
    return false;
}

void HideResource(int id, bool hidden) {
    if (hidden)
        Hidden().insert(id);
    else
        Hidden().erase(id);
}

}  // namespace res
