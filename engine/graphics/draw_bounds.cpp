#include "engine/graphics/draw_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/graphics/shader_text.h"
#include "engine/graphics/vertex_format.h"
#include "platform/video/gl_dispatch.h"

VertexBoxes GR_Vertex_Boxes(const uint8_t* data, int64_t bytes, int32_t count,
                            const ZKVertexFormat& format) {
    // The one position element: with two, which of them a program reads is
    // the attribute binder's choice, not the box's.
    const VertexElement* position = nullptr;
    for (const VertexElement& e : format.elements) {
        if (e.usage != kUsagePosition) continue;
        if (position) return {};
        position = &e;
    }
    if (!position || position->usageIndex != 0 || position->glType != GL_FLOAT ||
        position->normalised || position->components < 2 || position->components > 3)
        return {};
    const int32_t n = position->components;
    if (!data || count <= 0 || format.stride <= 0 || position->offset < 0 ||
        position->offset + n * 4 > format.stride ||
        static_cast<int64_t>(count) * format.stride > bytes)
        return {};
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const VertexBounds empty = {
        true, {kInf, kInf, n == 3 ? kInf : 0}, {-kInf, -kInf, n == 3 ? -kInf : 0}};
    VertexBoxes boxes;
    boxes.whole = empty;
    for (int32_t first = 0; first < count; first += kBoundsRunVertices) {
        VertexBounds run = empty;
        const int32_t last = std::min(count, first + kBoundsRunVertices);
        for (int32_t v = first; v < last; ++v) {
            float at[3] = {0, 0, 0};
            std::memcpy(at, data + static_cast<int64_t>(v) * format.stride + position->offset,
                        static_cast<size_t>(n) * 4);
            for (int32_t k = 0; k < n; ++k) {
                if (!std::isfinite(at[k])) return {};
                run.lo[k] = std::min(run.lo[k], at[k]);
                run.hi[k] = std::max(run.hi[k], at[k]);
            }
        }
        for (int32_t k = 0; k < 3; ++k) {
            boxes.whole.lo[k] = std::min(boxes.whole.lo[k], run.lo[k]);
            boxes.whole.hi[k] = std::max(boxes.whole.hi[k], run.hi[k]);
        }
        boxes.runs.push_back(run);
    }
    if (boxes.runs.size() == 1) boxes.runs.clear();  // the whole box says it all
    return boxes;
}

