// A socket that takes connections and never says a word: a hung sound server, for tests
// of clients that must give up on it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

class SilentServer {
public:
    explicit SilentServer(const std::string& path) : Path(path) {
        socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        Listening = socket_ >= 0 &&
                    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    listen(socket_, 4) == 0;
    }
    ~SilentServer() {
        if (socket_ >= 0) close(socket_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string Path;
    bool Listening = false;

private:
    int socket_ = -1;
};
