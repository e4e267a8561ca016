/*
 * Checks the table of formats and everything that has to agree with it. The first tests look at
 * what is derived from the table in code: the filter of the open dialog, the lookups by extension
 * and the rows themselves. The later ones read the desktop entry, the README and the manual page
 * from the source tree and compare them with the table. Adding a format therefore means changing
 * those documents too, or these tests fail.
 */
#include "utils/formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// A file that can't be opened gives an empty text, which the callers notice when they look for
// something in it.
std::string SourceFile(const std::string& name) {
    std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of a README section: from its heading to the next one.
std::string Section(const std::string& text, const std::string& heading) {
    // The line breaks on both sides make the heading match as a whole line, so a longer heading
    // with the same beginning is not taken for it.
    const size_t start = text.find("\n## " + heading + "\n");
    if (start == std::string::npos) return {};
    // Searching from start + 1 steps over the section's own heading. The last section runs to the
    // end of the text.
    const size_t end = text.find("\n## ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The word stands in one of the documents' lists of extensions ("(mo3, xm, mod)",
// "raw AAC: aac;"), not just somewhere in the text, where "it" and "mod" are words too.
bool NamesWord(const std::string& text, const std::string& word) {
    // In "(mo3, xm, mod)" the word xm has ", " before it and a comma after it and is found, while
    // "play it loud" has a bare space before "it" and is not. The word goes into the expression
    // unescaped, so it must hold no special characters.
    static const std::string before = "(?:\\(|, |: |\\n| or | and | also )";
    static const std::string after = "(?=[,);\\n]| \\(| or )";
    return std::regex_search(text, std::regex(before + word + after));
}
}  // namespace

TEST(Formats, TheOpenDialogKeepsTheOriginalGroupsAndAddsOnesForTheOtherFormatsAndThePlaylists) {
    // These two lists must name the same extensions in the same order, one for the group's label
    // and one for its patterns.
    const std::string others = "flac/opus/oga/m4a/m4b/mp4/aac/wma/ape/wv/mka/webm/aiff/aifc";
    const std::string otherPatterns =
        "*.flac;*.opus;*.oga;*.m4a;*.m4b;*.mp4;*.aac;*.wma;*.ape;*.wv;*.mka;*.webm;*.aiff;*.aifc";
    // The filter is a row of label and pattern pairs, with bars between them. The first pair
    // repeats the patterns of the playable groups, which is why otherPatterns appears twice.
    EXPECT_EQ(
        OpenDialogFilter(),
        "Playable files|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.umx;*.mp3;*.mp2;*.mp1;*.ogg;*.wav;"
        "*.aif;" +
            otherPatterns +
            "|AIFF - aif|*.aif|Modules - mo3/xm/mod/s3m/it/mtm/umx|"
            "*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.umx|Ogg Vorbis - ogg|*.ogg|MPEG - mp3/mp2/mp1|"
            "*.mp3;*.mp2;*.mp1|WAVE - wav|*.wav|Other formats - " +
            others + "|" + otherPatterns +
            "|Playlists - m3u/m3u8/pls|*.m3u;*.m3u8;*.pls|All files|*.*");
}

TEST(Formats, PlaylistsAreKnownInAnyCaseAndAreNoPlayableFiles) {
    for (const char* playlist : {"m3u", "M3U8", "pls"}) {
        EXPECT_TRUE(IsPlaylistExtension(playlist)) << playlist;
        EXPECT_FALSE(IsPlayableExtension(playlist)) << playlist << ": no folder scan finds it";
    }
    // "m3" and "m3u9" show that the whole word has to match, not just its beginning.
    for (const char* other : {"mp3", "m3", "m3u9", ""}) EXPECT_FALSE(IsPlaylistExtension(other));
}

TEST(Formats, EveryRowBelongsToAGroupAndHasAMimeType) {
    std::set<std::string> groups(FormatGroups().begin(), FormatGroups().end());
    std::set<std::string> extensions;
    for (const TFormat& format : Formats()) {
        SCOPED_TRACE(format.Extension);
        EXPECT_TRUE(groups.count(format.Group));
        // The first MIME type is the one a row can't do without.
        EXPECT_NE(format.MimeTypes[0], nullptr);
        // insert reports false in second when the extension is already in the set.
        EXPECT_TRUE(extensions.insert(format.Extension).second) << "listed twice";
    }
}

TEST(Formats, ExtensionsAreKnownInAnyCaseAndNothingElseIs) {
    // Extensions are given without their dot and compared whole, so ".mp3" and "aiff " with its
    // blank are unknown.
    for (const char* known : {"mp3", "MP3", "It", "aif", "mo3", "flac", "M4A", "opus", "aiff"})
        EXPECT_TRUE(IsPlayableExtension(known)) << known;
    for (const char* unknown : {"", "mp", "mp33", "txt", "aiff ", ".mp3", "png", "mp4a"})
        EXPECT_FALSE(IsPlayableExtension(unknown)) << unknown;
}

TEST(Formats, TheDesktopEntryOffersThePlayerForExactlyTheTablesMimeTypes) {
    const std::string entry = SourceFile("packaging/veltra.desktop");
    std::smatch line;
    // The match refers into entry, which therefore has to outlive it. Without a match there would
    // be no line[1] to read below.
    ASSERT_TRUE(std::regex_search(entry, line, std::regex("\\nMimeType=([^\\n]*)\\n")));
    std::set<std::string> offered;
    std::stringstream types(line[1].str());
    // Splits the value at its semicolons. An empty piece, as between two of them, is skipped.
    for (std::string type; std::getline(types, type, ';');)
        if (!type.empty()) offered.insert(type);
    const std::vector<std::string> table = PlayableMimeTypes();
    EXPECT_EQ(offered, std::set<std::string>(table.begin(), table.end()));
    // The sets above hide repeats. Equal sizes show that the table's list names no type twice.
    EXPECT_EQ(offered.size(), table.size());
}

TEST(Formats, TheReadmeAndTheManualPageNameEveryExtension) {
    const std::string readme = Section(SourceFile("README.md"), "Supported formats");
    // The manual page names the formats in its description.
    const std::string page = SourceFile("docs/veltra.1");
    // The description runs from its own heading to the next .SH line, so words in other sections
    // of the page don't count.
    const size_t description = page.find(".SH DESCRIPTION");
    const std::string manual =
        page.substr(description, page.find("\n.SH ", description + 1) - description);
    ASSERT_FALSE(readme.empty());
    // The README names the playlists in another section than the playable formats, so the two
    // tables are looked up in different texts.
    const std::string opening = Section(SourceFile("README.md"), "Opening music");
    for (const TFormat& format : PlaylistFormats()) {
        EXPECT_TRUE(NamesWord(opening, format.Extension)) << format.Extension << " in README.md";
        EXPECT_TRUE(NamesWord(manual, format.Extension)) << format.Extension << " in veltra.1";
    }
    for (const TFormat& format : Formats()) {
        EXPECT_TRUE(NamesWord(readme, format.Extension)) << format.Extension << " in README.md";
        EXPECT_TRUE(NamesWord(manual, format.Extension)) << format.Extension << " in veltra.1";
    }
}
