// The desktop's control of the player over the session bus (MPRIS 2): what the
// desktop is shown is published every frame, and what it asks for is carried out
// between frames by the media commands, with the keys' rules.
#pragma once

#include "platform/bus/session.h"

// Starts publishing on the session bus that HandOverToRunningPlayer connected to.
// Without a session bus, says once on standard error that desktop control is off,
// and the player runs as before.
void StartDesktopControl();

// Carries out a request of the MPRIS interfaces; false for any other request.
bool ServeMprisRequest(const bus::Request& request);

// Publishes this frame's state (announcing what changed) and tells of a jump.
void PublishDesktopState();

void EndDesktopControl();
