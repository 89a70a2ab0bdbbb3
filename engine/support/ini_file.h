// INI documents: the runner's options file and everything the ini_ built-ins
// store (the game keeps its progress and settings in them).
//
// Text form read: "[name]" opens a section (its name is every byte up to the
// next ']', not trimmed); "key = value" lines fill it; ';' and '#' start a
// comment wherever blanks are skipped, up to the line end. A value in single
// or double quotes runs to the closing quote (the rest of its line is
// ignored), otherwise to the line end or a comment, trailing blanks removed.
// A key with nothing after '=' on its line does not exist; a line without
// '=' joins the name of the next key; anything before the first section is
// ignored. Parsing never fails.
//
// Order: sections and keys are listed newest first, while parsing as well as
// when written, so lookups find the last occurrence in the text, and the text
// produced lists everything in reverse. Names compare byte for byte.
//
// Text form written: "[name]" CR LF, then per key name="value" CR LF; no
// comments, no blank lines. A document read from a file writes itself back
// to that name in the save area when its text is produced after a change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IniFile {
public:
    IniFile() = default;

    // A document backed by the file name: parsed from the save area when the
    // name exists there, else from the bundle; empty when neither has it.
    // False for an empty document.
    bool Open(const char* fileName);
    // A document parsed from the text; never written to a file.
    void ParseText(const char* text, size_t length);

    const std::string* ReadString(const char* section, const char* key) const;
    int32_t ReadInt(const char* section, const char* key, int32_t fallback) const;
    bool KeyExists(const char* section, const char* key) const;
    bool SectionExists(const char* section) const;
    // Section "SYSTEM_COMMAND", key "INI_FILE_FLUSH", value "NOW" writes the
    // file at once and stores nothing. False for a missing section or key.
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The document's text; written to its file when it changed since the last
    // text was produced. The changes stay unsaved (Dirty) while that write
    // fails.
    std::string GetText();

    bool Dirty() const { return m_dirty; }
    const std::string& Path() const { return m_path; }
    size_t SectionCount() const { return m_sections.size(); }

private:
    struct Key {
        std::string name, value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;  // oldest first: lookups walk from the back
    };

    void Parse(const char* text, size_t length);
    const Section* FindSection(const char* name) const;
    Section* FindSection(const char* name);
    static const Key* FindKey(const Section& section, const char* name);

    std::string m_path;
    std::vector<Section> m_sections;  // oldest first
    bool m_dirty = false;
};
