// Buffer copies, resizing, fills and raw byte transfers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/runtime/memory_manager.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_values.h"

namespace {

// n must be above 0. The second step brings a negative value into 0..n-1, where % alone keeps its
// sign: Modulo(-3, 10) goes from -3 over 7 to 7.
int64_t Modulo(int64_t value, int64_t n) {
    return ((value % n) + n) % n;
}

// One copy between two blocks after both sides were clamped or brought into
// range. A side that passes its end continues at its offset 0 (pieces as
// long as both sides allow). Returns the destination offset after the copy.
int32_t CopyPieces(uint8_t* dest, int64_t destLength, int64_t destOffset, const uint8_t* source,
                   int64_t sourceLength, int64_t sourceOffset, int64_t count, bool passes,
                   IBuffer* used) {
    // memmove, since source and destination may be overlapping parts of one buffer. The offset
    // returned here may equal destLength; only the loop below brings it back to 0.
    if (!passes) {
        if (count > 0) std::memmove(dest + destOffset, source + sourceOffset, static_cast<size_t>(count));
        if (used) used->MarkUsed(destOffset + count);
        return static_cast<int32_t>(destOffset + count);
    }
    // Both offsets stand below their lengths at the start of each round, so n is at least 1 and
    // the loop ends. Five source bytes from 0 into a block of 8 at offset 6 go as pieces of 2 and
    // 3, and the result is 3.
    while (count > 0) {
        const int64_t n =
            std::min({count, destLength - destOffset, sourceLength - sourceOffset});
        std::memmove(dest + destOffset, source + sourceOffset, static_cast<size_t>(n));
        count -= n;
        destOffset += n;
        sourceOffset += n;
        // Marked before the remainder is taken: a piece that ends at the end of the block must
        // report the full length, not 0.
        if (used) used->MarkUsed(destOffset);
        destOffset %= destLength;
        sourceOffset %= sourceLength;
    }
    return static_cast<int32_t>(destOffset);
}

// The source side of a copy: false when there is nothing to copy from.
bool ClampSource(int32_t sourceLength, int64_t* offset, int64_t* count, bool wrap, bool* passes) {
    if (sourceLength <= 0) return false;
    if (*count < 0) *count = sourceLength;
    // With wrap the count stays, so the source may repeat: 4 bytes, offset -1 and count 6 give
    // offset 3, and 9 > 4 sets passes. Without it an offset past the end falls back to the last
    // byte: length 10, offset 12 and count 5 copy one byte from 9.
    if (wrap) {
        *offset = Modulo(*offset, sourceLength);
        *passes = *count + *offset > sourceLength;
    } else {
        *offset = std::clamp<int64_t>(*offset, 0, sourceLength - 1);
        *count = std::min<int64_t>(*count, sourceLength - *offset);
    }
    return true;
}

// The destination side without growth: false when nothing fits.
bool ClampDestination(int64_t destLength, int64_t* offset, int64_t* count, bool wrap,
                      bool* passes) {
    if (destLength <= 0) return false;
    // passes may already be set by the source side and must stay so: either side passing its end
    // needs the piecewise copy.
    if (wrap) {
        *offset = Modulo(*offset, destLength);
        *passes = *passes || *count + *offset > destLength;
        return true;
    }
    *offset = std::max<int64_t>(*offset, 0);
    // Unlike on the source side, an offset at or past the end is refused, not pulled back to the
    // last byte.
    if (*offset >= destLength) return false;
    *count = std::min(*count, destLength - *offset);
    return true;
}

}  // namespace

// Returns the destination offset after the copy, or -1 when a side is null or empty, nothing fits
// or the growth fails. When grow is set, wrapDest has no effect.
int32_t CopyMemoryToBuffer(IBuffer* dest, const uint8_t* source, int32_t sourceLength,
                           int32_t sourceOffset, int32_t count, int32_t destOffset, bool grow,
                           bool wrapDest, bool wrapSource) {
    if (!dest || !source) return -1;
    int64_t so = sourceOffset, n = count, d = destOffset;
    bool passes = false;
    if (!ClampSource(sourceLength, &so, &n, wrapSource, &passes)) return -1;
    if (grow) {
        d = std::max<int64_t>(d, 0);
        if (n + d > dest->m_Size) {
            // The source may be this buffer's own block, which a resize frees.
            std::vector<uint8_t> held;
            const auto from = reinterpret_cast<uintptr_t>(source);
            const auto data = reinterpret_cast<uintptr_t>(dest->m_pData);
            if (from >= data && from < data + static_cast<uintptr_t>(dest->m_Size)) {
                // The whole source is held, not just the range asked for, so the source offset and
                // length stay right for the copy.
                held.assign(source, source + sourceLength);
                source = held.data();
            }
            // The new size is exactly n + d, without spare room, so the destination cannot pass
            // its end in the copy that follows; a wrapping source still can.
            if (!dest->Reallocate(n + d)) return -1;
            return CopyPieces(dest->m_pData, dest->m_Size, d, source, sourceLength, so, n, passes,
                              dest);
        }
    } else if (!ClampDestination(dest->m_Size, &d, &n, wrapDest, &passes)) {
        return -1;
    }
    return CopyPieces(dest->m_pData, dest->m_Size, d, source, sourceLength, so, n, passes, dest);
}

