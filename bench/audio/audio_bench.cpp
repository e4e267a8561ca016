// Figures for the audio library, printed as "figure value goal verdict":
//   decoding one minute of a module, of an mp3, an Ogg Vorbis, a FLAC, an Ogg Opus and
//   an AAC (m4a) file through our layer, against a bare libopenmpt / libmpg123 /
//   libsndfile / FFmpeg (libavformat, libavcodec, libswresample to floats) loop over the
//   same file; our layer runs at the file's own rate, so that no rate conversion is
//   counted as decoding;
//   the cost of one BASS_ChannelGetData spectrum call;
//   the CPU share of the output thread (and of the feeder) while a module plays on
//   the default output (run under tests/support/with-pulse when there is no desktop
//   sound server).
#include <dirent.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/procstat.h"
#include "bench/support/table.h"
#include "platform/bass/bass.h"
#include "support/fixtures.h"

namespace {

// Seconds of music rendered from the module and through our layer; the test files last a little
// longer, so the music does not run out first.
constexpr double Minute = 60.0;
constexpr int Rate = 44100;

// Wall time of the fastest of the repeats. Other load on the machine can only lengthen a run, so
// the minimum lies closest to the cost of the work itself. The huge starting value is replaced by
// the first run.
double Seconds(const std::function<void()>& work, int repeats = 3) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// The file is read into memory first, then rendered in blocks of 4096 stereo frames until a minute
// is reached: 60 * 44100 = 2646000 frames, which takes 646 blocks. Reading and opening are part of
// the measured time.
void BareModule(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    openmpt_module* mod = openmpt_module_create_from_memory2(
        data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    // A filter length of 2 is linear interpolation. The Amiga resampler is switched off as well,
    // since it would otherwise be able to replace that filter for Amiga modules.
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    openmpt_module_ctl_set_text(mod, "render.resampler.emulate_amiga", "0");
    std::vector<float> buffer(2 * 4096);
    size_t total = 0;
    while (total < Minute * Rate) {
        size_t got = openmpt_module_read_interleaved_float_stereo(mod, Rate, 4096, buffer.data());
        // Zero frames mean the song has ended. Without this exit total would stop growing and a
        // module shorter than a minute would loop here for ever.
        if (got == 0) break;
        total += got;
    }
    openmpt_module_destroy(mod);
}

void BareMp3(const std::string& path) {
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Clearing the format table and then allowing a single entry forces 44100 Hz stereo floats,
    // whatever the decoder would have picked by itself.
    mpg123_format_none(mh);
    mpg123_format(mh, Rate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    mpg123_open(mh, path.c_str());
    // Goes through the whole file before decoding, the counterpart of the BASS_STREAM_PRESCAN flag
    // that OurLayer passes.
    mpg123_scan(mh);
    std::vector<float> buffer(2 * 4096);
    size_t done = 0;
    int result = MPG123_OK;
    // MPG123_NEW_FORMAT announces the output format and is no error, so the loop has to go on
    // after it. The end of the file or a real error gives another code and ends it.
    while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
        result = mpg123_read(mh, buffer.data(), buffer.size() * sizeof(float), &done);
    }
    mpg123_close(mh);
    mpg123_delete(mh);
}

void BareSndfile(const std::string& path) {
    // libsndfile wants the format field zero when it opens a file for reading, hence the empty
    // braces; sf_open then fills in the channel count that sizes the buffer.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return;
    std::vector<float> buffer(static_cast<size_t>(info.channels) * 4096);
    // sf_readf_float counts frames, not samples, so 4096 frames need 4096 times the channel count
    // of floats.
    while (sf_readf_float(file, buffer.data(), 4096) > 0) {
    }
    sf_close(file);
}

// Every packet of the best audio stream decoded and converted to interleaved floats.
void BareFfmpeg(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    // One decoding thread, so that the wall time is not shortened by work spread over several
    // cores.
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    SwrContext* convert = nullptr;
    // Layout and rate are the same on both sides, so the converter changes nothing but the sample
    // format, into interleaved floats.
    swr_alloc_set_opts2(&convert, &context->ch_layout, AV_SAMPLE_FMT_FLT, context->sample_rate,
                        &context->ch_layout, context->sample_fmt, context->sample_rate, 0, nullptr);
    swr_init(convert);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<float> out(2 * 8192);
    // A packet may give no frame, one or several, so frames are taken until the decoder has none
    // ready. The 8192 is the room in out counted in frames, which for two channels makes its 2 *
    // 8192 floats.
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            auto* target = reinterpret_cast<uint8_t*>(out.data());
            swr_convert(convert, &target, 8192, const_cast<const uint8_t**>(frame->extended_data),
                        frame->nb_samples);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) avcodec_send_packet(context, packet);
        // av_read_frame hands over a new reference each time; it is dropped here for packets of
        // other streams too, or their buffers would pile up.
        av_packet_unref(packet);
        drain();
    }
    // A null packet tells the decoder that the input is over. Frames it still holds back come out
    // in the last drain.
    avcodec_send_packet(context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&convert);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}

