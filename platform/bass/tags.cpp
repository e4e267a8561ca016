#include "platform/bass/tags.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "platform/bass/decoder_openmpt.h"
#include "platform/bass/decoder_sndfile.h"
#include "platform/bass/source.h"
#include "utils/cp1252.h"

namespace bass {
namespace {

// A module's title is in its header; a file this large is not read for it.
constexpr size_t MaxModuleTagBytes = 64u * 1024 * 1024;

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Trimmed(std::string text) {
    size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    return text.substr(start);
}

// ---- Text ---------------------------------------------------------------------------

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) continue;
        int more = 0;
        uint32_t code = 0, lowest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1, code = lead & 0x1F, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, code = lead & 0x0F, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, code = lead & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            code = code << 6 | (*p & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Windows-1252 text as UTF-8; the five bytes that code page leaves undefined stand for
// the Latin-1 characters of the same number.
std::string Windows1252ToUtf8(const std::string& text) {
    std::string out;
    for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

// ---- WAVE, AIFF, Ogg ------------------------------------------------------------

bool ReadSndfileTags(const std::string& path, TrackTags& tags) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    const bool ours = IsStreamFormat(info.format);
    if (ours) {
        const char* title = sf_get_string(file, SF_STR_TITLE);
        const char* artist = sf_get_string(file, SF_STR_ARTIST);
        tags.Title = TagTextAsUtf8(title ? title : "");
        tags.Artist = TagTextAsUtf8(artist ? artist : "");
    }
    sf_close(file);
    return ours;
}

// ---- Modules ------------------------------------------------------------------------

std::string ModuleMetadata(openmpt_module* module, const char* key) {
    const char* value = openmpt_module_get_metadata(module, key);
    std::string text = value ? value : "";
    openmpt_free_string(value);
    return TagTextAsUtf8(text);  // libopenmpt gives UTF-8 already; this keeps it so
}

bool ReadModuleTags(const std::string& path, TrackTags& tags) {
    int error = 0;
    std::string reason;
    std::unique_ptr<Source> source = Source::OpenFile(path.c_str(), 0, 0, error, reason);
    if (!source || !LooksLikeModule(*source)) return false;
    std::vector<uint8_t> data;
    if (!source->ReadAll(data, MaxModuleTagBytes) || data.empty()) return false;
    // The samples and patterns are not needed for the header's texts.
    const openmpt_module_initial_ctl ctls[] = {
        {"load.skip_samples", "1"}, {"load.skip_patterns", "1"}, {nullptr, nullptr}};
    openmpt_module* module = openmpt_module_create_from_memory2(
        data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, ctls);
    if (!module) return false;
    tags.Title = ModuleMetadata(module, "title");
    tags.Artist = ModuleMetadata(module, "artist");
    openmpt_module_destroy(module);
    return true;
}

// ---- MPEG ---------------------------------------------------------------------------

std::string Id3v2Text(const mpg123_string* text) {
    if (!text || !text->p || text->fill == 0) return {};
    // libmpg123 has converted the frame's encoding (Latin-1, UTF-16, UTF-8) to UTF-8.
    return TagTextAsUtf8(std::string(text->p, text->fill));
}

std::string Id3v1Text(const char* field, size_t size) {
    return TagTextAsUtf8(std::string(field, size));
}

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

bool ReadMpegTags(const std::string& path, TrackTags& tags) {
    mpg123_init();  // a no-op on current versions, needed once on older ones
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &error));
    if (!handle) return false;
    mpg123_handle* mh = handle.get();
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    // Finding the first frame reads an ID3v2 tag in front of it; opening a file that
    // can be seeked has looked for an ID3v1 tag at its end.
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) return false;
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    if ((mpg123_meta_check(mh) & MPG123_ID3) && mpg123_id3(mh, &v1, &v2) == MPG123_OK) {
        if (v2) {
            tags.Title = Id3v2Text(v2->title);
            tags.Artist = Id3v2Text(v2->artist);
        }
        if (v1 && tags.Title.empty()) tags.Title = Id3v1Text(v1->title, sizeof v1->title);
        if (v1 && tags.Artist.empty()) tags.Artist = Id3v1Text(v1->artist, sizeof v1->artist);
    }
    return true;
}

}  // namespace

TrackTags ReadTrackTags(const std::string& path) {
    TrackTags tags;
    if (!IsRegularFile(path)) return tags;
    if (ReadSndfileTags(path, tags)) return tags;
    if (ReadModuleTags(path, tags)) return tags;
    ReadMpegTags(path, tags);
    return tags;
}

std::string TagTextAsUtf8(const std::string& text) {
    const std::string trimmed = Trimmed(text);
    if (IsValidUtf8(trimmed)) return trimmed;
    return Trimmed(Windows1252ToUtf8(trimmed));
}

}  // namespace bass
