#include "shell/instance.h"

#include <algorithm>
#include <cstdint>

#include "audio/music.h"
#include "platform/bus/mpris.h"
#include "platform/bus/session.h"
#include "platform/window/window.h"
#include "shell/desktop.h"
#include "shell/frame.h"
#include "shell/medianames.h"
#include "shell/tracks.h"
#include "utils/clock.h"

namespace {

// The time of a frame the calls from the bus may take: what one call takes beyond it
// (a seek in a module plays the song through to the new place) is paid back by the
// frames after it, which serve none, so a flood of calls slows the picture by a share
// of this size at most.
constexpr int64_t BusTimePerFrameNs = 3'000'000;
int64_t BusTimeOwedNs = 0;

void ServeInstanceRequest(const bus::Request& request) {
    if (request.Method == "Open") {
        window::RaiseWindow(WindowHandle);
        ReplaceQueue(request.Strings);
    } else if (request.Method == "Raise") {
        window::RaiseWindow(WindowHandle);
    }
}

}  // namespace

Handover HandOverToRunningPlayer(const std::vector<std::string>& names) {
    // A call on the bus wakes a minimised window's loop, which serves it.
    bus::SetWakeHandler(window::WakeMessageWait);
    if (!bus::Connect()) return Handover::Alone;
    bus::ExportInstance();
    bus::ExportMpris();  // the desktop finds every interface once the name is ours
    // Twice: the running player may end between our claim and our call, and then the
    // name is ours. One that lives on without answering is not joined by a second window.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (bus::OwnName() != bus::NameClaim::Taken) return Handover::Alone;
        if (names.empty() ? bus::SendRaise() : bus::SendOpen(names)) {
            bus::Disconnect();
            return Handover::HandedOver;
        }
    }
    bus::Disconnect();
    return Handover::Failed;
}

std::vector<std::string> AbsoluteNames(const std::vector<std::string>& names) {
    const std::string working = WorkingFolder();
    std::vector<std::string> absolute;
    absolute.reserve(names.size());
    for (const std::string& name : names) absolute.push_back(PathFromArgument(name, working));
    return absolute;
}

void ServeBusRequests() {
    bus::Pump();
    // Each frame pays back its share of what the calls took; while some is owed, the
    // calls wait (and a flood of seeks adds up meanwhile).
    BusTimeOwedNs = std::max<int64_t>(0, BusTimeOwedNs - BusTimePerFrameNs);
    const int64_t start = QueryPerformanceCounter();
    bus::Request request;
    // Calls left waiting when the program is to end are not carried out: each could
    // load music and show a box.
    while (BusTimeOwedNs == 0 && !window::ClosePending() && bus::TakeRequest(request)) {
        // Requests that piled up (behind a modal dialog) each act on the state the one
        // before left, as keys pressed one after another would.
        PlayState = GetPlayState();
        if (request.Interface == bus::InstanceInterface)
            ServeInstanceRequest(request);
        else
            ServeMprisRequest(request);
        const int64_t spent = QueryPerformanceCounter() - start;
        if (spent >= BusTimePerFrameNs) BusTimeOwedNs = spent;
    }
    PublishDesktopState();
}

void EndBusSession() { bus::Disconnect(); }