// Device 0 is the one without sound, so nothing waits for real time and the render call below
// pulls the frames as fast as they can be decoded. Set-up, opening and release are inside the
// measured time, as they are in the bare loops.
void OurLayer(const std::string& path, bool module, int rate = Rate) {
    BASS_Init(0, static_cast<DWORD>(rate), 0, 0, nullptr);
    DWORD handle = module ? BASS_MusicLoad(0, path.c_str(), 0, 0, 0x28400, 0)
                          : BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    BASS_ChannelPlay(handle, 0);
    // Frames at the chosen rate: 2646000 at 44100 Hz, 2880000 at 48000 Hz.
    BassNoSoundRender(nullptr, static_cast<size_t>(Minute * rate));
    BASS_Free();
}

double FftMicroseconds(const std::string& path) {
    BASS_Init(0, Rate, 0, 0, nullptr);
    DWORD handle = BASS_MusicLoad(0, path.c_str(), 0, 0, 0x28400, 0);
    BASS_ChannelPlay(handle, 0);
    // Moves playback one second on, so that the spectrum is taken from within the music and not
    // from its very start.
    BassNoSoundAdvance(1.0);
    float bins[1024];
    const int calls = 20000;
    // A single call is too short to time well, so 20000 are timed together. If the best batch took
    // 0.2 s, the result is 0.2 / 20000 * 1e6 = 10 microseconds.
    double took = Seconds([&] {
        for (int i = 0; i < calls; ++i) BASS_ChannelGetData(handle, bins, BASS_DATA_FFT2048);
    });
    BASS_Free();
    return took / calls * 1e6;
}

// CPU seconds used so far by the threads of this process whose name starts so.
double ThreadCpuSeconds(const std::string& namePrefix) {
    double total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // Searching backwards from position 0 can match nowhere but at the start, which makes this
        // a prefix test. A prefix also covers several threads with the same beginning, whose times
        // are added up.
        if (name.rfind(namePrefix, 0) != 0) continue;
        // A thread can end between the listing and this read; without a value it adds nothing.
        if (const std::optional<double> seconds = bench::StatCpuSeconds(task.path() / "stat"))
            total += *seconds;
    }
    return total;
}

// Unlike the decoding runs, this one plays in real time on the default device, about 13 seconds in
// all. The CPU counters run from the start of each thread, so the share comes from the difference
// of two readings.
void OutputShare(const std::string& path) {
    if (!BASS_Init(-1, Rate, 0, 0, nullptr)) {
        bench::Row("output thread CPU share (% of a core)", "n/a (no output device)", "< 2", false);
        return;
    }
    DWORD handle = BASS_MusicLoad(0, path.c_str(), 0, 0, 0x28400, 0);
    BASS_ChannelPlay(handle, 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));  // let the output settle
    const double outputBefore = ThreadCpuSeconds("SDLAudio");
    const double feederBefore = ThreadCpuSeconds("veltra-feeder");
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    // The elapsed time is measured because a sleep may last longer than asked. With 0.15 s of CPU
    // time over 10 s the share is 1.5 percent, within the goal.
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double output = ThreadCpuSeconds("SDLAudio") - outputBefore;
    const double feeder = ThreadCpuSeconds("veltra-feeder") - feederBefore;
    const double share = 100 * output / wall.count();
    bench::Row("output thread CPU share (% of a core)", bench::Show(share, 2), "< 2", share < 2);
    bench::Info("feeder thread CPU share, decoding (% of a core)",
                bench::Show(100 * feeder / wall.count(), 2));
    BASS_Free();
}

