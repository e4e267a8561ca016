// One process is the player on a private session bus; dbus-send, started beside it,
// plays the part of a second player and of other callers.
#include "platform/bus/session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tempdir.h"

extern char** environ;

namespace {

// A dbus-daemon of our own, its address in DBUS_SESSION_BUS_ADDRESS.
class PrivateBus : public ::testing::Environment {
public:
    // Runs before the first test. The daemon prints its address into a pipe, and the line read
    // from there becomes the session address for this process and for each dbus-send it starts.
    void SetUp() override {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const std::string address = "--address=unix:path=" + Folder.File("bus");
        // The daemon is told the number of the pipe's write end. That works because pipe() does
        // not mark its ends close-on-exec, so the child inherits them under the same numbers.
        const std::string print = "--print-address=" + std::to_string(out[1]);
        // With --nofork the pid from the spawn is the daemon itself, which is what TearDown
        // signals and waits for.
        std::vector<char*> argv = {const_cast<char*>("dbus-daemon"),
                                   const_cast<char*>("--session"),
                                   const_cast<char*>("--nofork"),
                                   const_cast<char*>("--nopidfile"),
                                   const_cast<char*>(address.c_str()),
                                   const_cast<char*>(print.c_str()),
                                   nullptr};
        ASSERT_EQ(posix_spawnp(&Daemon, "dbus-daemon", nullptr, nullptr, argv.data(), environ), 0);
        // Our copy of the write end must go, or a daemon that dies early would never show as end
        // of file and the loop would sit out its 30 s.
        close(out[1]);
        std::string text;
        pollfd ready = {out[0], POLLIN, 0};
        // The address may arrive in pieces, so chunks are gathered until the newline. A timeout,
        // an error or end of file leaves the text without one, and the assertion below reports it.
        while (text.find('\n') == std::string::npos && poll(&ready, 1, 30000) == 1) {
            char chunk[256];
            const ssize_t n = read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            text.append(chunk, static_cast<size_t>(n));
        }
        close(out[0]);
        ASSERT_NE(text.find('\n'), std::string::npos) << "dbus-daemon did not start";
        text.erase(text.find('\n'));
        // Replaces an address inherited from the desktop, and has to be set before anything
        // connects.
        setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);
    }
    void TearDown() override {
        // The player leaves the bus while the daemon still runs, so it does not see its connection
        // cut.
        bus::Disconnect();
        // Daemon stays 0 if it was not started, and kill with pid 0 would signal our own process
        // group.
        if (Daemon > 0) {
            kill(Daemon, SIGTERM);
            waitpid(Daemon, nullptr, 0);
        }
    }
    TempDir Folder;
    pid_t Daemon = 0;
};

