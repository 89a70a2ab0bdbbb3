// The one file writer of the seed generators: each seed is a file of its
// corpus folder, written whole or reported on standard error.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes the bytes to DIR/NAME, making DIR first when it is missing. False,
// after a line on standard error, when the file cannot be written whole.
inline bool Seed_Write(const std::string& dir, const std::string& name, const void* data, size_t size) {
    mkdir(dir.c_str(), 0775);
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(data, 1, size, f) == size;
    if ((f && std::fclose(f) != 0) || !ok) {
        std::fprintf(stderr, "cannot write the seed %s\n", path.c_str());
        return false;
    }
    return true;
}

inline bool Seed_Write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    return Seed_Write(dir, name, bytes.data(), bytes.size());
}

inline bool Seed_Write(const std::string& dir, const std::string& name, const std::string& bytes) {
    return Seed_Write(dir, name, bytes.data(), bytes.size());
}
