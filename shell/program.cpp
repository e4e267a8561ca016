#include "shell/program.h"

#include <GL/gl.h>

#include <cmath>

#include "audio/listening.h"
#include "audio/music.h"
#include "audio/opendialog.h"
#include "audio/speaker.h"
#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "overlay/titlemsg.h"
#include "platform/bass/bass.h"
#include "platform/dialogs/msgbox.h"
#include "platform/window/window.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"
#include "shell/desktop.h"
#include "shell/frame.h"
#include "shell/instance.h"
#include "shell/keyboard.h"
#include "shell/mainwindow.h"
#include "shell/nowplaying.h"
#include "shell/objects.h"
#include "shell/tracks.h"
#include "shell/windowproc.h"
#include "utils/clock.h"
#include "utils/format.h"
#include "utils/formats.h"

int32_t FrameCount = 0;
uint32_t LastTick = 0;
float SavedVolume = 0.0f;

namespace {

// Set once the audio library is running, so a lost display still restores the
// speakers and the volume.
bool AudioStarted = false;

// The longest a minimised window's loop sleeps. It wakes for what it must do: a window
// message (a key, a signal), a call on the session bus, a track heard to its end; the
// frame-rate count still comes round once a second.
constexpr int MinimisedWaitMs = 1000;

// A minimised window needs no quick answer from the sound: the output may hold more.
void FollowMinimised() {
    static bool relaxed = false;
    if (relaxed == !Active) return;
    relaxed = !Active;
    BassSetRelaxedOutput(relaxed);
}

// The chooser always asks for one existing file and has no read-only box, as the
// player's options ask for; the patterns give the default extension.
void SetUpOpenDialog() {
    OpenDialog.Title = "Select a file to playing";
    OpenDialog.Filter = OpenDialogFilter();
    OpenDialog.FileName.clear();
    OpenDialog.InitialDir.clear();
}

}  // namespace

void UpdateFrameRate(uint32_t now) {
    FrameCount += 1;
    uint32_t elapsed = now - LastTick;  // unsigned: the tick counter's wrap does no harm
    if (elapsed > 1000) {
        // A 32-bit product, divided in floating point, rounded half to even.
        int32_t frames = static_cast<int32_t>(static_cast<uint32_t>(FrameCount) * 1000u);
        FPS = static_cast<int32_t>(std::nearbyint(static_cast<double>(frames) / elapsed));
        window::SetWindowText(WindowHandle, Format("Veltra - FPS = %d", {FPS}));
        LastTick = now;
        FrameCount = 0;
    }
}

void DrawScene() {
    DrawPicture();
    DrawOverlays();
}

void DrawPicture() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    Stars->Draw();
    Figure->Draw();
}

void DrawOverlays() {
    DrawMsg->Draw();
    TitleMsg->Draw(DrawMsg->FrameRateLeft());
    PanelHelp->Draw();
    // Centred on the bottom edge; the panel's rectangles follow the window's size.
    PanelNavigate->Left = (ScreenWidth - PanelNavigate->Width) / 2;
    PanelNavigate->Top = ScreenHeight - PanelNavigate->Height;
    PanelNavigate->UpdateLayout();
    PanelNavigate->Draw();
}

void SampleSpectrum() {
    BASS_ChannelGetData(Channel, FFTData, BASS_DATA_FFT2048);
    Figure->Playing = PlayState == psPlaying;
}

bool ToggleFullscreen() {
    DestroyMainWindow();
    Fullscreen = !Fullscreen;
    return CreateMainWindow();
}

