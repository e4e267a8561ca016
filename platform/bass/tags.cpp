#include "platform/bass/tags.h"

#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/bass/sniff.h"
#include "platform/bass/source.h"
#include "platform/ffmpeg/calls.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "utils/cp1252.h"
#include "utils/number.h"
#include "utils/text.h"

namespace bass {

VELTRA_FFMPEG_CALLS(VELTRA_FFMPEG_USE)

namespace {

// A module's title is in its header; a file this large is not read for it.
constexpr size_t MaxModuleTagBytes = 64u * 1024 * 1024;

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Tag text ends at its first zero byte (fields padded with zeros), and loses the blanks
// around it (fields padded with blanks).
std::string Trimmed(std::string_view text) {
    return Trim(text.substr(0, text.find('\0')), " \t\r\n");
}

// ---- Modules ------------------------------------------------------------------------

std::string ModuleMetadata(openmpt_module* module, const char* key) {
    const char* value = openmpt_module_get_metadata(module, key);
    std::string text = value ? value : "";
    openmpt_free_string(value);
    return TagTextAsUtf8(text);  // libopenmpt gives UTF-8 already; this keeps it so
}

bool ReadModuleTags(Source& source, TrackTags& tags) {
    std::vector<uint8_t> data;
    if (!source.ReadAll(data, MaxModuleTagBytes) || data.empty()) return false;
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

// ---- TagLib ---------------------------------------------------------------------

// A cover larger than this is not kept in memory for the desktop.
constexpr size_t MaxCoverBytes = 16u * 1024 * 1024;

// 8-bit tag text (ID3v1 fields, ID3v2 frames marked Latin-1, RIFF INFO chunks) is in
// practice Windows-1252 or UTF-8, seldom true Latin-1: read it as TagTextAsUtf8 does.
TagLib::String Utf8String(const std::string& utf8) {
    return TagLib::String(utf8, TagLib::String::UTF8);
}
std::string EightBitText(const TagLib::ByteVector& data) {
    return TagTextAsUtf8(std::string(data.data(), data.size()));
}
// A TagLib handler of 8-bit tag text (of the handler class Base) that reads it as
// EightBitText does.
template <class Base>
class EightBitTextHandler final : public Base {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        return Utf8String(EightBitText(data));
    }
};
// TagLib's notes on damaged tags are not for the user: the tags are read as far as
// they can be, or not at all.
class NoDebugMessages final : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

void SetUpTagLibOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        static EightBitTextHandler<TagLib::ID3v1::StringHandler> id3v1;
        static EightBitTextHandler<TagLib::ID3v2::Latin1StringHandler> id3v2;
        static EightBitTextHandler<TagLib::RIFF::Info::StringHandler> riffInfo;
        static NoDebugMessages quiet;
        TagLib::ID3v1::Tag::setStringHandler(&id3v1);
        TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
        TagLib::RIFF::Info::Tag::setStringHandler(&riffInfo);
        TagLib::setDebugListener(&quiet);
    });
}

std::string Text(const TagLib::String& text) { return TagTextAsUtf8(text.to8Bit(true)); }

// The picture to show: the front cover when there is one, else the first picture.
struct Picture {
    TagLib::ByteVector Data;
    TagLib::String Mime;
    bool Front = false;
};

void Offer(std::vector<Picture>& pictures, const TagLib::ByteVector& data,
           const TagLib::String& mime, bool front) {
    if (!data.isEmpty()) pictures.push_back({data, mime, front});
}

void TakeCover(const std::vector<Picture>& pictures, TrackTags& tags) {
    const Picture* chosen = nullptr;
    for (const Picture& picture : pictures) {
        if (!chosen || (picture.Front && !chosen->Front)) chosen = &picture;
    }
    if (!chosen || chosen->Data.size() > MaxCoverBytes) return;
    std::string data(chosen->Data.data(), chosen->Data.size());
    // The bytes say what the picture is; a type the tag names but the bytes do not bear
    // out is no picture a desktop can show.
    std::string mime = PictureMime(data);
    if (mime.empty()) return;
    tags.CoverData = std::move(data);
    tags.CoverMime = std::move(mime);
}

void Id3v2Pictures(TagLib::ID3v2::Tag* tag, std::vector<Picture>& pictures) {
    if (!tag) return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!picture) continue;
        Offer(pictures, picture->picture(), picture->mimeType(),
              picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    }
}

void FlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list,
                  std::vector<Picture>& pictures) {
    for (const TagLib::FLAC::Picture* picture : list) {
        Offer(pictures, picture->data(), picture->mimeType(),
              picture->type() == TagLib::FLAC::Picture::FrontCover);
    }
}

void XiphPictures(TagLib::Ogg::XiphComment* comment, std::vector<Picture>& pictures) {
    if (comment) FlacPictures(comment->pictureList(), pictures);
}

