// Finding things in a finished data file and breaking them on purpose, for
// tests of the reader's checks. Every helper works on the bytes of a whole file
// ("FORM" container) and aborts when asked for something the file lacks, so a
// broken fixture never passes silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vtwriter {

using FileBytes = std::vector<uint8_t>;

struct ChunkSpan {
    size_t header = 0;  // position of the tag
    size_t data = 0;    // position of the first data byte
    uint32_t length = 0;
};

uint32_t ReadU32(const FileBytes& file, size_t pos);
void WriteU32(FileBytes& file, size_t pos, uint32_t value);

// The nth chunk with this tag, walking the container from its first chunk.
ChunkSpan FindChunk(const FileBytes& file, const std::string& tag, int nth = 0);
bool HasChunk(const FileBytes& file, const std::string& tag);
// Position of the offset word of entry i of a chunk that starts with a list.
size_t ListSlot(const FileBytes& file, const std::string& tag, int index);
// File offset of the record of entry i of such a list (the stored offset).
size_t ListRecord(const FileBytes& file, const std::string& tag, int index);

// Entries a and b of a chunk that starts with a list trade places (two code
// entries swapped, as a data file out of step with its compiled game has them).
void SwapListEntries(FileBytes& file, const std::string& tag, int a, int b);

// Container length word set to a value other than file size - 8.
void SetContainerLength(FileBytes& file, uint32_t value);
// Cut the file at size; by default the container length is made to match, so
// that the reader meets the cut inside a chunk rather than at the container.
void Truncate(FileBytes& file, size_t size, bool fixContainerLength = true);
// The offset field at pos made to point at the first byte past the file.
void SetOffsetOutOfRange(FileBytes& file, size_t pos);
// The tag of the nth chunk named tag replaced (an unknown tag for the reader).
void RenameChunk(FileBytes& file, const std::string& tag, const std::string& newTag);
// A chunk appended at the end; the container length follows.
void AppendChunk(FileBytes& file, const std::string& tag, const std::vector<uint8_t>& data);
// The chunk's length word set so that its data run extra bytes past the file.
void OverrunChunk(FileBytes& file, const std::string& tag, uint32_t extra = 1);

}  // namespace vtwriter
