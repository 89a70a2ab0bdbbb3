// Secure map files: a device stamp, then the Base64 text of the map's JSON
// text with its terminating zero byte (the file itself has no terminator).
//
// The stamp is 80 lower-case hexadecimal characters: two SHA-1 digests whose
// words are interleaved, the first over the device id with a three-digit
// number inserted, the second over that number (both inputs with their zero
// byte); number and place come from the id. A file is accepted only on the
// device that wrote it. This is a device binding, not secrecy: anyone with
// the id can forge the stamp.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;

constexpr int64_t kDsSecureStampLength = 80;

// The stamp of this device.
std::string DsMapSecureStamp();
// The whole file of a map ("{ }" for a handle naming no map).
std::string DsMapSecureText(int32_t map);
// A new map from file bytes; -1 for fewer than 80 bytes, another device's
// stamp, or text that is not a JSON object.
int32_t DsMapSecureLoad(const uint8_t* bytes, int64_t length);

// The buffer forms: the same bytes written as text at the buffer's position
// (the buffer write's result) and read from its position to its end.
int32_t DsMapSecureSaveToBuffer(IBuffer* buffer, int32_t map);
int32_t DsMapSecureLoadFromBuffer(const IBuffer* buffer);