// Runs dbus-send with the arguments; gives its pid (it runs beside the test).
pid_t StartDbusSend(const std::vector<std::string>& arguments) {
    // With --print-reply dbus-send waits for the answer and exits with an error if the call was
    // refused. PumpUntilEnded's status thus tells how the call went.
    std::vector<std::string> all = {"dbus-send", "--session", "--print-reply"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, which must not change from here to the spawn.
    // Once that has returned, the child no longer needs them.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "dbus-send", nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

// Pumps the bus until dbus-send has ended; its exit status.
int PumpUntilEnded(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    // Waiting must not block: dbus-send ends only when its call is answered, and the answer comes
    // from the Pump in this loop. After 30 s the child is killed and reaped, and -1 is returned,
    // as for a child ended by a signal.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        bus::Pump();
        usleep(2000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

::testing::Environment* const Bus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

TEST(SessionBus, ThePlayerOwnsItsNameAndServesOpenAndRaiseBetweenFrames) {
    ASSERT_TRUE(bus::Connect());
    ASSERT_NE(bus::Connection(), nullptr);
    ASSERT_TRUE(bus::ExportInstance());
    ASSERT_EQ(bus::OwnName(), bus::NameClaim::Owned);
    EXPECT_EQ(bus::OwnName(), bus::NameClaim::Owned) << "asking again keeps it";

    bus::Request request;
    EXPECT_FALSE(bus::TakeRequest(request));
    // dbus-send parts array elements at commas, so the last argument is two strings. Open queues
    // them as they were sent: the file URI is not turned into a path, unlike with the player's
    // OpenUri.
    const pid_t open = StartDbusSend({"--dest=org.mpris.MediaPlayer2.veltra",
                                      "/org/mpris/MediaPlayer2", "io.veltra.Instance.Open",
                                      "array:string:/music/a b.mp3,file:///music/c.ogg"});
    ASSERT_GT(open, 0);
    EXPECT_EQ(PumpUntilEnded(open), 0) << "the call was answered";
    ASSERT_TRUE(bus::TakeRequest(request));
    EXPECT_EQ(request.Interface, "io.veltra.Instance");
    EXPECT_EQ(request.Method, "Open");
    EXPECT_EQ(request.Strings, (std::vector<std::string>{"/music/a b.mp3", "file:///music/c.ogg"}));
    EXPECT_FALSE(bus::TakeRequest(request)) << "one call, one request";

    const pid_t raise = StartDbusSend({"--dest=org.mpris.MediaPlayer2.veltra",
                                       "/org/mpris/MediaPlayer2", "io.veltra.Instance.Raise"});
    EXPECT_EQ(PumpUntilEnded(raise), 0);
    ASSERT_TRUE(bus::TakeRequest(request));
    EXPECT_EQ(request.Method, "Raise");
    EXPECT_TRUE(request.Strings.empty());

    // A method we do not have is refused by GDBus and queues nothing.
    const pid_t wrong = StartDbusSend({"--dest=org.mpris.MediaPlayer2.veltra",
                                       "/org/mpris/MediaPlayer2", "io.veltra.Instance.Quit"});
    // The error reply makes dbus-send exit with something other than 0.
    EXPECT_NE(PumpUntilEnded(wrong), 0);
    EXPECT_FALSE(bus::TakeRequest(request));
}

TEST(SessionBus, RequestsComeOutInTheOrderTheyWerePosted) {
    // Posted straight into the queue, with no caller on the bus. These requests name no way of
    // combining, so each keeps its own place.
    for (int i = 0; i < 3; ++i) bus::PostRequest({"x.y", "M" + std::to_string(i), {}, i});
    bus::Request request;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(bus::TakeRequest(request));
        EXPECT_EQ(request.Method, "M" + std::to_string(i));
        EXPECT_EQ(request.Number, i);
    }
    EXPECT_FALSE(bus::TakeRequest(request));
}

namespace {

using bus::Combining;

// The default, Combining::None, makes a call that keeps its place and also stops later seeks and
// positions from reaching what waits before it.
bus::Request Call(const char* method, int64_t number = 0, Combining combines = Combining::None,
                  const char* interface = "a.Player") {
    return bus::Request{interface, method, {}, number, combines};
}
bus::Request Seek(int64_t by) { return Call("Seek", by, Combining::Move); }
bus::Request Position(int64_t at) { return Call("SetPosition", at, Combining::Position); }
bus::Request Volume(int64_t level) { return Call("Volume", level, Combining::Level); }

// What waits, oldest first, as "Method:Number" (the queue is emptied).
std::vector<std::string> TakeAll() {
    std::vector<std::string> waiting;
    bus::Request request;
    while (bus::TakeRequest(request))
        waiting.push_back(request.Method + ":" + std::to_string(request.Number));
    return waiting;
}

}  // namespace

TEST(SessionBus, WaitingRequestsCombineSoAFloodLeavesAFew) {
    constexpr int64_t Most = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* What;
        std::vector<bus::Request> Posted;
        std::vector<std::string> Waiting;
    };
    // In the case with two positions, Position(5) drops Seek(1), Seek(2) then waits behind it, and
    // Position(9) drops both. Play ends the look back and stays. At the low end, two times -Most
    // stops at the minimum, and adding 1 gives the minimum plus one.
    const std::vector<Case> cases = {
        {"seeks in a row add up", {Seek(1), Seek(2), Seek(-4)}, {"Seek:-1"}},
        {"a call between keeps seeks apart",
         {Seek(1), Call("Play"), Seek(2)},
         {"Seek:1", "Play:0", "Seek:2"}},
        {"a waiting volume is looked past", {Seek(1), Volume(5), Seek(2)}, {"Seek:3", "Volume:5"}},
        {"a later volume replaces the one waiting, where it waits",
         {Volume(1), Call("Play"), Volume(2)},
         {"Volume:2", "Play:0"}},
        {"a position makes the moves and positions right before it moot",
         {Call("Play"), Seek(1), Position(5), Seek(2), Position(9)},
         {"Play:0", "SetPosition:9"}},
        {"a call between keeps a position",
         {Position(5), Call("Pause"), Position(9)},
         {"SetPosition:5", "Pause:0", "SetPosition:9"}},
        {"a position after a seek across a volume",
         {Seek(1), Volume(3), Position(9)},
         {"Volume:3", "SetPosition:9"}},
        {"moves of another interface are no position's",
         {Call("Seek", 1, Combining::Move, "b.Other"), Position(9)},
         {"Seek:1", "SetPosition:9"}},
        {"seeks of another method stay apart",
         {Seek(1), Call("Nudge", 2, Combining::Move)},
         {"Seek:1", "Nudge:2"}},
        {"sums stop at the ends of the range",
         {Seek(Most), Seek(Most)},
         {"Seek:" + std::to_string(Most)}},
        {"sums stop at the low end",
         {Seek(-Most), Seek(-Most), Seek(1)},
         {"Seek:" + std::to_string(std::numeric_limits<int64_t>::min() + 1)}},
    };
    for (const Case& c : cases) {
        // Posting succeeds as well when the request is merged into a waiting one or takes the
        // place of others.
        for (const bus::Request& request : c.Posted)
            EXPECT_TRUE(bus::PostRequest(request)) << c.What;
        EXPECT_EQ(TakeAll(), c.Waiting) << c.What;
    }
}

TEST(SessionBus, AFullQueueRefusesNewCallsButStillCombines) {
    // Stops one short of the limit, leaving the last place for the seek that is to be added to
    // later.
    for (size_t i = 0; i + 1 < bus::MostWaitingRequests; ++i)
        ASSERT_TRUE(bus::PostRequest(Call("Play"))) << i;
    EXPECT_TRUE(bus::PostRequest(Seek(1)));
    EXPECT_EQ(bus::WaitingRequests(), bus::MostWaitingRequests);
    EXPECT_FALSE(bus::PostRequest(Call("Play"))) << "one more than the queue holds";
    EXPECT_FALSE(bus::PostRequest(Volume(1))) << "no volume waits to be replaced";
    // Merging needs no free place: 1 and 2 make the Seek:3 found at the back, and the count stays
    // at the limit.
    EXPECT_TRUE(bus::PostRequest(Seek(2))) << "a seek adds to the one waiting";
    EXPECT_EQ(bus::WaitingRequests(), bus::MostWaitingRequests);
    const std::vector<std::string> waiting = TakeAll();
    EXPECT_EQ(waiting.back(), "Seek:3");
    EXPECT_EQ(bus::WaitingRequests(), 0u);
    EXPECT_TRUE(bus::PostRequest(Call("Play"))) << "room again once taken";
    // Empties the queue again, since it outlives this test.
    TakeAll();
}
