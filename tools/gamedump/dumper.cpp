/*
 * Gives the dump functions their shared reading and printing of strings, offset lists, page
 * entries and raw blocks. Prepare has to run before them: it sets the format version and
 * generation that choose the record layouts, and fills the map PageEntry searches. Reads go
 * through one reader, and its failed state ends the loops and mutes Print, so callers can test for
 * failure late.
 */
#include <zlib.h>

#include <cstdarg>

#include "tools/gamedump/dump.h"

void Dumper::Prepare(const std::vector<ChunkSpan>& chunks) {
    for (const ChunkSpan& c : chunks) {
        Enter(c);
        if (c.tagWord == ChunkTag("GEN8") || c.tagWord == ChunkTag("GEN7") ||
            c.tagWord == ChunkTag("GENL")) {
            formatVersion = v.U8(c.data + 1, "format version");
            secondGeneration = I(c.data + 44, "project generation") > 1;
        } else if (c.tagWord == ChunkTag("TPAG") && c.length > 0) {
            const uint32_t count = v.ListCount(c.data, 4, "page entry count");
            // The map goes from a record's file offset to its index, as other records refer to
            // page entries by offset.
            for (uint32_t i = 0; i < count && !v.Failed(); ++i)
                pageEntries[U(c.data + 4 + 4 * size_t{i}, "page entry")] = i;
        }
    }
}

std::string Dumper::S(size_t at, const char* field) {
    const char* s = v.String(v.U32(at, field), field);
    return s ? s : "";
}

void Dumper::List(size_t at, size_t minSize, const char* field,
                  const std::function<void(uint32_t, uint32_t)>& fn) {
    const uint32_t count = v.ListCount(at, 4, field);
    for (uint32_t i = 0; i < count && !v.Failed(); ++i) {
        const uint32_t record = v.RecordAt(v.U32(at + 4 + 4 * size_t{i}, field), minSize, field);
        // A skipped record still uses up its index, so later ones keep their numbers.
        if (record != 0 && !v.Failed()) fn(i, record);
    }
}

std::string Dumper::PageEntry(size_t at, const char* field) {
    const uint32_t offset = U(at, field);
    if (offset == 0) return "no page entry";
    const auto it = pageEntries.find(offset);
    if (it == pageEntries.end()) return "a page entry outside \"TPAG\"";
    return "page entry " + std::to_string(it->second);
}

std::string Dumper::Block(size_t at, size_t length, const char* field) {
    const uint8_t* bytes = v.Bytes(at, length, field);
    if (!bytes) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%zu bytes, crc %08lx", length,
                  crc32(0, bytes, static_cast<uInt>(length)));
    return text;
}

void Dumper::Print(const char* fmt, ...) {
    if (v.Failed()) return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(m_out, fmt, args);
    va_end(args);
}
