// The running player as the keyboard, mouse and settings-dialog tests need it: a
// real GL window, the audio library on its "no sound" device, the global objects
// created in start-up order from Settings, and music files written for the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/speaker.h"
#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "overlay/volumebar.h"
#include "platform/bass/bass.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/msgbox.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "shell/objects.h"
#include "support/gl_context.h"
#include "tests/support/tempdir.h"

class PlayerWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Settings = TSettings{};
        WorkSettings = TSettings{};
        for (bool& key : Keys) key = false;
        Fullscreen = false;
        VolumeDragging = false;
        SpeakerMuted = false;
        Channel = 0;
        PlayState = psNone;
        WindowHandle = SDL_GetWindowID(Gl.Window);
        DeviceContext = 1;
        dialogs::SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
            Messages.push_back(text);
            return dialogs::IDOK;
        });
        ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
        CreateObjects();
    }

    void TearDown() override {
        FreeObjects();
        if (Channel) {
            BASS_StreamFree(Channel);
            BASS_MusicFree(Channel);
        }
        Channel = 0;
        BASS_Free();
        dialogs::SetMessageBoxHook(nullptr);
        dialogs::SetDialogHook(nullptr);
    }

    // What the frame loop reads from the library at the end of every frame.
    static void EndFrame() { PlayState = GetPlayState(); }

    // A mono 16-bit PCM file of silence at 8000 frames a second.
    std::string WriteWave(const std::string& name, double seconds) {
        const uint32_t rate = 8000;
        const auto frames = static_cast<uint32_t>(seconds * rate);
        const uint32_t dataBytes = frames * 2;
        std::string path = Temp.File(name);
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + dataBytes);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);  // PCM
        u16(1);  // mono
        u32(rate);
        u32(rate * 2);  // bytes a second
        u16(2);         // bytes a frame
        u16(16);        // bits a sample
        out.write("data", 4);
        u32(dataBytes);
        std::vector<char> silence(dataBytes, 0);
        out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
        return path;
    }

    // Loads a file as the configured music, playing or not, and ends a frame.
    void LoadConfiguredMusic(const std::string& path, bool play) {
        Settings.FileName = path;
        ASSERT_TRUE(LoadMusic(path, play));
        EndFrame();
    }

    static DWORD ChannelState() { return BASS_ChannelIsActive(Channel); }
    static int VolumeHeard() { return static_cast<int>(BASS_GetVolume() * 100.0f + 0.5f); }

    GLTestContext Gl;
    TempDir Temp;
    std::vector<std::string> Messages;
};
