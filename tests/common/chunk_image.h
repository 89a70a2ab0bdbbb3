// A small data image for loader tests: the given chunks (and the string
// chunk their texts need) in a "FORM" container, with the chunk bounds found
// by walking it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/runtime/data_view.h"
#include "tools/writer/chunk_list.h"

struct ChunkImage {
    std::vector<uint8_t> bytes;

    // The body [begin, end) of the first chunk with the tag; false when absent.
    bool Find(const char* tag, size_t* begin, size_t* end) const;
    // A view of the image set to the chunk (which must exist).
    CDataView ViewOf(const char* tag) const;
};

ChunkImage BuildChunkImage(std::vector<vtwriter::Chunk> chunks);
