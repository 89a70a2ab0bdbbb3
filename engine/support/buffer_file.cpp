// Whole-range buffer operations: files, digests, zlib and surface pixels.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/digest.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

// Afterwards the range lies inside the buffer. A negative count means as much as there is: size
// 10, offset 12 and count -1 become offset 9 and count 1.
void BufferClampRange(int32_t size, int32_t* offset, int32_t* count) {
    if (size <= 0) {
        *offset = 0;
        *count = 0;
        return;
    }
    *offset = std::clamp(*offset, 0, size - 1);
    if (*count < 0) *count = size;
    *count = std::min(*count, size - *offset);
}

// The range is cut at the end of the buffer even for a wrap buffer; it does not go round.
bool IBuffer::Save(const char* name, int32_t offset, int32_t count) {
    BufferClampRange(m_Size, &offset, &count);
    return WriteSaveFile(name, m_pData + offset, static_cast<size_t>(count));
}

int32_t IBuffer::Load(const char* name, int32_t srcOffset, int32_t count, int32_t destOffset) {
    // Web addresses are not files, so they give 0 before the file system is asked.
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0)
        return 0;
    int64_t length = 0;
    void* file = ReadSaveOrBundleFile(name, &length);
    if (!file) return 0;
    // The copy grows or wraps by this buffer's type, as in Copy, while the file itself never
    // wraps. The 1 returned below tells that the file was read, not how many bytes were stored.
    CopyMemoryToBuffer(this, static_cast<const uint8_t*>(file), static_cast<int32_t>(length),
                       srcOffset, count, destOffset, m_Type == buffer_grow || m_Size == 0,
                       m_Type == buffer_wrap, false);
    MemoryManager::Free(file);
    return 1;
}

namespace {

// Feeds the range to a digest: a wrap buffer round its end, as many bytes as
// count asks; any other buffer its clamped range.
template <typename Feed>
void FeedRange(const IBuffer& b, int32_t offset, int32_t count, Feed feed) {
    if (b.m_Type != buffer_wrap || b.m_Size <= 0) {
        BufferClampRange(b.m_Size, &offset, &count);
        if (count > 0) feed(b.m_pData + offset, static_cast<size_t>(count));
        return;
    }
    // Brings a negative offset into the buffer too: offset -2 of size 8 becomes 6. With count 5
    // the digest then gets 2 bytes from 6 and 3 from 0, the same as one joined run.
    int64_t at = ((int64_t{offset} % b.m_Size) + b.m_Size) % b.m_Size;
    int64_t left = count < 0 ? b.m_Size : count;
    while (left > 0) {
        const int64_t n = std::min(left, b.m_Size - at);
        feed(b.m_pData + at, static_cast<size_t>(n));
        left -= n;
        at = 0;
    }
}

}  // namespace

std::string IBuffer::MD5(int32_t offset, int32_t count) {
    if (m_Size <= 0) return "";
    MD5_CTX c;
    MD5_Init(&c);
    FeedRange(*this, offset, count, [&c](const uint8_t* p, size_t n) { MD5_Update(&c, p, n); });
    MD5_Final(&c);
    char text[33];
    // Each call writes two digits and a zero byte, which the next call overwrites; the last one
    // ends the text, hence 33 characters.
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", c.digest[i]);
    return text;
}

// Unlike MD5, an empty buffer does not give "" here but the digest of no bytes.
std::string IBuffer::SHA1(int32_t offset, int32_t count) {
    SHA1Context c;
    SHA1_Reset(&c);
    FeedRange(*this, offset, count, [&c](const uint8_t* p, size_t n) { SHA1_Input(&c, p, n); });
    SHA1_Result(&c);
    char text[41];
    // The digest is held as five 32-bit words, so each gives eight digits with leading zeros kept.
    for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", c.messageDigest[i]);
    return text;
}

// The caller owns the returned block, which comes from MemoryManager. Null with *outLength 0 means
// an empty range or a failure.
uint8_t* IBuffer::Compress(int32_t offset, int32_t count, int32_t* outLength) {
    *outLength = 0;
    BufferClampRange(m_Size, &offset, &count);
    if (count <= 0) return nullptr;
    // The larger of two bounds is taken, so that compress does not run out of room on data that
    // will not shrink: 1000 bytes get at least 1022. compress then replaces length with the size
    // really used.
    uLongf length = std::max<uLong>(static_cast<uLong>(count) + count / 100 + 12,
                                    compressBound(static_cast<uLong>(count)));
    auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    if (!out) return nullptr;
    if (compress(out, &length, m_pData + offset, static_cast<uLong>(count)) != Z_OK ||
        length > static_cast<uLongf>(kMaxBufferSize)) {
        MemoryManager::Free(out);
        return nullptr;
    }
    *outLength = static_cast<int32_t>(length);
    return out;
}

