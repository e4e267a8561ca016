// Figures of the sound itself, printed as "figure value goal verdict":
//   how close the output is to a very-high-quality conversion of the same file (sox
//   "rate -v" for a 48 kHz and a 22.05 kHz stream, openmpt123 at the same settings for a
//   module), per 0.2 s window, captured at the mix on the "no sound" device;
//   the CPU share of this process and of the sound server while a 48 kHz stream and a
//   module play on the default output, against mpg123 and openmpt123 playing the same
//   files into the same server; and the server's share while our channel is paused.
// Run under tests/support/with-pulse (make bench does) for the output figures.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/procstat.h"
#include "bench/support/spawn.h"
#include "bench/support/table.h"
#include "platform/bass/bass.h"
#include "support/command_output.h"
#include "support/fixtures.h"
#include "support/rate_sink.h"

namespace {

constexpr int OutputRate = 44100;
constexpr double WindowSeconds = 0.2;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::vector<float> ReadFloats(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

std::vector<float> ReadRawFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + samples.size() * sizeof(float),
              reinterpret_cast<char*>(samples.data()));
    return samples;
}

// What our library delivers at the mix for the file, stereo at OutputRate.
std::vector<float> OurMix(const std::string& path, bool module, size_t frames) {
    std::vector<float> out(2 * frames);
    BASS_Init(0, OutputRate, 0, 0, nullptr);
    DWORD handle = module ? BASS_MusicLoad(0, path.c_str(), 0, 0, 0x28400, 0)
                          : BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    BASS_ChannelPlay(handle, 0);
    out.resize(2 * BassNoSoundRender(out.data(), frames));
    BASS_Free();
    return out;
}

// Signal-to-noise ratio of out against reference in every window with sound in it:
// the worst window, the worst 5 % and the median, in dB.
bench::TSpread WindowSnr(const std::vector<float>& out, const std::vector<float>& reference,
                         double& worstTwentieth, int rate = OutputRate) {
    const size_t window = static_cast<size_t>(WindowSeconds * rate) * 2;
    std::vector<double> snrs;
    // The first and last windows hold the edges of the file, which no two converters
    // treat alike.
    for (size_t start = window; start + 2 * window <= std::min(out.size(), reference.size());
         start += window) {
        double signal = 0, noise = 0;
        for (size_t i = start; i < start + window; ++i) {
            signal += static_cast<double>(reference[i]) * reference[i];
            const double error = static_cast<double>(out[i]) - reference[i];
            noise += error * error;
        }
        if (signal < 1e-6 * window) continue;  // below -60 dBFS: nothing to compare
        snrs.push_back(noise > 0 ? 10 * std::log10(signal / noise) : 200.0);
    }
    std::sort(snrs.begin(), snrs.end());
    worstTwentieth = snrs.empty() ? 0 : snrs[snrs.size() / 20];
    return bench::Spread(snrs);
}

void SnrRow(const std::string& what, const std::vector<float>& out,
            const std::vector<float>& reference) {
    double twentieth = 0;
    const bench::TSpread snr = WindowSnr(out, reference, twentieth);
    bench::Row(what + ": worst 0.2 s window SNR at the mix (dB)", bench::Show(snr.Low, 1), ">= 60",
               snr.Low >= 60);
    bench::Info("  " + what + ": median, worst 5 % (dB)",
                bench::Show(snr.Median, 1) + ", " + bench::Show(twentieth, 1));
}

// A stream at rate: a sweep in the left channel and pink noise in the right, both kept
// below 85 % of the half rate (where converters may differ by design) at -6 dBFS.
bool WriteStream(const std::string& path, int rate) {
    const int top = static_cast<int>(0.85 * rate / 2);
    return Shell("sox -n -r " + std::to_string(rate) + " -c 2 -b 16 " + path +
                 " synth 12 sine 50-" + std::to_string(top) + " pinknoise sinc -" +
                 std::to_string(top) + " gain -n -6 2>/dev/null");
}

void MixQuality(const std::string& dir) {
    bench::Header("audio library: the output against a very-high-quality conversion");
    for (int rate : {48000, 22050}) {
        const std::string name = rate == 48000 ? "48 kHz stream" : "22.05 kHz stream";
        const std::string file = dir + "/stream" + std::to_string(rate) + ".wav";
        const std::string reference = dir + "/reference" + std::to_string(rate) + ".wav";
        if (!WriteStream(file, rate) ||
            !Shell("sox " + file + " -e floating-point -b 32 " + reference + " rate -v " +
                   std::to_string(OutputRate) + " 2>/dev/null")) {
            bench::Row(name + ": SNR at the mix", "n/a (sox failed)", ">= 60", false);
            continue;
        }
        const std::vector<float> ref = ReadFloats(reference);
        SnrRow(name, OurMix(file, false, ref.size() / 2), ref);
    }
    // The module: libopenmpt renders it at the output rate in both, with the same
    // interpolation (2 taps, linear) and volume ramping.
    const std::string module = dir + "/beat.xm";
    const std::string raw = dir + "/beat.raw";
    if (!fixtures::WriteModule(module, 4) ||
        !Shell("openmpt123 --batch --quiet --samplerate " + std::to_string(OutputRate) +
               " --filter 2 --ramping -1 --float --dither 0 --stdout " + module + " > " + raw +
               " 2>/dev/null")) {
        bench::Row("module: SNR at the mix", "n/a (openmpt123 failed)", ">= 60", false);
        return;
    }
    const std::vector<float> ref = ReadRawFloats(raw);
    SnrRow("module", OurMix(module, true, ref.size() / 2), ref);
}

