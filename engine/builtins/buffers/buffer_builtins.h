// The buffer built-ins (the 39 names beginning buffer_) and the Base64 forms
// of the buffer operations, which use the engine's Base64 coder.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;

// "Buffers..": registers the family in its fixed order.
void RegisterBufferFunctions();

// The range (clamped as the whole-range operations clamp) as Base64 text.
std::string Buffer_Base64Encode(const IBuffer& buffer, int32_t offset, int32_t count);
// Decodes the text into a zero-filled block of (length * 3) / 4 + 4 bytes and
// copies count bytes of it (-1: all) to destOffset, growing a grow buffer or
// one of size 0; false for a null text.
bool Buffer_Base64Decode(IBuffer* buffer, const char* text, int32_t destOffset, int32_t count);