// Inflates the used bytes only, not the whole buffer, and hands the block to the caller.
// m_Position plays no part.
uint8_t* IBuffer::Decompress(int32_t* outLength) {
    *outLength = 0;
    if (!m_pData || m_UsedSize <= 0) return nullptr;
    z_stream z{};
    const int init = inflateInit(&z);
    if (init != Z_OK) {
        ReleaseConsole.Output("inflateInit failed with error:{0}\n");
        return nullptr;
    }
    // Output room grows by this fixed step: 100 used bytes give 8192, 10000 give 20000.
    const int64_t step = std::max<int64_t>(8192, 2 * int64_t{m_UsedSize});
    int64_t capacity = std::min(step, kMaxBufferSize);
    auto* out = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    z.next_in = m_pData;
    z.avail_in = static_cast<uInt>(m_UsedSize);
    // A failed allocation skips the loop but still passes through inflateEnd, which releases
    // zlib's own state.
    int result = out ? Z_OK : Z_MEM_ERROR;
    while (result == Z_OK) {
        if (z.total_out == static_cast<uLong>(capacity)) {
            // Output past the largest buffer is refused like a broken stream.
            if (capacity >= kMaxBufferSize) {
                result = Z_MEM_ERROR;
                break;
            }
            capacity = std::min(capacity + step, kMaxBufferSize);
            void* grown = MemoryManager::Realloc(out, static_cast<size_t>(capacity), __FILE__,
                                                 __LINE__);
            if (!grown) {
                result = Z_MEM_ERROR;
                break;
            }
            // out changes only after success, so the failure path below still holds the block it
            // has to free.
            out = static_cast<uint8_t*>(grown);
        }
        // Set anew each round, because the block may have moved; total_out is where the next byte
        // belongs.
        z.next_out = out + z.total_out;
        z.avail_out = static_cast<uInt>(capacity - static_cast<int64_t>(z.total_out));
        result = inflate(&z, Z_NO_FLUSH);
        // No progress with input left over (or none): the stream is cut short.
        if (result == Z_BUF_ERROR || (result == Z_OK && z.avail_in == 0 && z.avail_out > 0))
            result = Z_DATA_ERROR;
    }
    const auto total = static_cast<int32_t>(z.total_out);
    inflateEnd(&z);
    // Only a stream that reached its end counts. Output of a broken one is thrown away, not
    // returned in part.
    if (result != Z_STREAM_END) {
        ReleaseConsole.Output("inflate failed with error:{0}\n");
        MemoryManager::Free(out);
        return nullptr;
    }
    *outLength = total;
    return out;
}

void IBuffer::GetSurface(int32_t surface, int32_t offset, int32_t rowGap) {
    const CBufferHooks& hooks = Buffers.hooks;
    int32_t w = 0, h = 0;
    if (!hooks.surfaceSize || !hooks.readSurface || !hooks.surfaceSize(surface, &w, &h)) return;
    if (offset < 0 || rowGap < 0 || w <= 0 || h <= 0) return;
    const int64_t row = int64_t{w} * 4;
    // The last row has no gap after it: 2 by 3 pixels with rowGap 4 need 3 * (8 + 4) - 4 = 32
    // bytes.
    if (offset + h * (row + rowGap) - rowGap > m_Size) return;
    std::vector<uint8_t> pixels(static_cast<size_t>(row * h));
    // Read into a packed block first, so a failed read leaves the buffer untouched; the rows are
    // then spread out, and the gaps between them keep their old bytes.
    if (!hooks.readSurface(surface, pixels.data())) return;
    for (int64_t y = 0; y < h; ++y)
        std::memcpy(m_pData + offset + y * (row + rowGap), pixels.data() + y * row,
                    static_cast<size_t>(row));
    MarkUsed(offset + h * (row + rowGap) - rowGap);
}

void IBuffer::SetSurface(int32_t surface, int32_t offset) {
    const CBufferHooks& hooks = Buffers.hooks;
    int32_t w = 0, h = 0;
    if (!hooks.surfaceSize || !hooks.writeSurface || !hooks.surfaceSize(surface, &w, &h)) return;
    // There is no row gap on this side: the pixels must stand packed, 4 bytes each, from offset
    // on. The product is taken in 64 bits.
    if (offset < 0 || w <= 0 || h <= 0 || offset + int64_t{w} * h * 4 > m_Size) return;
    hooks.writeSurface(surface, m_pData + offset);
}
