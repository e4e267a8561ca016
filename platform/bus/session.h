// The session bus: one connection for the whole run, the well-known name that
// makes the player a single instance, and the requests that callers on the bus
// send to the running player.
//
// Everything here runs on the main thread. The connection's messages are
// dispatched by Pump(), which the frame loop calls once per message step and
// which never blocks; a method handler only replies and queues a Request, and
// the frame loop takes the queued requests with TakeRequest() and carries them
// out between frames. Other bus services (the MPRIS interfaces) register their
// objects on Connection() and queue their requests the same way with
// PostRequest().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;

namespace bus {

// The name every running player asks for.
inline constexpr const char* PlayerBusName = "org.mpris.MediaPlayer2.veltra";
// The object path shared by all of the player's interfaces.
inline constexpr const char* PlayerObjectPath = "/org/mpris/MediaPlayer2";
// Our own small interface: Open(as names) replaces the queue and plays the
// first; Raise() brings the window to the front.
inline constexpr const char* InstanceInterface = "io.veltra.Instance";

// Opens the session bus connection (once; later calls return the first answer).
// False when there is no session bus (said nowhere: the player then runs alone).
bool Connect();

// The open connection, or nullptr before Connect() or without a bus.
GDBusConnection* Connection();

// Exports the io.veltra.Instance interface at PlayerObjectPath. Call it before
// OwnName(), so a second player never finds the name without the interface.
bool ExportInstance();

enum class NameClaim {
    Owned,  // this process is the player on the bus
    Taken,  // another player already owns the name
    NoBus,  // no connection, or the bus did not answer
};

// Asks for PlayerBusName without queueing: of two players started at the same
// moment, the bus gives the name to exactly one.
NameClaim OwnName();

// For a second player: calls Open(names) on the running player (names should be
// absolute paths or URIs, since the running player has its own working folder).
// False when the call failed (the player went away, or did not answer in time).
bool SendOpen(const std::vector<std::string>& names);
// For a second player started without names: calls Raise() on the running one.
bool SendRaise();

// Dispatches whatever the connection has received, without waiting.
void Pump();
// Called on the connection's own thread whenever a message comes in, so that a loop
// resting until something happens can wake and Pump. Set it once, before Connect.
void SetWakeHandler(void (*handler)());

// How a request combines with those still waiting, so that a flood of calls costs
// the frame loop no more than the few it leaves.
enum class Combining {
    None,      // carried out as it came
    Move,      // a move by Number: adds up with the same move waiting right before it
    Position,  // an absolute place: the moves and places of its interface waiting right
               // before it are moot and go
    Level,     // a setting nothing else waits on: replaces the same one wherever it waits
};

// A request from the bus for the frame loop. Interface and Method are the D-Bus
// names of the call ("io.veltra.Instance", "Open"); Strings and Number carry its
// arguments (Open: the names; a seek: the offset in microseconds in Number).
// "Right before" looks past the Level requests waiting, which nothing depends on.
struct Request {
    std::string Interface;
    std::string Method;
    std::vector<std::string> Strings;
    int64_t Number = 0;
    Combining Combines = Combining::None;
};

// At most this many requests wait for the frame loop.
inline constexpr size_t MostWaitingRequests = 1024;

// Queues a request for the frame loop (called by method handlers), combined with
// those waiting where it can be. False when MostWaitingRequests already wait: the
// handler then tells the caller the player is busy.
bool PostRequest(Request request);
// How many requests wait.
size_t WaitingRequests();
// Answers a call whose request PostRequest refused: the player is busy.
void ReturnBusy(GDBusMethodInvocation* invocation);
// Takes the oldest queued request; false when none is waiting.
bool TakeRequest(Request& request);

// Closes the connection (the name is released with it).
void Disconnect();

}  // namespace bus