// The same copy between plain blocks: the destination is never grown, and with no buffer behind it
// there is no used size to mark.
int32_t CopyMemoryToMemory(uint8_t* dest, int32_t destLength, const uint8_t* source,
                           int32_t sourceLength, int32_t sourceOffset, int32_t count,
                           int32_t destOffset, bool wrapDest, bool wrapSource) {
    if (!dest || !source) return -1;
    int64_t so = sourceOffset, n = count, d = destOffset;
    bool passes = false;
    if (!ClampSource(sourceLength, &so, &n, wrapSource, &passes)) return -1;
    if (!ClampDestination(destLength, &d, &n, wrapDest, &passes)) return -1;
    return CopyPieces(dest, destLength, d, source, sourceLength, so, n, passes, nullptr);
}

void IBuffer::Copy(int32_t srcOffset, int32_t count, IBuffer* dest, int32_t destOffset) {
    if (!dest) return;
    // A destination of size 0 grows whatever its type, so an empty fixed buffer takes the size it
    // needs. Wrapping follows the type of each buffer on its own side.
    CopyMemoryToBuffer(dest, m_pData, m_Size, srcOffset, count, destOffset,
                       dest->m_Type == buffer_grow || dest->m_Size == 0,
                       dest->m_Type == buffer_wrap, m_Type == buffer_wrap);
}

bool IBuffer::Resize(int32_t newSize) {
    return newSize >= 1 && Reallocate(newSize);
}

// The new block is filled before the old one is let go, so a false return leaves the buffer as it
// was. After success the bytes have moved, and a pointer taken from m_pData earlier is stale.
bool IBuffer::Reallocate(int64_t newSize) {
    // Bytes read in place by others (buffer sounds) must not move.
    if (m_UseCount > 0 || newSize < 0 || newSize > kMaxBufferSize) return false;
    // The extra m_Alignment bytes leave room to move the start up to an aligned address.
    const size_t blockSize = static_cast<size_t>(newSize + m_Alignment);
    // A pool element comes cleared whole; a larger block is cleared here
    // around the kept bytes only, not under them as well.
    const bool pooled = MemoryManager::PoolElementSize(blockSize) != 0;
    auto* block =
        static_cast<uint8_t*>(MemoryManager::Alloc(blockSize, __FILE__, __LINE__, pooled));
    if (!block) return false;
    const auto base = reinterpret_cast<uintptr_t>(block);
    const auto mask = static_cast<uintptr_t>(m_Alignment - 1);
    // Rounds the address up; the mask needs an alignment that is a power of two. With alignment 16
    // and a block address ending in 8, the data starts 8 bytes in.
    uint8_t* data = block + (((base + mask) & ~mask) - base);
    const int64_t keep = std::min<int64_t>(m_Size, newSize);
    if (!pooled) {
        const size_t lead = static_cast<size_t>(data - block);
        const size_t kept = static_cast<size_t>(std::max<int64_t>(keep, 0));
        std::memset(block, 0, lead);
        // Covers the new bytes behind the kept ones and the slack after the data, so a grown
        // buffer reads as zeros there.
        std::memset(data + kept, 0, blockSize - lead - kept);
    }
    if (keep > 0) std::memcpy(data, m_pData, static_cast<size_t>(keep));
    if (m_OwnsBlock) MemoryManager::Free(m_pBlock);
    m_pBlock = block;
    m_BlockSize = static_cast<uint32_t>(blockSize);
    m_pData = data;
    m_OwnsBlock = true;
    m_Size = static_cast<int32_t>(newSize);
    // A position that no longer lies inside the data goes back to the start, and its alignment
    // phase goes with it.
    if (m_Position >= m_Size) {
        m_Position = 0;
        m_WrapPhase = 0;
    }
    m_UsedSize = std::min(m_UsedSize, m_Size);
    MarkUsed(m_Position);
    return true;
}

