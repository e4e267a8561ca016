// The INI accessor: every operation is one complete read or update of the file
// named by FileName.
#pragma once

#include <string>
#include <vector>

#include "platform/profile/profile.h"

struct TIni {
    std::string FileName;

    // Value becomes the key's text when that text is not empty; else it is kept.
    void ReadString(const std::string& section, const std::string& key, const std::string& fallback,
                    std::string& value) const;
    int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
    // The file holds the key (with any value, an empty one included).
    bool HasKey(const std::string& section, const std::string& key) const;
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) const;
    void WriteInteger(const std::string& section, const std::string& key, int value) const;
    void WriteBool(const std::string& section, const std::string& key, bool value) const;
    // Every write in order, each as one of the three above would make it, and the file
    // replaced once: it holds all of them or none, however the run ends.
    void WriteAll(const std::vector<profile::KeyWrite>& writes) const;

    // The texts WriteInteger and WriteBool store.
    static std::string IntegerText(int value);
    static std::string BoolText(bool value);
};

extern TIni Ini;