void ApePictures(TagLib::APE::Tag* tag, std::vector<Picture>& pictures) {
    if (!tag) return;
    // A binary item: the picture's file name, a zero byte, the picture.
    const TagLib::APE::ItemListMap& items = tag->itemListMap();
    for (const char* key : {"COVER ART (FRONT)", "COVER ART (OTHER)"}) {
        const auto found = items.find(key);
        if (found == items.end()) continue;
        const TagLib::ByteVector value = found->second.binaryData();
        const int zero = value.find('\0');
        if (zero >= 0) Offer(pictures, value.mid(static_cast<unsigned>(zero) + 1), "", true);
    }
}

void Mp4Pictures(TagLib::MP4::Tag* tag, std::vector<Picture>& pictures) {
    if (!tag || !tag->contains("covr")) return;
    for (const TagLib::MP4::CoverArt& cover : tag->item("covr").toCoverArtList()) {
        Offer(pictures, cover.data(), "", true);
    }
}

void AsfPictures(TagLib::ASF::Tag* tag, std::vector<Picture>& pictures) {
    if (!tag || !tag->contains("WM/Picture")) return;
    for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
        const TagLib::ASF::Picture picture = attribute.toPicture();
        if (!picture.isValid()) continue;
        Offer(pictures, picture.picture(), picture.mimeType(),
              picture.type() == TagLib::ASF::Picture::FrontCover);
    }
}

// The TagLib file for a sniffed format, with the pictures its tags hold.
// more: a second tag to take what the first leaves empty.
std::unique_ptr<TagLib::File> OpenTagFile(const std::string& path, AudioFormat format,
                                          std::vector<Picture>& pictures, TagLib::Tag*& more) {
    const char* name = path.c_str();
    constexpr bool NoAudioProperties = false;
    switch (format) {
        case AudioFormat::Mpeg: {
            auto file = std::make_unique<TagLib::MPEG::File>(name, NoAudioProperties);
            Id3v2Pictures(file->ID3v2Tag(), pictures);
            ApePictures(file->APETag(), pictures);
            return file;
        }
        case AudioFormat::Flac: {
            auto file = std::make_unique<TagLib::FLAC::File>(name, NoAudioProperties);
            FlacPictures(file->pictureList(), pictures);
            XiphPictures(file->xiphComment(), pictures);
            Id3v2Pictures(file->ID3v2Tag(), pictures);
            return file;
        }
        case AudioFormat::OggVorbis: {
            auto file = std::make_unique<TagLib::Ogg::Vorbis::File>(name, NoAudioProperties);
            XiphPictures(file->tag(), pictures);
            return file;
        }
        case AudioFormat::OggOpus: {
            auto file = std::make_unique<TagLib::Ogg::Opus::File>(name, NoAudioProperties);
            XiphPictures(file->tag(), pictures);
            return file;
        }
        case AudioFormat::OggFlac: {
            auto file = std::make_unique<TagLib::Ogg::FLAC::File>(name, NoAudioProperties);
            XiphPictures(file->tag(), pictures);
            return file;
        }
        case AudioFormat::Mp4: {
            auto file = std::make_unique<TagLib::MP4::File>(name, NoAudioProperties);
            Mp4Pictures(file->tag(), pictures);
            return file;
        }
        case AudioFormat::Asf: {
            auto file = std::make_unique<TagLib::ASF::File>(name, NoAudioProperties);
            AsfPictures(file->tag(), pictures);
            return file;
        }
        case AudioFormat::Ape: {
            auto file = std::make_unique<TagLib::APE::File>(name, NoAudioProperties);
            ApePictures(file->APETag(), pictures);
            return file;
        }
        case AudioFormat::WavPack: {
            auto file = std::make_unique<TagLib::WavPack::File>(name, NoAudioProperties);
            ApePictures(file->APETag(), pictures);
            return file;
        }
        case AudioFormat::Wave: {
            auto file = std::make_unique<TagLib::RIFF::WAV::File>(name, NoAudioProperties);
            Id3v2Pictures(file->ID3v2Tag(), pictures);
            // Its tag() is the ID3v2 chunk alone; the INFO chunk is asked after it.
            more = file->InfoTag();
            return file;
        }
        case AudioFormat::Aiff: {
            auto file = std::make_unique<TagLib::RIFF::AIFF::File>(name, NoAudioProperties);
            Id3v2Pictures(file->tag(), pictures);
            return file;
        }
        default:
            return nullptr;  // Matroska, raw AAC: no tags TagLib reads
    }
}

