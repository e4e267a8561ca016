/*
 * Turns typed reads and writes of settings into operations on the INI file that FileName names, so
 * FileName has to be set first. Numbers and flags are turned into text and go out through
 * WriteString, while WriteAll hands over a prepared batch. No file contents are kept here between
 * calls.
 */
#include "settings/ini.h"

TIni Ini;

void TIni::ReadString(const std::string& section, const std::string& key,
                      const std::string& fallback, std::string& value) const {
    // ReadRow passes an empty fallback, so a key without text leaves the default already placed in
    // value.
    std::string text = profile::GetString(FileName, section, key, fallback);
    if (!text.empty()) value = text;
}

int TIni::ReadInteger(const std::string& section, const std::string& key, int fallback) const {
    return profile::GetInt(FileName, section, key, fallback);
}

// With the low byte deciding, 256 reads as false, while 2 and -1 read as true.
bool TIni::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    // A Boolean is stored as a number; the flag keeps its low eight bits.
    return static_cast<uint8_t>(ReadInteger(section, key, fallback ? 1 : 0)) != 0;
}

bool TIni::HasKey(const std::string& section, const std::string& key) const {
    return profile::ReadValue(FileName, section, key).has_value();
}

void TIni::WriteString(const std::string& section, const std::string& key,
                       const std::string& value) const {
    profile::WriteString(FileName, section, key, value);
}

void TIni::WriteInteger(const std::string& section, const std::string& key, int value) const {
    WriteString(section, key, IntegerText(value));
}

void TIni::WriteBool(const std::string& section, const std::string& key, bool value) const {
    WriteString(section, key, BoolText(value));
}

void TIni::WriteAll(const std::vector<profile::KeyWrite>& writes) const {
    profile::WriteStrings(FileName, writes);
}

std::string TIni::IntegerText(int value) { return std::to_string(value); }

// ReadBool reads the flag back as a number, so the stored text has to be a digit.
std::string TIni::BoolText(bool value) { return value ? "1" : "0"; }
