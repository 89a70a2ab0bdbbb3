// CBitmap32 from a stream.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/graphics/bitmap32.h"
#include "engine/graphics/image_limits.h"
#include "engine/runtime/byte_stream.h"

namespace {

constexpr int32_t kRawVersion = 800;
constexpr int32_t kCompressedVersion = 540;

int64_t BytesLeft(const CByteStream* s) {
    return std::max<int64_t>(s->GetSize() - s->GetPosition(), 0);
}

// Inflates at most outLength bytes of the zlib block into the zeroed out. A
// block that inflates whole (or fills the picture) keeps its bytes; one that
// cannot be inflated, broken or cut short, leaves every pixel zero.
void InflateInto(const uint8_t* in, int64_t length, uint8_t* out, size_t outLength) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return;
    z.next_in = const_cast<uint8_t*>(in);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(outLength);
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END || z.avail_out == 0;
    inflateEnd(&z);
    if (!whole) std::memset(out, 0, outLength);
}

}  // namespace

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32FromStream(CByteStream* s) {
    auto b = std::make_unique<CBitmap32>();
    if (!s || BytesLeft(s) < 4) return b;
    const int32_t version = s->ReadInteger();
    if (version == kCompressedVersion) {
        if (BytesLeft(s) < 4 || s->ReadInteger() == 0) return b;
    } else if (version != kRawVersion) {
        return b;
    }
    if (BytesLeft(s) < 12) return b;
    const int32_t w = s->ReadInteger();
    const int32_t h = s->ReadInteger();
    const int32_t length = s->ReadInteger();
    // The block can be no longer than what follows.
    const int64_t block = std::clamp<int64_t>(length, 0, BytesLeft(s));
    const uint8_t* bytes = s->GetData() + s->GetPosition();
    s->SetPosition(s->GetPosition() + block);
    if (!b->Allocate(w, h)) return b;
    auto* out = reinterpret_cast<uint8_t*>(b->m_pixels.data());
    const size_t size = b->m_pixels.size() * 4;
    if (version == kRawVersion)
        std::memcpy(out, bytes, std::min<size_t>(size, static_cast<size_t>(block)));
    else
        InflateInto(bytes, block, out, size);
    return b;
}
