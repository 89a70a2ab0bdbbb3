// CByteStream: a growable in-memory byte stream with one read/write position.
//
// Every multi-byte value is little-endian. A stream being written keeps the
// capacity of its buffer in size and the length written in position; a stream
// being read has its data length in size. Encodings built from the typed
// operations:
//   integer          int32, 4 bytes
//   64-bit integer   int64, 8 bytes
//   real             IEEE double, 8 bytes
//   boolean          int32 0 or 1 (read back as true when any byte is non-zero)
//   string           int32 byte length, then the bytes, no terminator
//   sub-stream       int32 byte length, then the bytes
//   compressed block int32 length of the zlib data, then one zlib stream
//
// Buffers come from the memory manager. A borrowed stream reads (or rewrites in
// place) bytes that belong to someone else and never frees or grows them; a
// write that needs more room first gives it a private copy.
//
// Every read checks the bytes it needs against the data: a read that does not
// fit gives 0 / false / null and leaves the position where it was.
//
// Dependencies: zlib (compressed blocks). LoadFromFile reads through the
// save-area and bundle file services and is defined beside them
// (engine/support/byte_stream_file.cpp).
#pragma once

#include <cstdint>
#include <cstring>

class CByteStream {
public:
    // An owned, zero-filled buffer of initialSize bytes (none for 0).
    explicit CByteStream(int64_t initialSize = 0);
    ~CByteStream();
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    // Destroys a heap stream; null is ignored.
    static void Delete(CByteStream* stream);

    uint8_t* GetData() const { return m_data; }
    int64_t GetSize() const { return m_size; }
    int64_t GetPosition() const { return m_position; }
    void SetPosition(int64_t position) { m_position = position; }
    bool IsBorrowed() const { return m_borrowed; }
    void SetBorrowed(bool borrowed) { m_borrowed = borrowed; }

    // Uses block as the data (position 0). Data the stream owned before is
    // freed. The borrowed flag is left as it is: a caller attaching somebody
    // else's bytes sets it afterwards.
    void Attach(void* block, int64_t size);

    // Origin 0: from the start, 1: from the position, 2: from the end. A target
    // outside 0..size, or an unknown origin, leaves the position. Returns the
    // position.
    int64_t Seek(int32_t offset, int origin);

    // Replaces the data with the whole file (less its first skip bytes), found
    // first in the save area, then in the bundle. A file in neither place, or
    // one that cannot be read, leaves the stream empty. The position stays.
    void LoadFromFile(const char* name, int64_t skip);

    // Copies n bytes in at the position, growing the buffer. Returns n, or 0
    // for null bytes, n <= 0, a negative position or a failed growth.
    int64_t Write(const void* bytes, int64_t n) {
        // With room at the position (the usual case) the copy is all there is.
        if (bytes && n > 0 && m_position >= 0 && n <= m_size - m_position) {
            CopyIn(m_data + m_position, static_cast<const uint8_t*>(bytes), n);
            m_position += n;
            return n;
        }
        return WriteGrowing(bytes, n);
    }
    // Copies up to n bytes out from the position. Returns the count copied.
    int64_t Read(void* destination, int64_t n);

    // Takes bytes from other starting at its position; other's position moves
    // past them. Returns the bytes taken.
    //  n != 0, borrow: this stream becomes a view of the next n bytes of other
    //    (clamped to what other has), size = position = that count.
    //  n != 0, no borrow: appends min(n, bytes other has left) at this position.
    //  n == 0: appends the whole of other (from its start); the copy is owned.
    int64_t CopyFrom(CByteStream* other, int64_t n, bool borrow);

    int32_t ReadInteger();
    int64_t ReadInt64();
    double ReadReal();
    bool ReadBoolean();
    // A new zero-terminated memory-manager text, or null for a stored length of
    // 0. A negative length, or one longer than the bytes left, gives null and
    // leaves the position before the length word.
    bool ReadString(char** out);
    char* ReadString();
    // A new owning stream at position 0 holding the next sub-stream (empty for a
    // stored length of 0); null, position unchanged, for a negative length or
    // one longer than the bytes left.
    CByteStream* ReadStream();

    bool WriteInteger(int32_t value);
    bool WriteInt64(int64_t value);
    bool WriteReal(double value);
    bool WriteBoolean(bool value);
    bool WriteString(const char* text);
    // Appends source's bytes 0..size as a compressed block.
    bool WriteCompressed(CByteStream* source);

    // Upper-case hex digits of the bytes before the position in a new
    // memory-manager text; null when there are none.
    char* ToHex() const;
    // Decodes a hex text into the stream (position 0, size = bytes decoded).
    void FromHex(const char* text);

    // Applies the inverse of the seed's byte permutation to data[first ..
    // first + count) (count <= 0: up to the size), clamped to the data.
    void Unscramble(uint32_t seed, int64_t first, int64_t count);
    // The matching scrambler: applies the seed's permutation itself.
    void Scramble(uint32_t seed, int64_t first, int64_t count);

private:
    // Copies n bytes; from 8 to 16 as two 8-byte words (overlapping below
    // 16), so that a record its writer has just stored field by field is
    // read back in the pieces it was stored in: one wider read of bytes
    // still on their way to the cache waits for them to get there.
    static void CopyIn(uint8_t* at, const uint8_t* bytes, int64_t n) {
        if (n >= 8 && n <= 16) {
            uint64_t first, last;
            std::memcpy(&first, bytes, sizeof first);
            std::memcpy(&last, bytes + n - 8, sizeof last);
            std::memcpy(at, &first, sizeof first);
            std::memcpy(at + n - 8, &last, sizeof last);
            return;
        }
        std::memcpy(at, bytes, static_cast<size_t>(n));
    }
    // Write once the bytes do not fit at the position.
    int64_t WriteGrowing(const void* bytes, int64_t n);
    // Makes room for n bytes at the position (growth rule in the .cpp).
    bool Grow(int64_t n);
    // Gives a borrowed stream a private copy of its data before it changes it.
    bool MakeOwned();
    void FreeData();
    // Bytes readable at the position: 0 when the position is outside the data.
    int64_t Remaining() const;
    bool ReadFixed(void* out, int64_t n);

    bool m_borrowed = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_data = nullptr;
};

// Reads a compressed block (int32 length, then zlib data) at the source's
// position and inflates it into a new owning stream at position 0 whose size is
// the inflated length. Null for a length that is not positive or runs past the
// data (position unchanged), or for corrupt or truncated zlib data (position
// after the block).
CByteStream* ZDecompressStream(CByteStream* source);

// Inflates the zlib stream at source's position into dest at dest's position.
// 0 on reaching the end of the zlib stream; a zlib error code otherwise
// (Z_DATA_ERROR when the input ran out first, -1 when dest could not grow).
int ZInflateStream(CByteStream* source, CByteStream* dest);
// Deflates source's bytes from its position to its size (default level) into
// dest at dest's position. 0 on success, a zlib error code otherwise.
int ZCompressStream(CByteStream* source, CByteStream* dest);

// The byte permutation behind Scramble/Unscramble: table[b] is the scrambled
// image of byte b.
void ByteScramble_BuildTable(uint32_t seed, uint8_t table[256]);
// In-place forms over a plain block, for writers that hold no stream.
void ByteScramble_Apply(uint32_t seed, uint8_t* bytes, int64_t n);
void ByteScramble_Revert(uint32_t seed, uint8_t* bytes, int64_t n);
