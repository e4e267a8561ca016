#include "shell/instance.h"

#include <filesystem>
#include <system_error>

#include "platform/bus/session.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "shell/medianames.h"
#include "shell/tracks.h"

namespace {

void ServeInstanceRequest(const bus::Request& request) {
    if (request.Method == "Open") {
        window::RaiseWindow(WindowHandle);
        ReplaceQueue(request.Strings);
    } else if (request.Method == "Raise") {
        window::RaiseWindow(WindowHandle);
    }
}

}  // namespace

bool HandOverToRunningPlayer(const std::vector<std::string>& names) {
    if (!bus::Connect()) return false;
    bus::ExportInstance();
    // Twice: the running player may end between our claim and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (bus::OwnName() != bus::NameClaim::Taken) return false;
        if (names.empty() ? bus::SendRaise() : bus::SendOpen(names)) {
            bus::Disconnect();
            return true;
        }
    }
    return false;
}

std::vector<std::string> AbsoluteNames(const std::vector<std::string>& names) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    const std::string working = error ? std::string() : folder.string();
    std::vector<std::string> absolute;
    absolute.reserve(names.size());
    for (const std::string& name : names) absolute.push_back(PathFromArgument(name, working));
    return absolute;
}

void ServeBusRequests() {
    bus::Pump();
    bus::Request request;
    while (bus::TakeRequest(request)) {
        if (request.Interface == bus::InstanceInterface) ServeInstanceRequest(request);
    }
}

void EndBusSession() { bus::Disconnect(); }