bool RunFrame() {
    // The state the last frame left, before a request of this frame changes it: a
    // track that ended meanwhile still moves the queue on.
    const TPlayState before = PlayState;
    ServeBusRequests();
    FollowMinimised();
    if (Active) {
        DrawScene();
        window::SwapBuffers(WindowHandle);
    } else {
        // Nothing is drawn and no screen shows the window: no swap either (it would
        // copy the whole picture out each time), and rest until a message.
        window::WaitMessage(MinimisedWaitMs);
    }
    UpdateFrameRate(GetTickCount());
    PlayState = GetPlayState();
    FollowTrackEnd(before);
    FollowNowPlaying();
    SampleSpectrum();
    // Listening: with no music of our own playing, the desktop's sound drives the figure.
    if (Settings.Listen && PlayState != psPlaying) Figure->Playing = DesktopSpectrum(FFTData);
    const bool windowKept = KeyboardCommands();
    ReleaseTappedKeys();
    return windowKept;
}

void MainLoop() {
    for (;;) {
        window::MSG message;
        if (window::PeekMessage(message)) {
            if (message.Message == window::WM_QUIT) break;
            window::DispatchMessage(message);
            continue;  // every waiting message is handled before the next frame
        }
        // A window that could not be re-created ends the loop; it is already gone.
        if (!RunFrame()) return;
    }
    DestroyMainWindow();
}

bool StartAudio(int device, HWND window, uint32_t flags) {
    if (!BASS_Init(device, 44100, flags, window, nullptr)) return false;
    AudioStarted = true;
    // The end of a track wakes a minimised window's loop, which moves the queue on.
    BassSetEndHandler(window::WakeMessageWait);
    SavedVolume = BASS_GetVolume();
    SetMusicVolume(Settings.VolumeMusic);
    return true;
}

void StopAudio() {
    if (!AudioStarted) return;
    SettleQueue();
    EndListening();
    RestoreSpeakerMute();
    BASS_Stop();
    if (SavedVolume != 0.0f) BASS_SetVolume(SavedVolume);
    FreeMusic();
    BASS_Free();
    AudioStarted = false;
}

namespace {

// Music that plays at start-up starts before the window and its textures are made,
// which takes a few hundred milliseconds with software OpenGL: the first track named on
// the command line, else the remembered file. Nothing is reported here: what fails is
// tried again, and reported, at its usual place in RunProgram.
bool StartMusicEarly() {
    if (!(Settings.AutoPlay && Settings.EnableSound)) return false;
    if (StartupNames.empty() && Settings.FileName.empty()) return false;
    if (!StartAudio(-1, 0, BASS_DEVICE_QUIET)) return false;
    const bool playing =
        StartupNames.empty() ? LoadMusicQuietly(Settings.FileName, true) : StartQueueEarly();
    if (playing) return true;
    StopAudio();
    return false;
}

// The window could not be made after all: the early music ends before the box that
// says so, so that nothing sounds behind it.
void SilenceEarlyMusic() { StopAudio(); }

}  // namespace

bool RunProgram(int32_t scale, const std::string& queueFile) {
    if ((BASS_GetVersion() >> 16) != BASSVERSION) {
        dialogs::MessageBox(
            "An incorrect version of BASS.DLL was loaded\rRequired version 2.4 or above", "Error",
            dialogs::MB_ICONERROR);
        return false;
    }
    Fullscreen = false;
    const bool playingEarly = StartMusicEarly();
    CaptureDesktopMode();
    CaptureDisplayScale(scale);
    if (!CreateMainWindow(playingEarly ? SilenceEarlyMusic : nullptr)) return false;
    if (!playingEarly && !StartAudio(-1, WindowHandle, 0)) {
        dialogs::MessageBox("Can't initialize device", "", dialogs::MB_ICONERROR);
        DestroyMainWindow();
        return false;
    }
    SetUpOpenDialog();
    SaveSpeakerMute();
    if (!StartQueue(Settings.AutoPlay && Settings.EnableSound, queueFile) &&
        !Settings.FileName.empty() && Channel == 0)
        LoadMusic(Settings.FileName, Settings.AutoPlay && Settings.EnableSound);
    BeginListening();

    CreateObjects();
    StartDesktopControl();
    MainLoop();
    EndDesktopControl();

    StopAudio();
    FreeObjects();
    return true;
}
