/*
 * Keeps the desktop recording in step with Settings.Listen while AudioRunning is set; a refused
 * start turns the setting off again.
 */
#include "audio/listening.h"

#include "platform/monitor/monitor.h"
#include "settings/commons.h"

namespace {

monitor::DesktopMonitor Desktop;
bool AudioRunning = false;  // between BeginListening and EndListening

void ApplyListening() {
    if (!Settings.Listen) {
        Desktop.Stop();
        return;
    }
    // A refused start has already said why.
    if (!Desktop.Start()) Settings.Listen = false;
}

}  // namespace

void SetListening(bool on) {
    Settings.Listen = on;
    if (AudioRunning) ApplyListening();
}

void BeginListening() {
    AudioRunning = true;
    ApplyListening();
}

void EndListening() {
    Desktop.Stop();
    AudioRunning = false;
}

// Recorded silence still fills fft although the result is false, so callers must go by the result.
bool DesktopSpectrum(float* fft) {
    if (!Desktop.GetSpectrum(fft)) return false;
    return Desktop.CarriesSound();
}