// One line per format: our layer against the bare library, round by round.
void DecodeRow(const char* format, const std::vector<double>& ours,
               const std::vector<double>& bare) {
    // Entries with the same index come from the same round, so both lists must be filled in step,
    // as main does. The verdict goes by the median: 1.08 passes, 1.12 does not.
    const bench::TSpread ratio = bench::RatioSpread(ours, bare);
    bench::Row(std::string(format) + " minute decode, ours / bare", bench::Show(ratio), "<= 1.10",
               ratio.Median <= 1.10);
    // The lists hold seconds; the two lines below show them in milliseconds for information,
    // without a goal.
    auto ms = [](const std::vector<double>& seconds) {
        std::vector<double> v;
        for (double x : seconds) v.push_back(x * 1e3);
        return bench::Show(bench::Spread(v), 1);
    };
    bench::Info(std::string("  ") + format + " ours (ms)", ms(ours));
    bench::Info(std::string("  ") + format + " bare (ms)", ms(bare));
}

}  // namespace

// Writes the test files, times the formats in turn, and prints the table after the last round. The
// exit code tells whether the files could be written; a missed goal shows only in the verdict
// column.
int main() {
    const std::string dir = std::filesystem::temp_directory_path() / "veltra-audio-bench";
    std::filesystem::create_directories(dir);
    const std::string module = dir + "/minute.xm";
    const std::string mp3 = dir + "/minute.mp3";
    const std::string ogg = dir + "/minute.ogg";
    const std::string flac = dir + "/minute.flac";
    const std::string opus = dir + "/minute.opus";
    const std::string aac = dir + "/minute.m4a";
    // Eight orders of the fixture pattern last 61.44 s.
    if (!fixtures::WriteModule(module, 8) || !fixtures::WriteBeat(mp3, 61.0, 120.0) ||
        !fixtures::WriteBeat(ogg, 61.0, 120.0) || !fixtures::WriteBeat(flac, 61.0, 120.0) ||
        !fixtures::WriteBeat(opus, 61.0, 120.0, 48000) ||
        !fixtures::WriteEncodedTone(aac, 61.0, 440.0, {"-c:a", "aac", "-b:a", "192k"})) {
        std::fprintf(stderr, "audio_bench: could not write the test music in %s\n", dir.c_str());
        return 1;
    }
    // Turn about, so that both sides see the same load from the rest of the machine.
    std::vector<double> bareModule, ourModule, bareMp3, ourMp3, bareOgg, ourOgg;
    std::vector<double> bareFlac, ourFlac, bareOpus, ourOpus, bareAac, ourAac;
    for (int round = 0; round < 9; ++round) {
        // Rounds 0, 2, 4, 6 and 8 time the bare library first, rounds 1, 3, 5 and 7 our layer.
        const bool oursFirst = round % 2 == 1;
        // Adds one value to each list whatever the order, the best of three runs each, so nine
        // rounds make 27 runs a side for a format.
        auto pair = [&](std::vector<double>& ours, std::vector<double>& bare,
                        const std::function<void()>& ourWork,
                        const std::function<void()>& bareWork) {
            if (oursFirst) ours.push_back(Seconds(ourWork));
            bare.push_back(Seconds(bareWork));
            if (!oursFirst) ours.push_back(Seconds(ourWork));
        };
        pair(
            ourModule, bareModule, [&] { OurLayer(module, true); }, [&] { BareModule(module); });
        pair(
            ourMp3, bareMp3, [&] { OurLayer(mp3, false); }, [&] { BareMp3(mp3); });
        pair(
            ourOgg, bareOgg, [&] { OurLayer(ogg, false); }, [&] { BareSndfile(ogg); });
        pair(
            ourFlac, bareFlac, [&] { OurLayer(flac, false); }, [&] { BareSndfile(flac); });
        // The Opus file is written at 48000 Hz. At the default of 44100 our side alone would have
        // to convert the rate.
        pair(
            ourOpus, bareOpus, [&] { OurLayer(opus, false, 48000); }, [&] { BareSndfile(opus); });
        pair(
            ourAac, bareAac, [&] { OurLayer(aac, false); }, [&] { BareFfmpeg(aac); });
    }
    bench::Header("audio library: decoding one minute, our layer against the bare library");
    DecodeRow("module (libopenmpt)", ourModule, bareModule);
    DecodeRow("mp3 (libmpg123)", ourMp3, bareMp3);
    DecodeRow("ogg (libsndfile)", ourOgg, bareOgg);
    DecodeRow("flac (libsndfile)", ourFlac, bareFlac);
    DecodeRow("opus (libsndfile)", ourOpus, bareOpus);
    DecodeRow("aac m4a (FFmpeg)", ourAac, bareAac);
    const double fft = FftMicroseconds(module);
    bench::Row("BASS_ChannelGetData FFT2048 call (us)", bench::Show(fft, 2), "< 50", fft < 50);
    OutputShare(module);
    // Has to come last, since the two measurements above still open the module from this folder.
    std::filesystem::remove_all(dir);
    return 0;
}
