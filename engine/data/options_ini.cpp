/*
 * Parses INI text into a flat list of section, key and value entries, and applies the "Mac"
 * section to the stored info, the command line settings and the load hooks. A load replaces the
 * entries, after which the two reader functions look keys up one by one. A missing key leaves its
 * setting as it was, so values from an earlier read stay until Options_ResetMacInfo. Hooks are
 * optional and are tested before each call.
 */
#include "engine/data/options_ini.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/data/runner_load.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/support/file_reader.h"

namespace {

MacInfo g_mac;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

// Removes one pair of quotes, and only when both ends have one. The size test keeps a lone quote
// from counting as both ends.
std::string StripQuotes(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

}  // namespace

bool COptionsIni::LoadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!File_ReadBytes(path.c_str(), FileKind::OptionsIni, &bytes, &error)) {
        ErrorConsole.Output("Options file not used: %s\n", error.c_str());
        return false;
    }
    // Reached only after a successful read, so a failed one keeps the previous entries and path.
    LoadText(std::string(bytes.begin(), bytes.end()));
    m_path = path;
    return true;
}

// Keys ahead of the first section header are stored under an empty section name. Comment marks
// count only at the start of a line; later in a line they stay part of the value.
void COptionsIni::LoadText(const std::string& text) {
    m_entries.clear();
    std::string section;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            section =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        // The first equals sign splits the line, so "a=b=c" gives key "a" and value "b=c".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        m_entries.push_back({section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
    }
}

// With duplicate keys the first one in the file wins. The pointer is into the entry list and ends
// with the next LoadText.
const std::string* COptionsIni::FindKey(const std::string& section, const std::string& key) const {
    for (const Entry& e : m_entries)
        if (e.section == section && e.key == key) return &e.value;
    return nullptr;
}

const MacInfo& Options_MacInfo() {
    return g_mac;
}

void Options_ResetMacInfo() {
    g_mac = MacInfo{};
}

int IniIntegerValue(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The words are matched exactly: "true" is not a number either and gives 0.
int IniTruthValue(const std::string& text) {
    if (text == "True") return 1;
    if (text == "False") return 0;
    return IniIntegerValue(text);
}

void RunnerLoadGame_ReadMacInfo(const COptionsIni& ini) {
    if (const std::string* v = ini.FindKey("Mac", "DisplayName")) {
        g_mac.displayName = StripQuotes(*v);
        if (DataLoadHooks.setWindowCaption)
            DataLoadHooks.setWindowCaption(g_mac.displayName.c_str());
    }
    if (const std::string* v = ini.FindKey("Mac", "Copyright")) {
        g_mac.copyright = StripQuotes(*v);
        if (DataLoadHooks.setCopyright) DataLoadHooks.setCopyright(g_mac.copyright.c_str());
    }
    if (const std::string* v = ini.FindKey("Mac", "MajorVersion"))
        g_mac.majorVersion = IniIntegerValue(*v);
    if (const std::string* v = ini.FindKey("Mac", "MinorVersion"))
        g_mac.minorVersion = IniIntegerValue(*v);
    if (const std::string* v = ini.FindKey("Mac", "BuildVersion"))
        g_mac.buildVersion = IniIntegerValue(*v);
}

void RunnerLoadGame_ReadMacSection(const COptionsIni& ini) {
    struct Orientation {
        const char* key;
        int* value;
    } orientations[] = {
        {"OrientLandscape", &g_mac.orientLandscape},
        {"OrientLandscapeFlipped", &g_mac.orientLandscapeFlipped},
        {"OrientPortrait", &g_mac.orientPortrait},
        {"OrientPortraitFlipped", &g_mac.orientPortraitFlipped},
    };
    // Any nonzero number is stored as 1.
    for (const Orientation& o : orientations)
        if (const std::string* v = ini.FindKey("Mac", o.key)) *o.value = IniTruthValue(*v) != 0;
    // Called even when no key was present, with the values then in force. Both plain orientations
    // come before the flipped ones.
    if (DataLoadHooks.setOrientations)
        DataLoadHooks.setOrientations(g_mac.orientLandscape, g_mac.orientPortrait,
                                      g_mac.orientLandscapeFlipped, g_mac.orientPortraitFlipped);
    if (const std::string* v = ini.FindKey("Mac", "Debug")) {
        const bool on = IniIntegerValue(*v) != 0;
        // A present key overrides the command line in both directions; the extras hook runs only
        // when debugging is on.
        CommandLine_Settings().debugMode = on;
        if (on && DataLoadHooks.setDebugExtras) DataLoadHooks.setDebugExtras();
    }
    if (const std::string* v = ini.FindKey("Mac", "Trace"))
        CommandLine_Settings().scriptTrace = IniIntegerValue(*v) != 0;
}
