// Shared set-up for the audio library tests: a temporary folder with test music and
// the library opened on the "no sound" device.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/bass/bass.h"
#include "support/fixtures.h"
#include "tests/support/tempdir.h"

constexpr double FrameSeconds = 1.0 / 44100;

class NoSound : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr)); }
    void TearDown() override { BASS_Free(); }

    std::string Tone(const std::string& name, double seconds = 3.0, double freq = 440.0,
                     int rate = 44100, int channels = 2) {
        std::string path = dir.File(name);
        EXPECT_TRUE(fixtures::WriteTone(path, seconds, freq, 1.0, rate, channels)) << path;
        return path;
    }
    std::string Module(const std::string& name, int orders = 2) {
        std::string path = dir.File(name);
        EXPECT_TRUE(fixtures::WriteModule(path, orders)) << path;
        return path;
    }
    // Loads a file the way the player does: as a stream first, then as a module.
    DWORD Load(const std::string& path) {
        DWORD handle = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
        if (handle == 0) {
            handle = BASS_MusicLoad(0, path.c_str(), 0, 0,
                                    BASS_MUSIC_PRESCAN | BASS_MUSIC_POSRESET | BASS_MUSIC_RAMPS, 0);
        }
        return handle;
    }
    static double Seconds(DWORD handle) {
        return BASS_ChannelBytes2Seconds(handle, BASS_ChannelGetPosition(handle, BASS_POS_BYTE));
    }
    static double LengthSeconds(DWORD handle) {
        return BASS_ChannelBytes2Seconds(handle, BASS_ChannelGetLength(handle, BASS_POS_BYTE));
    }

    TempDir dir;
};
