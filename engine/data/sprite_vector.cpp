// Vector sprites: the sprite's side of a parsed vector block (size, box,
// masks, frame count), ".zks" files and the point-in-shape test.
#include <algorithm>
#include <cmath>

#include "engine/data/resource_files.h"
#include "engine/data/sprite.h"
#include "engine/data/vector_data.h"
#include "engine/runtime/plane_geometry.h"
#include "engine/runtime/value_conversions.h"

namespace {

constexpr float kPixelsPerUnit = 0.05f;
constexpr float kDegreesToRadians = 0.017453292f;
// Fill points looked at per subshape, as the point buffers of drawing hold.
constexpr size_t kMaxShapePoints = 65536;

}  // namespace

tagZKRECT Sprite_VectorBox(float xmin, float ymin, float xmax, float ymax) {
    return {DoubleToInt32(xmin), DoubleToInt32(ymin), DoubleToInt32(xmax), DoubleToInt32(ymax)};
}

// Drops only the parsed shapes; kind, frame count, masks and box keep their values. ShapeCollision
// then returns false.
void CSprite::FreeVectorData() {
    m_vectorData.reset();
}

bool CSprite::LoadVectorData(const uint8_t* block, size_t length, int32_t xorigin, int32_t yorigin,
                             std::string* error) {
    // Parsing comes before any member is changed, so a block that fails leaves the sprite as it
    // was. The caller must have set m_vectorFromDataFile by now, since it decides which settings
    // below are overwritten.
    std::unique_ptr<SwfData> data = SWF_Parse(block, length, error);
    if (!data) return false;
    const SwfTimeline& t = data->timeline;
    const bool masks = t.maskCount > 0;
    // Without masks the size is the far edge of the shape, cut to whole pixels: an xmax of 63.9
    // gives a width of 63.
    m_width = masks ? t.width : static_cast<int32_t>(t.xmax);
    m_height = masks ? t.height : static_cast<int32_t>(t.ymax);
    if (!m_vectorFromDataFile) {
        m_precise = masks;
        m_bboxmode = BBOX_MODE_AUTOMATIC;
        m_preload = true;
    }
    // Old masks go first. A data-file sprite that is not precise ends with none, even when the
    // block carries some.
    FreeMasks();
    if (masks && m_precise) {
        m_masks = t.masks;
        m_masksBuilt = true;
        m_separateMasks = true;
    }
    // A data-file sprite that is not precise keeps the box and origin it already had; the
    // arguments are ignored.
    if (!m_vectorFromDataFile || m_precise) {
        m_bbox = Sprite_VectorBox(t.xmin, t.ymin, t.xmax, t.ymax);
        m_xorigin = xorigin;
        m_yorigin = yorigin;
    }
    m_numb = static_cast<int32_t>(t.frames.size());
    m_transparent = true;
    // The radius is the distance from the origin to the farthest box corner, so box and origin
    // must be final here. A box from (0, 0) to (30, 40) with origin (0, 0) gives 50.
    float radius = 0;
    for (const auto& [x, y] : {std::pair{m_bbox.left, m_bbox.top},
                               {m_bbox.right, m_bbox.top},
                               {m_bbox.left, m_bbox.bottom},
                               {m_bbox.right, m_bbox.bottom}}) {
        const float dx = static_cast<float>(x - m_xorigin), dy = static_cast<float>(y - m_yorigin);
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
    }
    m_boundingRadius = static_cast<int32_t>(radius);
    m_vectorData = std::move(data);
    m_kind = SPRITE_KIND_VECTOR;
    return true;
}

bool CSprite::LoadVectorFile(const char* name, int32_t xorigin, int32_t yorigin) {
    size_t length = 0;
    // The file is read before Clear, so a missing file leaves the old sprite intact, while a file
    // that does not parse leaves it cleared. The parser's message is dropped.
    const ResourceBlock bytes = ReadResourceFile(name, &length);
    if (!bytes) return false;
    Clear();
    m_vectorFromDataFile = false;
    std::string error;
    return LoadVectorData(bytes.get(), length, xorigin, yorigin, &error);
}

bool CSprite::ShapeCollision(int32_t shapeId, float x, float y, float angle, float xscale,
                             float yscale, float px, float py) const {
    if (!m_vectorData) return false;
    const SwfItem* item = nullptr;
    for (const SwfItem& i : m_vectorData->items)
        if (i.id == shapeId) {
            item = &i;
            break;
        }
    if (!item || item->type != SWF_ITEM_SHAPE) return false;
    // scale, then rotate (counter-clockwise on screen), then move to (x, y).
    const float a = angle * kDegreesToRadians;
    const float c = std::cos(a), s = std::sin(a);
    // Shape units are twentieths of a pixel: at scale 1 and angle 0 the matrix has a = d = 0.05
    // and b = c = 0.
    const float sx = xscale * kPixelsPerUnit, sy = yscale * kPixelsPerUnit;
    SwfMatrix m;
    m.a = sx * c;
    m.c = sy * s;
    m.tx = x;
    m.b = -sx * s;
    m.d = sy * c;
    m.ty = y;
    std::vector<SwfPoint> placed;
    for (const SwfStyleGroup& g : item->groups)
        for (const SwfSubshape& sub : g.subshapes) {
            // Only filled areas count, so a subshape without a fill or without triangles can never
            // be hit.
            if (sub.fillStyle < 0 || sub.fillTriangles.empty()) continue;
            const size_t n = std::min(sub.fillPoints.size(), kMaxShapePoints);
            placed.resize(n);
            for (size_t i = 0; i < n; ++i)
                placed[i] = {m.X(sub.fillPoints[i].x, sub.fillPoints[i].y),
                             m.Y(sub.fillPoints[i].x, sub.fillPoints[i].y)};
            for (const SwfTriangle& tri : sub.fillTriangles) {
                // Corner indices are checked against the capped count n, because a triangle may
                // name a point beyond those placed.
                if (tri[0] >= n || tri[1] >= n || tri[2] >= n) continue;
                const SwfPoint p0 = placed[tri[0]], p1 = placed[tri[1]], p2 = placed[tri[2]];
                // The edge between the second and third corners counts as
                // outside.
                if (PointInTriangle(px, py, p0.x, p0.y, p1.x, p1.y, p2.x, p2.y)) return true;
            }
        }
    return false;
}