// Leaves m_Position alone. With alignment 4, a value of 2 bytes and count 10 from offset 0, the
// value lands at 0, 4 and 8, and bytes 2-3 and 6-7 become zero.
void IBuffer::Fill(int32_t offset, int32_t count, int32_t type, const RValue* value) {
    if (m_Size <= 0) return;
    BufferValueBytes v;
    if (!EncodeBufferValue(type, value, &v)) return;
    const int64_t size = m_Size, a = m_Alignment;
    int64_t total = count < 0 ? size : count;
    int64_t at = offset;
    const bool wrap = m_Type == buffer_wrap;
    if (wrap) {
        at = Modulo(at, size);
    } else {
        // Without wrap the total ends at the end of the buffer, so the step back to 0 in put can
        // only follow the last byte.
        if (at < 0 || at >= size) return;
        total = std::min(total, size - at);
    }
    const uint8_t* bytes = v.Data();
    auto put = [&](const uint8_t* from, int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            m_pData[at] = from ? from[i] : 0;
            if (++at == size) at = 0;
        }
    };
    bool wrapped = false;
    int64_t end = 0;
    // Copies stand on multiples of the alignment counted from offset 0; the
    // bytes passed over between them are zeroed. A tail shorter than the
    // value is zeroed like a gap; an empty value ends the fill at once.
    for (int64_t covered = 0; covered < total;) {
        const int64_t left = total - covered;
        int64_t n;
        if (at % a == 0) {
            if (v.length == 0) break;
            n = std::min<int64_t>(v.length, left);
            const int64_t before = at;
            // Only a whole value is written; a shortened n means the tail, which gets zeros.
            put(n == v.length ? bytes : nullptr, n);
            wrapped = wrapped || at <= before;
        } else {
            // Zeros up to the next multiple of the alignment: at 6 with alignment 4 that is 2
            // bytes. A wrap buffer stops at its end, because the multiples count anew from offset
            // 0.
            n = std::min(a - at % a, left);
            if (wrap) n = std::min(n, size - at);
            const int64_t before = at;
            put(nullptr, n);
            wrapped = wrapped || at <= before;
        }
        covered += n;
        // at has already stepped to 0 when a piece ended at the last byte, which stands for the
        // full size here.
        end = std::max(end, at == 0 ? size : at);
    }
    MarkUsed(wrapped ? size : end);
}

int32_t IBuffer::WriteBytes(const void* source, int32_t elementSize, int32_t count) {
    // Multiplied in 64 bits: 65536 elements of 65536 bytes do not fit in 32.
    const int64_t n = static_cast<int64_t>(elementSize) * count;
    if (!source || n <= 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (m_Type == buffer_grow) {
        const int64_t start = std::max(m_Position, 0);
        // A grow buffer takes all the bytes or none, and grows to just the size needed.
        if (start + n > m_Size && !Reallocate(start + n)) return 0;
        std::memcpy(m_pData + start, bytes, static_cast<size_t>(n));
        m_Position = static_cast<int32_t>(start + n);
        MarkUsed(m_Position);
        return static_cast<int32_t>(n);
    }
    if (m_Type == buffer_wrap) {
        if (m_Size < 1) return 0;
        const int64_t start = Modulo(m_Position, m_Size);
        m_Position = CopyPieces(m_pData, m_Size, start, bytes, n, 0, n, start + n > m_Size, this);
        // A write that ends exactly at the end does not count as passing it, so CopyPieces returns
        // m_Size, which is offset 0 in a wrap buffer.
        if (m_Position == m_Size) m_Position = 0;
        return static_cast<int32_t>(n);
    }
    const int64_t start = std::max(m_Position, 0);
    if (m_Size < 1 || start >= m_Size) return 0;
    // Other types take what fits: size 10, position 8 and 5 bytes store 2 and return 2.
    const int64_t done = std::min<int64_t>(n, m_Size - start);
    std::memcpy(m_pData + start, bytes, static_cast<size_t>(done));
    m_Position = static_cast<int32_t>(start + done);
    MarkUsed(m_Position);
    return static_cast<int32_t>(done);
}

// The bound is the buffer's size, not its used bytes. A wrap buffer delivers the full count,
// repeating its data if need be; the others give what is left and return that number.
int32_t IBuffer::ReadBytes(void* destination, int32_t elementSize, int32_t count) {
    const int64_t n = static_cast<int64_t>(elementSize) * count;
    if (!destination || n <= 0 || m_Size < 1) return 0;
    auto* bytes = static_cast<uint8_t*>(destination);
    if (m_Type == buffer_wrap) {
        int64_t at = Modulo(m_Position, m_Size);
        for (int64_t done = 0; done < n;) {
            // Size 4, position 3 and 6 bytes go as pieces of 1, 4 and 1, leaving the position at
            // 1.
            const int64_t piece = std::min(n - done, m_Size - at);
            std::memcpy(bytes + done, m_pData + at, static_cast<size_t>(piece));
            done += piece;
            at = (at + piece) % m_Size;
        }
        m_Position = static_cast<int32_t>(at);
        return static_cast<int32_t>(n);
    }
    const int64_t start = std::max(m_Position, 0);
    if (start >= m_Size) return 0;
    const int64_t done = std::min<int64_t>(n, m_Size - start);
    std::memcpy(bytes, m_pData + start, static_cast<size_t>(done));
    m_Position = static_cast<int32_t>(start + done);
    return static_cast<int32_t>(done);
}
