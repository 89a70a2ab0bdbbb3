// chunkcheck FILE: the least a program can do to read a game data file, the
// yardstick of the runner's start-up. It links the chunk container and
// nothing else of the engine, reads the whole file into one block as the
// runner does, checks the container, walks its chunks and folds every byte
// of each chunk's data into a checksum, so each page of the file is read
// once. It prints the chunk count, the bytes walked and the checksum; exit
// status 0, or 1 when the file cannot be read or is no container.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/chunk_container.h"

namespace {

// The whole file in one block of the C library's heap, or null.
uint8_t* ReadWhole(const char* path, size_t* size) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    uint8_t* block = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
            if (block && std::fread(block, 1, static_cast<size_t>(length), f) !=
                             static_cast<size_t>(length)) {
                std::free(block);
                block = nullptr;
            }
            *size = static_cast<size_t>(length);
        }
    }
    std::fclose(f);
    return block;
}

// FNV-1a over 64-bit words (the tail bytes one by one).
uint64_t Fold(uint64_t hash, const uint8_t* data, size_t length) {
    constexpr uint64_t kPrime = 1099511628211ull;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * kPrime;
    }
    for (; i < length; ++i) hash = (hash ^ data[i]) * kPrime;
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: chunkcheck FILE\n");
        return 1;
    }
    size_t size = 0;
    uint8_t* image = ReadWhole(argv[1], &size);
    if (!image) {
        std::fprintf(stderr, "chunkcheck: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string error;
    if (!Chunk_HasFormMagic(image, size) || !Chunk_CheckContainer(image, size, &error)) {
        std::fprintf(stderr, "chunkcheck: %s is no container%s%s\n", argv[1],
                     error.empty() ? "" : ": ", error.c_str());
        std::free(image);
        return 1;
    }
    uint64_t hash = 14695981039346656037ull;
    size_t chunks = 0, bytes = 0;
    ChunkCursor cursor(image, size);
    for (ChunkSpan c; cursor.Next(&c);) {
        hash = Fold(hash ^ c.tagWord, image + c.data, c.length);
        ++chunks;
        bytes += c.length;
    }
    std::printf("%zu chunks, %zu bytes of data, checksum %016llx\n", chunks, bytes,
                static_cast<unsigned long long>(hash));
    std::free(image);
    return 0;
}
