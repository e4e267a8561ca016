// A null sink at a chosen rate, made the sound server's default for the life of the
// object, for tests and benchmarks that need the output to run at that rate; header only.
// The old default comes back and the sink is unloaded however the scope is left (a
// failing ASSERT, a skipped case), so what runs next sees the server as it was.
#pragma once

#include <string>

#include "support/command_output.h"

class TRateSink {
public:
    explicit TRateSink(int rate) : Name("rate" + std::to_string(rate)) {
        before_ = Pactl("get-default-sink");
        // SDL tells sinks apart by their descriptions.
        Module = Pactl("load-module module-null-sink sink_name=" + Name + " rate=" +
                       std::to_string(rate) + " sink_properties=device.description=" + Name);
        if (!Module.empty()) Pactl("set-default-sink " + Name);
    }
    ~TRateSink() {
        if (Module.empty()) return;
        Pactl("set-default-sink " + before_);
        Pactl("unload-module " + Module);
    }
    TRateSink(const TRateSink&) = delete;
    TRateSink& operator=(const TRateSink&) = delete;

    const std::string Name;
    std::string Module;  // the server's index for the sink's module; empty if it failed

private:
    // What pactl prints, without the line end, so it can be passed back on a command line.
    static std::string Pactl(const std::string& arguments) {
        std::string said = CommandOutput("pactl " + arguments);
        while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
        return said;
    }

    std::string before_;
};
