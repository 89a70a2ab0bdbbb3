// Bounds-checked reading of the loaded data image. Every loader reads records
// through a CDataView: offsets, lengths, counts and strings must lie inside the
// image (list counts inside their chunk). The first failed check is kept as
// the view's error, naming the chunk and field; later reads give 0 / null, so
// a loader can read a whole record and test Failed() once before using it.
//
// A view made on a writable image can also patch words in place (bytecode
// translation, occurrence chains, texture-page indices); a view on a const
// image refuses every write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CDataView {
public:
    CDataView(const uint8_t* image, size_t imageSize);
    CDataView(uint8_t* image, size_t imageSize);

    // Names the chunk being read and limits list checks to its body [begin, end).
    void SetChunk(const char* tag, size_t bodyBegin, size_t bodyEnd);
    const std::string& Chunk() const { return m_chunk; }
    size_t ChunkBegin() const { return m_chunkBegin; }
    size_t ChunkEnd() const { return m_chunkEnd; }

    const uint8_t* Image() const { return m_image; }
    size_t ImageSize() const { return m_size; }

    // Little-endian reads at an image offset; 0 and an error when out of range.
    uint8_t U8(size_t offset, const char* field);
    uint16_t U16(size_t offset, const char* field);
    int16_t I16(size_t offset, const char* field) {
        return static_cast<int16_t>(U16(offset, field));
    }
    uint32_t U32(size_t offset, const char* field);
    int32_t I32(size_t offset, const char* field) {
        return static_cast<int32_t>(U32(offset, field));
    }
    uint64_t U64(size_t offset, const char* field);
    float F32(size_t offset, const char* field);
    double F64(size_t offset, const char* field);

    // The NUL-terminated text at an image offset. Offset 0 means absent and
    // gives null without an error; otherwise the text and its NUL must lie in
    // the image.
    const char* String(uint32_t offset, const char* field);
    // A block of len bytes at an image offset, or null with an error.
    const uint8_t* Bytes(size_t offset, size_t len, const char* field);
    // True when count elements of elementSize bytes starting at offset fit in
    // the current chunk body (count < 0 fails).
    bool CheckList(size_t offset, int64_t count, size_t elementSize, const char* field);
    // True when [offset, offset + len) lies in the image.
    bool InImage(size_t offset, size_t len) const;

    // True when [offset, offset + len) lies in the current chunk body.
    bool CheckInChunk(size_t offset, size_t len, const char* field);

    // The count word of a list at offset, checked so that count elements of
    // elementSize bytes after it fit in the chunk body; 0 on failure.
    uint32_t ListCount(size_t offset, size_t elementSize, const char* field);
    // A record offset read from the file: non-zero and with minSize bytes
    // inside the image. 0 (absent) is returned as 0 without an error.
    uint32_t RecordAt(uint32_t offset, size_t minSize, const char* field);

    // Little-endian writes; false (and an error) when out of range or when the
    // image is read-only.
    bool PutU16(size_t offset, uint16_t value, const char* field);
    bool PutU32(size_t offset, uint32_t value, const char* field);
    bool Writable() const { return m_writable != nullptr; }

    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // Records a failure (only the first is kept); returns false for chaining.
    bool Fail(const char* field, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void ClearError() { m_error.clear(); }

private:
    const uint8_t* Need(size_t offset, size_t len, const char* field);

    uint8_t* WritePtr(size_t offset, size_t len, const char* field);

    const uint8_t* m_image;
    uint8_t* m_writable = nullptr;
    size_t m_size;
    std::string m_chunk = "FORM";
    size_t m_chunkBegin = 0;
    size_t m_chunkEnd = 0;
    std::string m_error;
};
