// The options file "options.ini" beside the data file: a small INI reader
// (sections "[name]", "key=value" lines, ";" and "#" comments) and the keys of
// its "Mac" section. The text is parsed once into owned strings; nothing reads
// past the file's bytes.
#pragma once

#include <string>
#include <utility>
#include <vector>

class COptionsIni {
public:
    // False when the file cannot be read.
    bool LoadFile(const std::string& path);
    void LoadText(const std::string& text);
    const std::string& Path() const { return m_path; }
    // The value of a key in a section (exact names), or null.
    const std::string* FindKey(const std::string& section, const std::string& key) const;

private:
    struct Entry {
        std::string section, key, value;
    };
    std::string m_path;
    std::vector<Entry> m_entries;
};

// What the "Mac" section sets besides the runner switches.
struct MacInfo {
    std::string displayName;  // window caption, quotes stripped ("" = not set)
    std::string copyright;
    int majorVersion = 1;
    int minorVersion = 0;
    int buildVersion = 0;
    int orientLandscape = 1, orientLandscapeFlipped = 1;
    int orientPortrait = 1, orientPortraitFlipped = 1;
};

const MacInfo& Options_MacInfo();
void Options_ResetMacInfo();

// "True" is 1, "False" 0, any other text its integer value.
int IniTruthValue(const std::string& text);
// The integer rule: leading decimal digits (with sign), 0 when none.
int IniIntegerValue(const std::string& text);

// The display-name, copyright and version keys of "Mac".
void RunnerLoadGame_ReadMacInfo(const COptionsIni& ini);
// The orientation, "Debug" and "Trace" keys of "Mac".
void RunnerLoadGame_ReadMacSection(const COptionsIni& ini);
