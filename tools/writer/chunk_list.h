// The "FORM" container: magic "FORM", u32 length = file size - 8, then chunks
// back to back, each {4 tag bytes, u32 data length, data}. No padding is added
// between chunks; a builder that wants its successor aligned pads inside its
// own data (and so inside its length).
//
// Build() runs every chunk body twice: the first pass only collects the texts
// into the string table, so that the "STRG" chunk may stand anywhere in the
// list; the second pass writes, then every deferred offset is filled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/writer/context.h"

namespace vtwriter {

struct Chunk {
    std::string tag;  // four ASCII characters
    std::function<void(Context&)> body;
};

// A chunk whose data are the given bytes, taken as they are.
Chunk RawChunk(std::string tag, std::vector<uint8_t> data);

class ChunkList {
public:
    explicit ChunkList(FileFormat format = {}) : m_format(format) {}

    void Add(Chunk chunk);
    void Add(std::string tag, std::function<void(Context&)> body);
    void AddRaw(std::string tag, std::vector<uint8_t> data);

    // Texts added here before Build() come first in the "STRG" list, so their
    // indices are known in advance (string constants of bytecode).
    StringTable& Strings() { return m_strings; }
    const FileFormat& Format() const { return m_format; }

    // False with *error set when a deferred offset names something never
    // written (for example a sprite frame whose "TPAG" entry is missing).
    bool Build(std::vector<uint8_t>* file, std::string* error);
    // Build() that prints the error and aborts: for fixtures, where a failure
    // is a bug in the test.
    std::vector<uint8_t> Build();

private:
    void WriteAll(Context& c) const;

    FileFormat m_format;
    StringTable m_strings;
    std::vector<Chunk> m_chunks;
};

}  // namespace vtwriter
