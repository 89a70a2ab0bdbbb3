// Shared state of one data-file write: the byte sink, the string table, the
// format switches that change record layouts, and anchors (labels that one
// chunk places and others point at, such as texture-page entries or the
// bytecode of a code entry).
//
// Strings: every text lives once in the string table and is written by the
// "STRG" chunk as {u32 byte length, bytes, NUL}. A string reference inside a
// record is the file offset of the first character (length word + 4); the
// "STRG" list points at the length word.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/writer/byte_sink.h"

namespace vtwriter {

// Layout switches of the whole file, taken from the header.
struct FileFormat {
    int version = 15;               // data format version (header byte 1)
    bool secondGeneration = false;  // project generation > 1
};

// Ordered, de-duplicated texts. Index = position in the "STRG" list.
class StringTable {
public:
    int Index(const std::string& text);  // adds the text when new
    int Find(const std::string& text) const;
    int Count() const { return static_cast<int>(m_texts.size()); }
    const std::string& At(int index) const { return m_texts[index]; }
    // After Freeze a new text is a writer bug (builders must be deterministic).
    void Freeze() { m_frozen = true; }

private:
    std::vector<std::string> m_texts;
    std::unordered_map<std::string, int> m_index;
    bool m_frozen = false;
};

enum class AnchorKind {
    PageEntry,     // "TPAG" entry i
    CodeBytecode,  // first bytecode byte of "CODE" entry i
    Texture,       // image data of "TXTR" entry i
};

class Context {
public:
    Context(ByteSink& out, StringTable& strings, FileFormat format)
        : out(out), strings(strings), format(format) {}

    ByteSink& out;
    StringTable& strings;
    const FileFormat format;

    // Writes a string reference (offset of the first character).
    void StrRef(const std::string& text);
    // Writes a string reference, or 0 when the text is absent.
    void OptStrRef(const std::optional<std::string>& text);
    // Label of the length word of string index i (placed by the "STRG" chunk).
    Label StringLabel(int index);
    Label Anchor(AnchorKind kind, int index);

private:
    std::vector<Label> m_stringLabels;
    std::map<std::pair<AnchorKind, int>, Label> m_anchors;
};

// A list as the file stores it: u32 count, then count u32 offsets, 0 for an
// empty slot; the records follow the offsets, each starting 4-byte aligned.
template <class T, class WriteRecord>
void WriteList(Context& c, const std::vector<std::optional<T>>& items, const char* what,
               WriteRecord writeRecord) {
    c.out.U32(static_cast<uint32_t>(items.size()));
    std::vector<Label> labels(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]) labels[i] = c.out.NewLabel(std::string(what) + " " + std::to_string(i));
        c.out.Offset(labels[i]);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        c.out.Align(4);
        c.out.Place(labels[i]);
        writeRecord(*items[i], static_cast<int>(i));
    }
}

// Same for lists without empty slots.
template <class T, class WriteRecord>
void WriteDenseList(Context& c, const std::vector<T>& items, const char* what,
                    WriteRecord writeRecord) {
    c.out.U32(static_cast<uint32_t>(items.size()));
    std::vector<Label> labels(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        labels[i] = c.out.NewLabel(std::string(what) + " " + std::to_string(i));
        c.out.Offset(labels[i]);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        c.out.Align(4);
        c.out.Place(labels[i]);
        writeRecord(items[i], static_cast<int>(i));
    }
}

}  // namespace vtwriter