bool GR_Bounds_Outside_Clip(const VertexBounds& box, const float m[16]) {
    if (!box.known) return false;
    // Each corner's clip coordinates, and beside each the sum of its terms'
    // sizes: GL sums the same terms in single precision, so its result may
    // stray from this one by a few units in the last place of that sum, not
    // of the (perhaps much smaller) result.
    double clip[8][4], size[8][4];
    for (int corner = 0; corner < 8; ++corner) {
        const double x = (corner & 1) ? box.hi[0] : box.lo[0];
        const double y = (corner & 2) ? box.hi[1] : box.lo[1];
        const double z = (corner & 4) ? box.hi[2] : box.lo[2];
        for (int j = 0; j < 4; ++j) {
            clip[corner][j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
            size[corner][j] = std::fabs(x * m[j]) + std::fabs(y * m[4 + j]) +
                              std::fabs(z * m[8 + j]) + std::fabs(m[12 + j]);
        }
    }
    // Only a clear miss counts: every corner beyond the plane by more than
    // that error at the largest sum of the box, since a vertex inside the
    // box has its own sum no larger than the largest corner's.
    constexpr double kMargin = 1e-5;
    for (int plane = 0; plane < 6; ++plane) {
        const int axis = plane / 2;
        const double sign = (plane & 1) ? -1.0 : 1.0;
        double largest = 0;
        for (int corner = 0; corner < 8; ++corner)
            largest = std::max(largest, size[corner][3] + size[corner][axis]);
        bool beyond = true;
        for (int corner = 0; corner < 8 && beyond; ++corner) {
            // A NaN fails the test and keeps the draw.
            beyond = clip[corner][3] + sign * clip[corner][axis] < -kMargin * largest;
        }
        if (beyond) return true;
    }
    return false;
}

void GR_Visible_Ranges(const VertexBoxes& boxes, bool list, int32_t count, const float m[16],
                       std::vector<DrawRange>* out) {
    out->clear();
    if (count <= 0) return;
    if (GR_Bounds_Outside_Clip(boxes.whole, m)) return;
    if (!boxes.whole.known || !list || boxes.runs.empty()) {
        out->push_back({0, count});
        return;
    }
    // A range sent, joined to the one before where they meet.
    const auto send = [out](int32_t first, int32_t n) {
        if (!out->empty() && out->back().first + out->back().count == first)
            out->back().count += n;
        else
            out->push_back({first, n});
    };
    int32_t first = 0;
    for (const VertexBounds& run : boxes.runs) {
        if (first >= count) break;
        const int32_t n = std::min(kBoundsRunVertices, count - first);
        if (!GR_Bounds_Outside_Clip(run, m)) send(first, n);
        first += n;
    }
    // Vertices past the runs (a count larger than the boxes were taken
    // over) have no box to tell: they are sent.
    if (first < count) send(first, count - first);
}

namespace {

// The engine's matrix names and their values, the only macros a program
// placed by the rule may define.
bool EngineMatrixMacro(const std::string& line) {
    static const char* const kLines[] = {"#defineMATRIX_VIEW0",
                                         "#defineMATRIX_PROJECTION1",
                                         "#defineMATRIX_WORLD2",
                                         "#defineMATRIX_WORLD_VIEW3",
                                         "#defineMATRIX_WORLD_VIEW_PROJECTION4",
                                         "#defineMATRICES_MAX5"};
    for (const char* l : kLines)
        if (line == l) return true;
    return false;
}

}  // namespace

bool Shader_Position_Is_World_View_Projection(const std::string& vertex) {
    const std::vector<std::string> lines = Shader_Text_Lines(vertex);
    std::string body;
    bool named = false;  // MATRIX_WORLD_VIEW_PROJECTION defined
    for (const std::string& l : lines) {
        if (l.rfind("#version", 0) == 0) continue;
        if (l[0] == '#') {
            if (!EngineMatrixMacro(l)) return false;
            named = named || l == "#defineMATRIX_WORLD_VIEW_PROJECTION4";
            continue;
        }
        body += l;
    }
    if (Shader_Text_Count(body, "gl_Position") != 1) return false;
    // The statement that writes it, from the end of the one before.
    const size_t at = body.find("gl_Position");
    const size_t before = body.find_last_of(";{}", at);
    const size_t begin = before == std::string::npos ? 0 : before + 1;
    const size_t end = body.find(';', at);
    if (begin != at || end == std::string::npos) return false;
    const std::string statement = body.substr(at, end - at);
    bool placed = false;
    for (const char* index : {"4", "MATRIX_WORLD_VIEW_PROJECTION"}) {
        if (index[0] == 'M' && !named) continue;
        for (const char* position : {"in_Position", "in_Position.xyz"})
            for (const char* one : {"1.0", "1.", "1"})
                placed = placed || statement == std::string("gl_Position=vt_Matrices[") + index +
                                                    "]*vec4(" + position + "," + one + ")";
    }
    // Named nowhere else, so that no local or parameter of the same name
    // stands in for the attribute or the engine's matrices.
    return placed && Shader_Text_Count(body, "in_Position") == 2 &&
           (Shader_Text_Count(body, "attributevec3in_Position;") +
            Shader_Text_Count(body, "attributevec4in_Position;")) == 1 &&
           Shader_Text_Count(body, "vt_Matrices") == 2 &&
           (Shader_Text_Count(body, "uniformmat4vt_Matrices[MATRICES_MAX];") +
            Shader_Text_Count(body, "uniformmat4vt_Matrices[5];")) == 1;
}
