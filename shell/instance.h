// One player per session: a second start hands its names to the running player
// over the session bus; the running player serves those requests between frames.
#pragma once

#include <string>
#include <vector>

enum class Handover {
    Alone,       // this process is the player (or there is no session bus)
    HandedOver,  // the running player took the names, or was raised: end with 0
    Failed,      // a player owns the name but did not answer (said on standard error)
};

// Claims the player's name on the session bus, or hands the names (absolute) to
// the player that owns it.
Handover HandOverToRunningPlayer(const std::vector<std::string>& names);

// The names as the running player must see them: file:// URIs and absolute
// paths, relative names joined to the working folder.
std::vector<std::string> AbsoluteNames(const std::vector<std::string>& names);

// Dispatches the bus and carries out the requests it queued; called from the
// frame loop's message step. Does nothing without a bus.
void ServeBusRequests();

// Closes the bus connection at the end of the run.
void EndBusSession();
