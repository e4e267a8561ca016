// The open-file dialog's filter text turned into the chooser's list of file types.
#include "audio/filterlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The filter list the player sets up at start.
const std::string PlayerFilter =
    "Playable files|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.umx;*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.aif|"
    "AIFF - aif|*.aif|Modules - mo3/xm/mod/s3m/it/mtm/umx|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.umx|"
    "Ogg Vorbis - ogg|*.ogg|MPEG - mp3/mp2/mp1|*.mp3;*.mp2;*.mp1|WAVE - wav|*.wav|All files|*.*";

using Patterns = std::vector<std::string>;

// Keeps the descriptions in list order, so that one vector comparison checks their number, order
// and text together.
std::vector<std::string> Names(const std::vector<dialogs::FileFilter>& filters) {
    std::vector<std::string> names;
    for (const auto& filter : filters) names.push_back(filter.Name);
    return names;
}

}  // namespace

TEST(FilterList, PlayerFiltersKeepTheirOrderWithPlayableFilesFirst) {
    auto filters = ParseFilterList(PlayerFilter);
    EXPECT_EQ(Names(filters),
              (std::vector<std::string>{"Playable files", "AIFF - aif",
                                        "Modules - mo3/xm/mod/s3m/it/mtm/umx", "Ogg Vorbis - ogg",
                                        "MPEG - mp3/mp2/mp1", "WAVE - wav", "All files"}));
    // ASSERT and not EXPECT, because filters[4] and filters[6] below would read past the end of a
    // shorter list.
    ASSERT_EQ(filters.size(), 7u);
    EXPECT_EQ(filters[0].Patterns,
              (Patterns{"*.mo3", "*.xm", "*.mod", "*.s3m", "*.it", "*.mtm", "*.umx", "*.mp3",
                        "*.mp2", "*.mp1", "*.ogg", "*.wav", "*.aif"}));
    EXPECT_EQ(filters[4].Patterns, (Patterns{"*.mp3", "*.mp2", "*.mp1"}));
    EXPECT_EQ(filters[6].Patterns, (Patterns{"*.*"}));
}

TEST(FilterList, OddTextsGiveWhatCanBeMadeOfThem) {
    struct Case {
        const char* filter;
        std::vector<std::string> names;
        Patterns firstPatterns;
    };
    // An entry needs a separator after its description, so "Dangling" gives nothing while the A
    // before it stays. Blanks around a pattern are trimmed and empty pieces between semicolons are
    // dropped: "*.a;;*.b;" gives two patterns. With the separator there, either half may be empty:
    // "B|" still gives an entry named B, and "|*.x" one with an empty name.
    const Case cases[] = {
        {"", {}, {}},
        {"Lonely description", {}, {}},
        {"A|*.a|Dangling", {"A"}, {"*.a"}},
        {"A| *.a ; *.b |B|*.c", {"A", "B"}, {"*.a", "*.b"}},
        {"A|*.a;;*.b;|B|", {"A", "B"}, {"*.a", "*.b"}},
        {"|*.x", {""}, {"*.x"}},
    };
    for (const Case& c : cases) {
        auto filters = ParseFilterList(c.filter);
        EXPECT_EQ(Names(filters), c.names) << '"' << c.filter << '"';
        // Rows that expect no entries are settled by the comparison of names; with an empty list
        // there is no filters[0] to read.
        if (!filters.empty()) {
            EXPECT_EQ(filters[0].Patterns, c.firstPatterns) << c.filter;
        }
    }
}