// Records seconds of the sink's monitor at rate while file plays on the default output.
std::vector<float> RecordPlaying(const std::string& file, const std::string& sink, int rate,
                                 double seconds) {
    FILE* recorder =
        popen(("parec -d " + sink + ".monitor --format=float32le --rate=" + std::to_string(rate) +
               " --channels=2 --raw 2>/dev/null")
                  .c_str(),
              "r");
    if (!recorder) return {};
    std::vector<float> recording(static_cast<size_t>(seconds * rate) * 2);
    // Flowing first, so that the sound's start is in the recording.
    std::vector<float> lead(static_cast<size_t>(rate / 2) * 2);
    if (fread(lead.data(), sizeof(float), lead.size(), recorder) != lead.size()) recording.clear();
    DWORD handle = BASS_StreamCreateFile(0, file.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    BASS_ChannelPlay(handle, 0);
    recording.resize(fread(recording.data(), sizeof(float), recording.size(), recorder));
    BASS_StreamFree(handle);
    pclose(recorder);
    return recording;
}

// The recording moved so that it lines up with reference: by the first loud sample of
// the right channel (pink noise, which starts at once), then by the best correlation
// close to it.
std::vector<float> Aligned(const std::vector<float>& recording,
                           const std::vector<float>& reference) {
    auto onset = [](const std::vector<float>& v) {
        for (size_t i = 1; i < v.size(); i += 2) {
            if (std::abs(v[i]) > 0.05f) return static_cast<long>(i / 2);
        }
        return -1L;
    };
    const long a = onset(recording), b = onset(reference);
    if (a < 0 || b < 0) return {};
    long best = a - b;
    double bestScore = -1e30;
    for (long lag = a - b - 256; lag <= a - b + 256; ++lag) {
        double score = 0;
        for (long i = b; i < b + 8192 && 2 * (i + lag) + 1 < static_cast<long>(recording.size()) &&
                         2 * i + 1 < static_cast<long>(reference.size());
             ++i) {
            if (i + lag < 0) continue;
            score += recording[2 * (i + lag)] * reference[2 * i] +
                     recording[2 * (i + lag) + 1] * reference[2 * i + 1];
        }
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    if (best < 0) return {};
    return std::vector<float>(recording.begin() + 2 * best, recording.end());
}

void EndToEnd(const std::string& dir) {
    // The goal: within 3 dB of the 16-bit path's own limit (the reference rounded to
    // 16 bits); a file at the sink's rate comes through unchanged.
    bench::Header("audio library: end to end through the null sink, against sox rate -v");
    if (CommandOutput("pactl get-default-sink").empty()) {
        bench::Row("end-to-end SNR", "n/a (no private sound server)", "", false);
        return;
    }
    for (int sinkRate : {44100, 48000}) {
        // The old default comes back at the end of each round, a skipped one too.
        const TRateSink sink(sinkRate);
        if (!BASS_Init(-1, OutputRate, 0, 0, nullptr)) continue;
        for (int rate : {44100, 48000, 22050}) {
            const std::string file = dir + "/e2e" + std::to_string(rate) + ".wav";
            const std::string reference = dir + "/e2e-reference.wav";
            const std::string name =
                std::to_string(rate) + " Hz stream, sink at " + std::to_string(sinkRate) + " Hz";
            if (!WriteStream(file, rate) ||
                !Shell("sox " + file + " -e floating-point -b 32 " + reference + " rate -v " +
                       std::to_string(sinkRate) + " 2>/dev/null")) {
                bench::Row(name + ": end-to-end SNR", "n/a (sox failed)", "", false);
                continue;
            }
            const std::vector<float> ref = ReadFloats(reference);
            const std::vector<float> heard =
                Aligned(RecordPlaying(file, sink.Name, sinkRate, 8.0), ref);
            // What the sink's 16-bit samples allow at best: the reference itself rounded.
            std::vector<float> rounded(ref.size());
            for (size_t i = 0; i < ref.size(); ++i) rounded[i] = std::round(ref[i] * 32768) / 32768;
            double twentieth = 0, floor = 0;
            const bench::TSpread snr = WindowSnr(heard, ref, twentieth, sinkRate);
            WindowSnr(rounded, ref, floor, sinkRate);
            const std::string value =
                bench::Show(twentieth, 1) + " (median " + bench::Show(snr.Median, 1) + ")";
            bench::Row(name + ": worst 5 % window SNR (dB)", value,
                       ">= " + bench::Show(std::min(floor, 150.0) - 3, 1),
                       twentieth >= std::min(floor, 150.0) - 3);
        }
        BASS_Free();
    }
}

// CPU seconds (user + system) of a process, or of one of its threads.
double CpuSeconds(const std::string& statPath) {
    return bench::StatCpuSeconds(statPath).value_or(0);
}

struct Shares {
    double player = 0;  // % of a core
    double server = 0;
};

// CPU shares over seconds of wall time of the process with statPath and of the server.
Shares Measure(const std::string& statPath, long server, double seconds) {
    const std::string serverStat = "/proc/" + std::to_string(server) + "/stat";
    const double playerBefore = CpuSeconds(statPath);
    const double serverBefore = CpuSeconds(serverStat);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return {100 * (CpuSeconds(statPath) - playerBefore) / wall.count(),
            100 * (CpuSeconds(serverStat) - serverBefore) / wall.count()};
}

// A peer player playing file into the server.
Shares PeerShares(const std::vector<std::string>& argv, long server) {
    bench::TSpawn peer;
    peer.Argv = argv;
    const pid_t pid = bench::Spawn(peer);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past its start-up
    const Shares shares = Measure("/proc/" + std::to_string(pid) + "/stat", server, 8.0);
    bench::EndProgram(pid);
    return shares;
}

Shares OurShares(const std::string& path, bool module, long server) {
    DWORD handle = module ? BASS_MusicLoad(0, path.c_str(), 0, 0, 0x28400, 0)
                          : BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    BASS_ChannelPlay(handle, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Shares shares = Measure("/proc/self/stat", server, 8.0);
    BASS_ChannelStop(handle);
    if (module) {
        BASS_MusicFree(handle);
    } else {
        BASS_StreamFree(handle);
    }
    return shares;
}

void PlaybackCost(const std::string& dir) {
    bench::Header("audio library: CPU while playing, against a peer player on the same server");
    const std::optional<long> pid = bench::SoundServerPid();
    if (!pid || !BASS_Init(-1, OutputRate, 0, 0, nullptr)) {
        bench::Row("player + server CPU while playing", "n/a (no private sound server)", "", false);
        return;
    }
    const long server = *pid;
    const std::string mp3 = dir + "/tone48.mp3";
    const std::string module = dir + "/long.xm";
    if (!fixtures::WriteBeat(mp3, 30.0, 120.0, 48000) || !fixtures::WriteModule(module, 8)) {
        bench::Row("player + server CPU while playing", "n/a (no test music)", "", false);
        BASS_Free();
        return;
    }
    struct Case {
        const char* what;
        const std::string& file;
        bool module;
        std::vector<std::string> peer;
    };
    const Case cases[] = {
        {"48 kHz mp3 vs mpg123", mp3, false, {"mpg123", "-q", mp3}},
        {"module vs openmpt123", module, true, {"openmpt123", "--batch", "--quiet", module}},
    };
    for (const Case& c : cases) {
        const Shares ours = OurShares(c.file, c.module, server);
        const Shares peer = PeerShares(c.peer, server);
        const double ratio =
            (ours.player + ours.server) / std::max(0.01, peer.player + peer.server);
        bench::Row(std::string(c.what) + ": player + server CPU, ours / peer",
                   bench::Show(ratio, 2), "<= 2", ratio <= 2);
        bench::Info(std::string("  ours: player, server (% of a core)"),
                    bench::Show(ours.player, 2) + ", " + bench::Show(ours.server, 2));
        bench::Info(std::string("  peer: player, server (% of a core)"),
                    bench::Show(peer.player, 2) + ", " + bench::Show(peer.server, 2));
    }
    // Paused: the device rests, so the server has nothing to do for us.
    DWORD handle = BASS_StreamCreateFile(0, mp3.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    BASS_ChannelPlay(handle, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    BASS_ChannelPause(handle);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Shares paused = Measure("/proc/self/stat", server, 5.0);
    bench::Row("paused: sound server CPU (% of a core)", bench::Show(paused.server, 2), "< 0.5",
               paused.server < 0.5);
    bench::Info("paused: player CPU (% of a core)", bench::Show(paused.player, 2));
    BASS_StreamFree(handle);
    BASS_Free();
}

}  // namespace

int main() {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("veltra-sound-bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    MixQuality(dir);
    EndToEnd(dir);
    PlaybackCost(dir);
    std::filesystem::remove_all(dir);
    return 0;
}
