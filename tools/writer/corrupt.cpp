// File inspection and corruption helpers (see corrupt.h).
#include "tools/writer/corrupt.h"

#include <cstring>

#include "tools/writer/byte_sink.h"

namespace vtwriter {

namespace {

// Locates chunks and list entries in a finished file by walking tags and lengths, then overwrites
// single words, cuts the file or appends to it. Lookups build on each other: a list record is
// found through its slot, the slot through its chunk, and words are read and written through the
// two bounds-checked little-endian helpers.
void CheckTag(const std::string& tag) {
    if (tag.size() != 4) WriterAbort("chunk tag \"" + tag + "\" is not four characters");
}

void FixContainerLength(FileBytes& file) {
    WriteU32(file, 4, static_cast<uint32_t>(file.size() - 8));
}

}  // namespace

uint32_t ReadU32(const FileBytes& file, size_t pos) {
    if (pos + 4 > file.size())
        WriterAbort("read past the end of the file at " + std::to_string(pos));
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(file[pos + i]) << (8 * i);
    return v;
}

void WriteU32(FileBytes& file, size_t pos, uint32_t value) {
    if (pos + 4 > file.size())
        WriterAbort("write past the end of the file at " + std::to_string(pos));
    for (int i = 0; i < 4; ++i) file[pos + i] = static_cast<uint8_t>(value >> (8 * i));
}

ChunkSpan FindChunk(const FileBytes& file, const std::string& tag, int nth) {
    CheckTag(tag);
    // The first chunk follows the container's own 8 bytes, its tag and length.
    size_t pos = 8;
    while (pos + 8 <= file.size()) {
        ChunkSpan span{pos, pos + 8, ReadU32(file, pos + 4)};
        // The counter drops only when the tag matches, because the comparison is evaluated first;
        // with nth 1 the first match is passed over and the second returned.
        if (std::memcmp(&file[pos], tag.data(), 4) == 0 && nth-- == 0) return span;
        pos = span.data + span.length;
    }
    WriterAbort("no chunk \"" + tag + "\" in the file");
}

bool HasChunk(const FileBytes& file, const std::string& tag) {
    CheckTag(tag);
    for (size_t pos = 8; pos + 8 <= file.size(); pos += 8 + ReadU32(file, pos + 4)) {
        if (std::memcmp(&file[pos], tag.data(), 4) == 0) return true;
    }
    return false;
}

size_t ListSlot(const FileBytes& file, const std::string& tag, int index) {
    ChunkSpan span = FindChunk(file, tag);
    const uint32_t count = ReadU32(file, span.data);
    if (index < 0 || static_cast<uint32_t>(index) >= count)
        WriterAbort("chunk \"" + tag + "\" has no entry " + std::to_string(index));
    // Skips the count word: with data at 100, entry 2 has its slot at 112.
    return span.data + 4 + 4 * static_cast<size_t>(index);
}

size_t ListRecord(const FileBytes& file, const std::string& tag, int index) {
    const uint32_t offset = ReadU32(file, ListSlot(file, tag, index));
    // A stored 0 marks an empty slot, not a position, so there is no record to return.
    if (offset == 0) WriterAbort("entry " + std::to_string(index) + " of \"" + tag + "\" is empty");
    return offset;
}

void SwapListEntries(FileBytes& file, const std::string& tag, int a, int b) {
    // Both slots are resolved before anything is written, so a bad index aborts with the file
    // unchanged. Only the offsets trade places; the records stay where they are.
    const size_t first = ListSlot(file, tag, a), second = ListSlot(file, tag, b);
    const uint32_t value = ReadU32(file, first);
    WriteU32(file, first, ReadU32(file, second));
    WriteU32(file, second, value);
}

void SetContainerLength(FileBytes& file, uint32_t value) {
    WriteU32(file, 4, value);
}

void Truncate(FileBytes& file, size_t size, bool fixContainerLength) {
    if (size > file.size()) WriterAbort("truncating to a larger size");
    file.resize(size);
    // Below 8 bytes there is no complete length word left to correct, and the subtraction would
    // wrap.
    if (fixContainerLength && size >= 8) FixContainerLength(file);
}

void SetOffsetOutOfRange(FileBytes& file, size_t pos) {
    WriteU32(file, pos, static_cast<uint32_t>(file.size()));
}

void RenameChunk(FileBytes& file, const std::string& tag, const std::string& newTag) {
    // Checked before the copy below, which takes exactly four bytes from the new tag.
    CheckTag(newTag);
    ChunkSpan span = FindChunk(file, tag);
    std::memcpy(&file[span.header], newTag.data(), 4);
}

void AppendChunk(FileBytes& file, const std::string& tag, const std::vector<uint8_t>& data) {
    CheckTag(tag);
    file.insert(file.end(), tag.begin(), tag.end());
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
    file.insert(file.end(), data.begin(), data.end());
    // Comes last because the container length is derived from the final file size.
    FixContainerLength(file);
}

void OverrunChunk(FileBytes& file, const std::string& tag, uint32_t extra) {
    ChunkSpan span = FindChunk(file, tag);
    // Counted from the chunk's data: in a 1000-byte file with data at 900, an extra of 1 stores
    // 101, so the chunk claims to end at 1001.
    WriteU32(file, span.header + 4, static_cast<uint32_t>(file.size() - span.data + extra));
}

}  // namespace vtwriter
