// Compressed blocks of CByteStream: zlib inflation and deflation in fixed
// 16384-byte pieces, with the memory manager as zlib's allocator.
#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "engine/runtime/byte_stream.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"

namespace {

// Typed streams store compressed data as a length word followed by a zlib stream; the code here
// packs and unpacks those blocks. Both block-level functions work through a borrowed view, so the
// source bytes are not copied first. The two zlib loops pass data through stack buffers and append
// at the destination's position, which therefore gives the output length.
constexpr int64_t kChunk = 16384;

voidpf ZAlloc(voidpf, uInt items, uInt size) {
    // The product is taken in 64 bits because two 32-bit factors can wrap. Z_NULL makes zlib
    // report Z_MEM_ERROR.
    const uint64_t total = static_cast<uint64_t>(items) * size;
    if (total == 0 || total > INT32_MAX) return Z_NULL;
    return MemoryManager::Alloc(static_cast<size_t>(total), __FILE__, __LINE__, true);
}

void ZFree(voidpf, voidpf block) {
    MemoryManager::Free(block);
}

z_stream NewZStream() {
    z_stream zs{};
    zs.zalloc = ZAlloc;
    zs.zfree = ZFree;
    zs.opaque = Z_NULL;
    return zs;
}

int64_t BytesLeft(const CByteStream* s) {
    const int64_t pos = s->GetPosition();
    return (pos < 0 || pos >= s->GetSize()) ? 0 : s->GetSize() - pos;
}

}  // namespace

int ZInflateStream(CByteStream* source, CByteStream* dest) {
    z_stream zs = NewZStream();
    int ret = inflateInit(&zs);
    if (ret != Z_OK) return ret;

    uint8_t in[kChunk];
    uint8_t out[kChunk];
    do {
        const int64_t count = std::min(kChunk, BytesLeft(source));
        if (count <= 0) break;
        source->Read(in, count);
        zs.next_in = in;
        zs.avail_in = static_cast<uInt>(count);
        do {
            zs.next_out = out;
            zs.avail_out = static_cast<uInt>(kChunk);
            ret = inflate(&zs, Z_NO_FLUSH);
            // No preset dictionary is supplied, so a stream asking for one counts as bad data.
            // Z_BUF_ERROR is let through: it only means that no progress was possible, as when the
            // previous call exactly filled out and used up the input.
            if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
            if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
                inflateEnd(&zs);
                return ret;
            }
            const int64_t produced = kChunk - zs.avail_out;
            if (produced > 0 && dest->Write(out, produced) != produced) {
                inflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0);
    } while (ret != Z_STREAM_END);
    inflateEnd(&zs);
    return ret == Z_STREAM_END ? 0 : Z_DATA_ERROR;
}

int ZCompressStream(CByteStream* source, CByteStream* dest) {
    z_stream zs = NewZStream();
    int ret = deflateInit(&zs, Z_DEFAULT_COMPRESSION);
    if (ret != Z_OK) return ret;

    uint8_t in[kChunk];
    uint8_t out[kChunk];
    int flush;
    do {
        const int64_t count = std::min(kChunk, BytesLeft(source));
        if (count > 0) source->Read(in, count);
        // Tested after the read, so a source of exactly 16384 bytes finishes with its first piece.
        // An empty source also gets Z_FINISH and yields a valid empty zlib stream.
        flush = BytesLeft(source) == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = in;
        zs.avail_in = static_cast<uInt>(std::max<int64_t>(count, 0));
        do {
            zs.next_out = out;
            zs.avail_out = static_cast<uInt>(kChunk);
            ret = deflate(&zs, flush);
            if (ret == Z_STREAM_ERROR) {
                deflateEnd(&zs);
                return ret;
            }
            const int64_t produced = kChunk - zs.avail_out;
            if (produced > 0 && dest->Write(out, produced) != produced) {
                deflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return ret == Z_STREAM_END ? 0 : Z_DATA_ERROR;
}

CByteStream* ZDecompressStream(CByteStream* source) {
    if (!source) return nullptr;
    const int64_t start = source->GetPosition();
    const int32_t length = source->ReadInteger();
    ReleaseConsole.Output("ZDecompressStream %d\n", length);
    if (length <= 0 || length > BytesLeft(source)) {
        source->SetPosition(start);
        return nullptr;
    }
    // Inflate straight out of the source through a view of the block.
    CByteStream view;
    // This moves source past the block before inflation starts, so a later failure leaves it
    // there. It also puts the view's position at its end, hence the reset to 0.
    view.CopyFrom(source, length, true);
    view.SetPosition(0);
    auto* result = new CByteStream(0);
    if (ZInflateStream(&view, result) != 0) {
        delete result;
        return nullptr;
    }
    ReleaseConsole.Output("Done ZDecompressStream\n");
    // The buffer may be larger than what was inflated: the size becomes the
    // inflated length and the position 0.
    result->Attach(result->GetData(), result->GetPosition());
    return result;
}

bool CByteStream::WriteCompressed(CByteStream* source) {
    if (!source) return false;
    CByteStream view;
    // Attach leaves this flag alone, and without it the view's destructor would free source's
    // buffer.
    view.SetBorrowed(true);
    view.Attach(source->GetData(), source->GetSize());
    CByteStream packed;
    if (ZCompressStream(&view, &packed) != 0) return false;
    // The position is the packed length; the size may be larger because growth doubles it.
    const int64_t length = packed.GetPosition();
    if (length > INT32_MAX) return false;
    return WriteInteger(static_cast<int32_t>(length)) && Write(packed.GetData(), length) == length;
}
