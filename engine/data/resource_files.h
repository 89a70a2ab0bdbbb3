// Files that resources load at run time (images, fonts, vector sprites): read
// whole from the save area when the name is there, else from the bundle, and
// images told apart by their first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/runtime/memory_manager.h"

struct ResourceBlockFree {
    void operator()(void* p) const { VT_FREE(p); }
};
using ResourceBlock = std::unique_ptr<uint8_t, ResourceBlockFree>;

// Whether a name is an http:// or https:// address.
bool ResourceIsWebAddress(const char* name);
// The map of the "image loaded" event (sub-type 60) of a download into the
// asset at index: "filename" (the address), "id", "http_status" and
// "status" (0 when bytes arrived, else -1); returns the event's sub-type.
int32_t ResourceImageLoadedEvent(const std::string& url, int32_t index, int32_t httpStatus,
                                 int32_t received, int32_t* map);
// Whether a file name is in the save area or the bundle. Addresses (http://,
// https://) are not fetched by this runner, so they count as missing (a
// debug line names the kind of resource asked for).
bool ResourceFileFound(const char* kind, const char* name);
// The whole file, or null (length 0) when it is in neither place or empty.
ResourceBlock ReadResourceFile(const char* name, size_t* length);

bool IsJpegData(const uint8_t* data, size_t length);
bool IsGifData(const uint8_t* data, size_t length);
bool IsPngData(const uint8_t* data, size_t length);
