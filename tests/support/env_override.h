// An environment variable set (or unset) for one scope, as a test points the process at another
// server or driver; the old value (or its absence) comes back at the end of the scope,
// so a failing ASSERT cannot leave it set for the tests that follow.
#pragma once

#include <cstdlib>
#include <string>

class EnvOverride {
public:
    // value nullptr: the variable is unset for the scope.
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    EnvOverride(const char* name, const std::string& value) : EnvOverride(name, value.c_str()) {}
    ~EnvOverride() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};
