// The "FORM" container shared by the data file and its debug companion:
//   0 magic "FORM"; 4 u32 container length = file size - 8; 8 chunks.
// A chunk is {4 tag bytes, u32 data length, data}; the next chunk starts right
// after the data, with no padding. The directory reader checks the container
// length and that every chunk header and body lies inside the file, so the
// loaders only ever see chunk bodies that exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ChunkSpan {
    uint32_t tagWord = 0;  // the four tag bytes as one little-endian word
    char tag[5] = {};      // the tag as text (non-printable bytes shown as '?')
    size_t header = 0;     // position of the tag
    size_t data = 0;       // position of the first data byte
    uint32_t length = 0;   // data length
};

// The tag word of a four-character tag ("GEN8").
constexpr uint32_t ChunkTag(const char (&t)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24);
}

// The same for a tag given at run time (four characters).
inline uint32_t ChunkTagWord(const char* t) {
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24);
}

// True when the first four bytes are "FORM" or the same bytes reversed.
bool Chunk_HasFormMagic(const uint8_t* image, size_t size);

// Checks a container: its length word is size - 8 and every chunk header and
// body lies inside the file. False with *error set otherwise. The magic
// itself is not checked here. Nothing is kept, so a file of millions of
// chunks costs no memory to check or to walk.
bool Chunk_CheckContainer(const uint8_t* image, size_t size, std::string* error);

// Walks the chunks of a container Chunk_CheckContainer accepted, in file order:
//   ChunkCursor cursor(image, size);
//   for (ChunkSpan c; cursor.Next(&c);) ...
class ChunkCursor {
public:
    ChunkCursor(const uint8_t* image, size_t size) : m_image(image), m_size(size) {}
    // The next chunk; false at the end (or at a header that does not fit).
    bool Next(ChunkSpan* chunk);

private:
    const uint8_t* m_image;
    size_t m_size;
    size_t m_offset = 8;
};

// Lists the chunks of a container (the tools print them all). False with
// *error set as Chunk_CheckContainer sets it.
bool Chunk_ReadDirectory(const uint8_t* image, size_t size, std::vector<ChunkSpan>* chunks,
                         std::string* error);
