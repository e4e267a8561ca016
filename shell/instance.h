// One player per session: a second start hands its names to the running player
// over the session bus; the running player serves those requests between frames.
#pragma once

#include <string>
#include <vector>

// Claims the player's name on the session bus. True when another player owns it
// and took the names (or, without names, was raised): this process should then
// end. False means this process is the player (or there is no session bus).
bool HandOverToRunningPlayer(const std::vector<std::string>& names);

// The names as the running player must see them: file:// URIs and absolute
// paths, relative names joined to the working folder.
std::vector<std::string> AbsoluteNames(const std::vector<std::string>& names);

// Dispatches the bus and carries out the requests it queued; called from the
// frame loop's message step. Does nothing without a bus.
void ServeBusRequests();

// Closes the bus connection at the end of the run.
void EndBusSession();
