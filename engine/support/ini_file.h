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
//
// Storage: the document keeps the text it was parsed from, and names and
// values are views of it; a name or value a script writes gets a block of
// its own. Opening a file therefore makes no string per key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // A document backed by the file name: parsed from the save area when the
    // name exists there, else from the bundle; empty when neither has it.
    // False for an empty document.
    bool Open(const char* fileName);
    // A document parsed from the text; never written to a file.
    void ParseText(const char* text, size_t length);

    // The value, valid until the document next changes; null when absent.
    const std::string_view* ReadString(const char* section, const char* key) const;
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
    size_t SectionCount() const { return m_sections.size() - m_deadSections; }

    ~IniFile();

private:
    // A name and its value: views of the parsed text, or of a block of
    // m_written once a script wrote the key (the block starts with the
    // name). A deleted key has a null name view (an empty name read from the
    // text is not null).
    struct Key {
        std::string_view name, value;
    };
    static constexpr uint32_t kNone = UINT32_MAX;
    struct KeyIndex {
        std::unordered_map<std::string_view, uint32_t> index;
        std::vector<uint32_t> hidden;
    };
    // A deleted section has a null name view and no keys; it keeps its place
    // until enough of them are gathered to be worth moving the rest.
    struct Section {
        std::string_view name;  // of the text, or a block of m_written
        uint32_t first = 0;     // its parsed keys: m_parsed[first, first + count)
        uint32_t count = 0;
        std::vector<Key> added;  // keys written later; all oldest first
        uint32_t deadAdded = 0;  // deleted keys among added, which keep their place
        // Each name to the key a newest-first scan finds, built at the first
        // lookup in a section of more than a few keys and kept up to date
        // by writes and deletes: parsed keys by their place (0 .. count - 1),
        // added ones by count + their place in added. Its names view the
        // keys' own bytes. hidden gives, for each key, the older key of its
        // name that it hides (kNone for none), which a delete of it uncovers.
        // Only gathering the deleted added keys (which moves the rest)
        // drops the index, to be built again when next needed.
        // Held apart, so that a section (and the growth of the sections)
        // stays small in a document of many small sections.
        std::unique_ptr<KeyIndex> keys;  // null until built
    };
    struct FreeText {
        void operator()(char* text) const;
    };

    // Parses the document's own text (m_text, length bytes).
    void Parse(size_t length);
    void Reset();
    // Newest first; through the sections' index once there are more than a
    // few.
    const Section* FindSection(const char* name) const;
    Section* FindSection(const char* name);
    void BuildSectionIndex() const;
    // Newest first: the added keys from the back, then the parsed ones.
    // Through the section's index once it holds more than a few keys.
    Key* FindKey(Section& section, const char* name) const;
    void BuildIndex(Section& section) const;
    Key* KeyAt(Section& section, uint32_t ref) const;
    uint32_t RefOf(const Section& section, const Key* key) const;
    // Drops the deleted added keys of the section, and its index.
    static void Gather(Section& section);
    // Copies a and b into one new block of m_written and points them at it.
    void Keep(std::string_view* a, std::string_view* b);
    // Frees the block of m_written that starts at the view, if it is one.
    void Forget(std::string_view name);
    // The parsed-key table of the last document closed, kept for the next
    // one: a document of many keys then fills memory the process already
    // has, instead of pages the system maps afresh on every open.
    static std::vector<Key>& SpareKeys();

    std::string m_path;
    std::unique_ptr<char, FreeText> m_text;  // a memory-manager block
    std::vector<Section> m_sections;         // oldest first, deleted ones included
    size_t m_deadSections = 0;
    // The sections' index, as a section's index of its keys: each name to
    // the newest section of it, and for each section the older one of its
    // name that it hides. Built at the first lookup among more than a few
    // sections, kept up to date by writes and deletes, dropped when the
    // deleted sections are gathered.
    mutable std::unordered_map<std::string_view, uint32_t> m_sectionIndex;
    mutable std::vector<uint32_t> m_hiddenSections;
    mutable bool m_sectionsIndexed = false;
    std::vector<Key> m_parsed;
    std::unordered_map<const char*, std::unique_ptr<char[]>> m_written;
    bool m_dirty = false;
};
