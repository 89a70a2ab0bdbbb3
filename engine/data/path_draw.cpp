// draw_path's line strip, written into the primitive batcher.
#include <algorithm>

#include "engine/data/path.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"

void CPath::Draw(bool absolute, float x, float y, uint32_t colour) const {
    const std::vector<PathPoint> points = DrawPoints(absolute, x, y);
    const auto total = static_cast<int32_t>(points.size());
    const float z = MatrixState.depth;
    // A strip longer than a batch goes in runs; each run starts on the
    // last point of the one before so that the line stays joined.
    for (int32_t first = 0; first < total;) {
        const int32_t n = std::min(total - first, GR_Batch_Max_Vertices());
        auto* v = static_cast<Vertex16*>(GR_Batch_Alloc(kPrimLineStrip, nullptr, 16, n));
        if (!v) return;
        for (int32_t j = 0; j < n; ++j) {
            const PathPoint& p = points[static_cast<size_t>(first + j)];
            v[j] = {p.x, p.y, z, colour};
        }
        if (first + n >= total) break;
        first += n - 1;
    }
}
