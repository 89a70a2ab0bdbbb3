/*
 * Builds a chunk container in memory and finds chunks in it by walking their headers, each a
 * four-byte tag and a little-endian length. ViewOf relies on Find for the bounds it sets on the
 * view.
 */
#include "tests/common/chunk_image.h"

#include <cstring>
#include <utility>

#include "tools/writer/code_chunks.h"

namespace {

uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

bool ChunkImage::Find(const char* tag, size_t* begin, size_t* end) const {
    // Skips the container's own tag and length.
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const size_t length = ReadU32(bytes, at + 4);
        if (std::memcmp(&bytes[at], tag, 4) == 0) {
            *begin = at + 8;
            *end = at + 8 + length;
            return true;
        }
        // A 12-byte body whose header is at 8 puts the next header at 28.
        at += 8 + length;
    }
    return false;
}

CDataView ChunkImage::ViewOf(const char* tag) const {
    CDataView view(bytes.data(), bytes.size());
    size_t begin = 0;
    size_t end = 0;
    if (Find(tag, &begin, &end)) view.SetChunk(tag, begin, end);
    return view;
}

ChunkImage BuildChunkImage(std::vector<vtwriter::Chunk> chunks) {
    vtwriter::ChunkList list;
    for (vtwriter::Chunk& c : chunks) list.Add(std::move(c));
    list.Add(vtwriter::StringsChunk());
    return ChunkImage{list.Build()};
}
