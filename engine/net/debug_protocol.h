// The remote debugger's bytes on the wire: the request header, the reader of
// a request's data and the writer of a reply.
//
// Every word is little-endian.
//   request  u32 0xBE11C0DE, u32 44, u32 total size in bytes, u32 command,
//            then the command's data
//   reply    u32 0xBE11C0DE, u32 total size (written last), u32 command,
//            then the reply data
//   strings  u32 byte count with the terminating zero, the bytes, the zero;
//            a missing string is written as "<null>"
// A request's total size counts its header; one below 16 or above the
// largest request a debugger may send is refused before anything is kept
// for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kDebugRequestTag = 44;
constexpr uint32_t kDebugHeaderSize = 16;
// The largest request: the framed-packet bound of the game's own sockets.
constexpr uint32_t kDebugMaxRequest = 1u << 20;

enum class DebugHeaderResult { Complete, NeedMore, Bad };

struct CDebugRequestHeader {
    uint32_t size = 0;
    uint32_t command = 0;
};

// Reads the header at p when available bytes hold it: Complete when the
// whole request is there, NeedMore when more bytes must come first, Bad (the
// reason in *error) when the bytes are not a request or its size is out of
// bounds.
DebugHeaderResult Debug_ReadRequestHeader(const uint8_t* p, size_t available,
                                          CDebugRequestHeader* header, std::string* error);

// Reads a request's data front to back. Every read checks the bytes left; the
// first that fails marks the reader failed (later reads fail too) and names
// what was missing.
class CDebugReader {
public:
    CDebugReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool U32(uint32_t* out);
    bool S32(int32_t* out);
    bool U64(uint64_t* out);
    bool F64(double* out);
    // A string as the writer writes it; its count must include the zero and
    // fit in the bytes left.
    bool String(std::string* out);
    // n raw bytes, left in place.
    bool Bytes(size_t n, const uint8_t** out);
    size_t Left() const { return m_size - m_at; }
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    void Fail(const std::string& what);

private:
    bool Take(size_t n, const char* what, const uint8_t** out);
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    std::string m_error;
};

class CDebugWriter {
public:
    void U16(uint16_t v);
    void U32(uint32_t v);
    void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void F32(float v);
    void F64(double v);
    void String(const char* text);
    void Bytes(const uint8_t* p, size_t n);
    void PatchU32(size_t at, uint32_t v);
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_bytes; }
    std::vector<uint8_t>& Data() { return m_bytes; }
    void Clear() { m_bytes.clear(); }

private:
    std::vector<uint8_t> m_bytes;
};
