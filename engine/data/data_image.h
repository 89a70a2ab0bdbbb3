// The data image: the whole game data file, read once into one private,
// writable memory-manager block that stays for the run. Records are read in
// place through 32-bit offsets from its first byte; a few loaders patch words
// in it (bytecode, occurrence chains, texture-page indices, room code ids), so
// it is always a copy the runner owns, never a view of someone else's memory.
#pragma once

#include <cstddef>
#include <cstdint>

// Replaces the image by a private copy of size bytes (a previous image is
// freed). False when the copy cannot be allocated; size 0 makes an empty image.
bool DataImage_CopyFrom(const void* data, size_t size);
// Takes ownership of a memory-manager block of size bytes as the image.
void DataImage_Adopt(void* block, size_t size);
// Frees the image; start null, size 0 afterwards.
void DataImage_Release();

uint8_t* DataImage_Start();
size_t DataImage_Size();

// True when p lies inside the image [start, start + size): owners of texts and
// blocks that may point into it must not free them.
bool IsGameDataPointer(const void* p);