bool ReadTagLibTags(const std::string& path, AudioFormat format, TrackTags& tags) {
    SetUpTagLibOnce();
    std::vector<Picture> pictures;
    TagLib::Tag* more = nullptr;
    std::unique_ptr<TagLib::File> file = OpenTagFile(path, format, pictures, more);
    if (!file || !file->isValid()) return false;
    for (const TagLib::Tag* tag : {file->tag(), more}) {
        if (!tag) continue;
        if (tags.Title.empty()) tags.Title = Text(tag->title());
        if (tags.Artist.empty()) tags.Artist = Text(tag->artist());
        if (tags.Album.empty()) tags.Album = Text(tag->album());
        if (tags.TrackNumber == 0) tags.TrackNumber = tag->track();
    }
    // The common name first, then the spellings some writers use in APE tags.
    const TagLib::PropertyMap properties = file->properties();
    for (const char* key : {"ALBUMARTIST", "ALBUM ARTIST", "ALBUM_ARTIST"}) {
        const auto found = properties.find(key);
        if (found == properties.end() || found->second.isEmpty()) continue;
        tags.AlbumArtist = Text(found->second.front());
        break;
    }
    TakeCover(pictures, tags);
    return true;
}

// ---- Matroska ---------------------------------------------------------------------

// TagLib does not read Matroska; libavformat reads its tags and attachments.
std::string MetadataText(AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    return entry ? TagTextAsUtf8(entry->value) : std::string();
}

void ReadMatroskaTags(const std::string& path, TrackTags& tags) {
    std::string unread;
    if (!ffmpeg::Load(unread)) return;
    // A name is a URL to libavformat: "file:" keeps "a:b.mka" from naming a protocol.
    const std::string url = "file:" + path;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, url.c_str(), av_find_input_format("matroska"), nullptr) < 0)
        return;
    const ffmpeg::InputPtr input(opened);
    AVFormatContext* context = input.get();
    AVDictionary* metadata = context->metadata;
    // A file's tags, or those its audio track carries.
    for (unsigned i = 0; i < context->nb_streams && !av_dict_get(metadata, "title", nullptr, 0);
         ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            metadata = context->streams[i]->metadata;
    }
    tags.Title = MetadataText(metadata, "title");
    tags.Artist = MetadataText(metadata, "artist");
    tags.Album = MetadataText(metadata, "album");
    tags.AlbumArtist = MetadataText(metadata, "album_artist");
    // "7" or "7/12" (of twelve); anything else, a negative number too, is no number.
    const std::string track = MetadataText(metadata, "track");
    tags.TrackNumber =
        ReadNumber<uint32_t>(std::string_view(track).substr(0, track.find('/'))).value_or(0);
    std::vector<Picture> pictures;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        const AVPacket& picture = stream->attached_pic;
        Offer(pictures,
              TagLib::ByteVector(reinterpret_cast<const char*>(picture.data),
                                 static_cast<unsigned>(picture.size)),
              "", true);
    }
    TakeCover(pictures, tags);
}

// AIFF keeps its name and author in chunks of its own, which only libsndfile reads.
void ReadAiffNameChunks(const std::string& path, TrackTags& tags) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return;
    const char* title = sf_get_string(file, SF_STR_TITLE);
    const char* artist = sf_get_string(file, SF_STR_ARTIST);
    if (tags.Title.empty()) tags.Title = TagTextAsUtf8(title ? title : "");
    if (tags.Artist.empty()) tags.Artist = TagTextAsUtf8(artist ? artist : "");
    sf_close(file);
}

}  // namespace

TrackTags ReadTrackTags(const std::string& path) {
    TrackTags tags;
    if (!IsRegularFile(path)) return tags;
    int error = 0;
    std::string reason;
    std::unique_ptr<Source> source = Source::OpenFile(path.c_str(), 0, 0, error, reason);
    if (!source) return tags;
    // A module's tags are read from the whole file: what the sniffer reads is kept for it.
    source->KeepHead(SniffHeadBytes());
    const AudioFormat format = SniffAudio(*source).Format;
    if (format == AudioFormat::Module) {
        ReadModuleTags(*source, tags);
        return tags;
    }
    source.reset();  // the other readers open the file by its name
    if (format == AudioFormat::Matroska) {
        ReadMatroskaTags(path, tags);
    } else if (format != AudioFormat::Unknown) {
        ReadTagLibTags(path, format, tags);
        if (format == AudioFormat::Aiff) ReadAiffNameChunks(path, tags);
    }
    return tags;
}

std::string PictureMime(const std::string& data) {
    auto starts = [&](std::string_view magic, size_t at = 0) {
        return data.size() >= at + magic.size() && data.compare(at, magic.size(), magic) == 0;
    };
    if (starts("\xFF\xD8\xFF")) return "image/jpeg";
    if (starts("\x89PNG\r\n\x1A\n")) return "image/png";
    if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
    if (starts("BM") && data.size() > 26) return "image/bmp";
    if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
    return "";
}

std::string TagTextAsUtf8(const std::string& text) {
    const std::string trimmed = Trimmed(text);
    if (IsValidUtf8(trimmed)) return trimmed;
    return Trimmed(Cp1252ToUtf8(trimmed));
}

}  // namespace bass
