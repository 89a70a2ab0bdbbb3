/*
 * Checks and lists the chunks of a FORM container held in memory: an 8-byte header, then chunks
 * that each have a 4-byte tag, a little-endian length and that many bytes of data.
 * Chunk_ReadDirectory first has Chunk_CheckContainer walk the whole file, which words an error for
 * the first thing that does not fit, and only then collects the spans with a ChunkCursor. The
 * cursor repeats the bounds tests but stops without a message. The magic is a separate question,
 * answered by Chunk_HasFormMagic alone. Spans hold offsets into the image, not copies.
 */
#include "engine/data/chunk_container.h"

#include <cstdio>
#include <cstring>

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: 10 01 00 00 in hex
// reads as 272.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

bool Chunk_HasFormMagic(const uint8_t* image, size_t size) {
    if (!image || size < 4) return false;
    // Accepts the tag in either byte order.
    return std::memcmp(image, "FORM", 4) == 0 || std::memcmp(image, "MROF", 4) == 0;
}

bool ChunkCursor::Next(ChunkSpan* chunk) {
    // The first test keeps the unsigned subtraction from wrapping.
    if (m_offset >= m_size || m_size - m_offset < 8) return false;
    ChunkSpan c;
    c.header = m_offset;
    c.data = m_offset + 8;
    c.tagWord = ReadU32(m_image + m_offset);
    c.length = ReadU32(m_image + m_offset + 4);
    for (int i = 0; i < 4; ++i) {
        const char ch = static_cast<char>(m_image[m_offset + i]);
        // Only the readable tag is altered; tagWord keeps the raw bytes.
        c.tag[i] = (ch >= 32 && ch < 127) ? ch : '?';
    }
    // Compared with the bytes left instead of adding to an offset, which could overflow. On
    // failure neither the cursor nor the caller's span has changed.
    if (c.length > m_size - c.data) return false;
    m_offset = c.data + c.length;
    *chunk = c;
    return true;
}

bool Chunk_CheckContainer(const uint8_t* image, size_t size, std::string* error) {
    char text[160];
    if (!image || size < 8) {
        std::snprintf(text, sizeof text, "the file is too small for a container (%zu bytes)",
                      image ? size : 0);
        *error = text;
        return false;
    }
    const uint32_t length = ReadU32(image + 4);
    // The length excludes the header itself: a file of 1000 bytes must state 992.
    if (static_cast<uint64_t>(length) != static_cast<uint64_t>(size) - 8) {
        std::snprintf(text, sizeof text,
                      "container length %u does not match the file size %zu (expected %zu)", length,
                      size, size - 8);
        *error = text;
        return false;
    }
    size_t offset = 8;
    while (offset < size) {
        if (size - offset < 8) {
            std::snprintf(text, sizeof text, "chunk header at %zu runs past the end of the file",
                          offset);
            *error = text;
            return false;
        }
        const uint32_t chunkLength = ReadU32(image + offset + 4);
        if (chunkLength > size - offset - 8) {
            char tag[5] = {};
            for (int i = 0; i < 4; ++i) {
                const char ch = static_cast<char>(image[offset + i]);
                tag[i] = (ch >= 32 && ch < 127) ? ch : '?';
            }
            std::snprintf(text, sizeof text,
                          "chunk %s at %zu: length %u runs past the end of the file", tag, offset,
                          chunkLength);
            *error = text;
            return false;
        }
        // Even an empty chunk advances by 8, so the loop always ends.
        offset += 8 + size_t{chunkLength};
    }
    return true;
}

bool Chunk_ReadDirectory(const uint8_t* image, size_t size, std::vector<ChunkSpan>* chunks,
                         std::string* error) {
    // Cleared first, so a failed check leaves an empty list, not an old one.
    chunks->clear();
    if (!Chunk_CheckContainer(image, size, error)) return false;
    ChunkCursor cursor(image, size);
    for (ChunkSpan c; cursor.Next(&c);) chunks->push_back(c);
    return true;
}
