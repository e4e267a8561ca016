// Our audio library, with the function names, types and flag values of the BASS 2.4
// API subset that the player uses. Streams decode with libmpg123 (mp1 mp2 mp3) and
// libsndfile (wav aif ogg), modules with libopenmpt; output goes to the sound server
// through libpulse (SDL2 audio where there is no PulseAudio-compatible server) on its
// own thread; the spectrum is computed with FFTW3.
// All functions may be called from any one thread; they are safe against the
// output thread.
#pragma once

#include <cstddef>
#include <cstdint>

using DWORD = uint32_t;
using QWORD = uint64_t;
using BOOL = int;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HCHANNEL = DWORD;

constexpr DWORD BASSVERSION = 0x204;

// Stream and module flags.
constexpr DWORD BASS_STREAM_PRESCAN = 0x20000;
constexpr DWORD BASS_MUSIC_PRESCAN = 0x20000;
constexpr DWORD BASS_MUSIC_POSRESET = 0x8000;
constexpr DWORD BASS_MUSIC_RAMPS = 0x400;

// BASS_Init: a device that cannot be opened is not reported on standard error (our
// own flag; the caller tries again, and reports, later).
constexpr DWORD BASS_DEVICE_QUIET = 0x80000000;

// Position modes.
constexpr DWORD BASS_POS_BYTE = 0;

// BASS_ChannelGetData.
constexpr DWORD BASS_DATA_FFT2048 = 0x80000002;

// BASS_ChannelIsActive.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_STALLED = 2;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

// BASS_CHANNELINFO ctype.
constexpr DWORD BASS_CTYPE_STREAM = 0x10000;
constexpr DWORD BASS_CTYPE_MUSIC_MOD = 0x20000;

// What a channel is: its own rate and channel count, and whether it is a stream or a
// module (the fields of the API's record that we fill).
struct BASS_CHANNELINFO {
    DWORD freq;
    DWORD chans;
    DWORD flags;
    DWORD ctype;
};

// Error codes (BASS_ErrorGetCode).
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_DRIVER = 3;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FORMAT = 6;
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_START = 9;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_NOPLAY = 24;
constexpr int BASS_ERROR_NOTAVAIL = 37;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_UNKNOWN = -1;

// 0x0204xxxx: version 2.4 of the API.
DWORD BASS_GetVersion();
int BASS_ErrorGetCode();
// The reason for the last failure on this thread in words, as the file or the
// decoder gave it ("not an MPEG audio stream"); empty after a success.
const char* BassErrorReason();

// device -1: the system's default output (the sound server's default sink, else SDL2
// audio); device 0: "no sound",
// where channels decode on a clock that BassNoSoundAdvance drives. win and clsid
// are accepted and ignored.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, uintptr_t win, const void* clsid);
BOOL BASS_Free();
// Stop halts the whole output, pausing every playing channel; Start resumes the
// output (channels are played again with BASS_ChannelPlay).
BOOL BASS_Stop();
BOOL BASS_Start();
// Master gain of our own output, 0..1; values outside are refused.
float BASS_GetVolume();
BOOL BASS_SetVolume(float volume);

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags,
                      DWORD freq);
BOOL BASS_StreamFree(HSTREAM handle);
BOOL BASS_MusicFree(HMUSIC handle);

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);    // (QWORD)-1 on error
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);      // (QWORD)-1 on error
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);  // negative on error
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos);  // (QWORD)-1 on error
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
// BASS_DATA_FFT2048 fills 1024 floats; (DWORD)-1 on error, leaving buffer as it was.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);

// True when the channel stopped because its music ended (not by BASS_ChannelStop
// or a pause); false again once it is played or repositioned.
BOOL BassChannelReachedEnd(DWORD handle);

// While nothing needs a quick answer (the window is minimised), the output may hold
// more sound, so that the player and the sound server wake less often; changes are
// then heard later.
void BassSetRelaxedOutput(BOOL relaxed);
// Called on the audio library's own thread, with none of its locks held, when a channel
// has been heard to its end (so that a loop waiting for messages can wake).
void BassSetEndHandler(void (*handler)());

// Test hook for device 0: plays Seconds of sound on the "no sound" clock.
void BassNoSoundAdvance(double seconds);
// Test hook for device 0: plays frames of output and writes them to out as
// interleaved stereo floats (after the master gain); returns the frames played
// (0 unless device 0 is open).
size_t BassNoSoundRender(float* out, size_t frames);
