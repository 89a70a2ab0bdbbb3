/*
 * Collects what the batcher draws by hooking Observe into the shared Batch and copying the
 * vertices into one file-wide list that Take empties. List and hook are shared, so only one
 * capture can be in use at a time.
 */
#include "tests/common/batch_capture.h"

#include <cstring>

#include "engine/graphics/batch.h"

namespace {

std::vector<CapturedDraw> Captured;

void Observe(const CBatch& b) {
    CapturedDraw d;
    d.kind = b.kind;
    d.stride = b.stride;
    d.texture = b.texture;
    for (int32_t i = 0; i < b.count; ++i) {
        const uint8_t* p = b.store.data() + static_cast<size_t>(i) * b.stride;
        CapturedVertex v{};
        std::memcpy(&v.x, p, 4);
        std::memcpy(&v.y, p + 4, 4);
        // Bytes 8 to 11 are skipped.
        std::memcpy(&v.colour, p + 12, 4);
        if (b.stride == 24) {
            std::memcpy(&v.u, p + 16, 4);
            std::memcpy(&v.v, p + 20, 4);
        }
        d.vertices.push_back(v);
    }
    Captured.push_back(std::move(d));
}

}  // namespace

BatchCapture::BatchCapture() {
    // Vertices queued before the capture go out unobserved.
    GR_Batch_Flush();
    Captured.clear();
    Batch.drawObserver = Observe;
}

BatchCapture::~BatchCapture() {
    Batch.drawObserver = nullptr;
    Captured.clear();
}

std::vector<CapturedDraw> BatchCapture::Take() {
    GR_Batch_Flush();
    std::vector<CapturedDraw> out;
    out.swap(Captured);
    return out;
}
