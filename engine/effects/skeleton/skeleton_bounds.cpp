/*
 * Gathers the bounding-box polygons of a posed skeleton and tests points, segments and other
 * skeletons' polygons against them. Update must run first for each new pose: it refills the
 * polygon list, whose first m_count entries are current, and the box around them. The tests then
 * walk those entries and leave the geometry to the free polygon functions. Crossing tests look at
 * edges alone, so a shape lying wholly inside another does not cross it.
 */
#include "engine/effects/skeleton/skeleton_bounds.h"

#include <algorithm>

#include "engine/effects/skeleton/skeleton_pose.h"

namespace {

double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// Proper or touching intersection of segments p1-p2 and q1-q2.
bool SegmentsMeet(float p1x, float p1y, float p2x, float p2y, float q1x, float q1y, float q2x,
                  float q2y) {
    const double rx = p2x - p1x, ry = p2y - p1y, sx = q2x - q1x, sy = q2y - q1y;
    const double d = Cross(rx, ry, sx, sy);
    const double qpx = q1x - p1x, qpy = q1y - p1y;
    if (d == 0) return false;  // parallel edges never cross
    // Solves p1 + t * r = q1 + u * s; the segments meet when both t and u lie in 0 to 1. For
    // (0,0)-(4,0) and (2,-1)-(2,1), d is 8 and both are 0.5.
    const double t = Cross(qpx, qpy, sx, sy) / d, u = Cross(qpx, qpy, rx, ry) / d;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

}  // namespace

bool SkPolygon_Contains(const float* p, size_t n, float x, float y) {
    bool inside = false;
    // Starting j at the last point includes the closing edge. With n 0 it wraps, but the loop
    // never runs.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
        // The first test passes only when the edge's ends lie on different sides of y, so yj - yi
        // cannot be 0 in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

bool SkPolygon_Crosses(const float* p, size_t n, float x1, float y1, float x2, float y2) {
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        if (SegmentsMeet(p[2 * j], p[2 * j + 1], p[2 * i], p[2 * i + 1], x1, y1, x2, y2))
            return true;
    }
    return false;
}

void SkBounds::Update(const SkSkeleton& skeleton) {
    m_count = 0;
    minX = minY = maxX = maxY = 0;
    bool first = true;
    for (const SkSlot& slot : skeleton.slots) {
        const SkAttachment* a = slot.attachment;
        if (!a || a->kind != SkAttachmentKind::BoundingBox) continue;
        // Entries from earlier updates are reused along with their point storage; the list grows
        // only when all are taken.
        if (static_cast<size_t>(m_count) == m_polygons.size()) m_polygons.emplace_back();
        SkPolygon& polygon = m_polygons[static_cast<size_t>(m_count++)];
        // Points at the attachment's own string, so it is valid only while the attachment lives.
        polygon.name = &a->name;
        polygon.points.resize(2 * static_cast<size_t>(a->vertexCount));
        skeleton.VertexPositions(slot, *a, polygon.points.data());
        for (size_t i = 0; i < polygon.points.size(); i += 2) {
            const float x = polygon.points[i], y = polygon.points[i + 1];
            // The first point seeds the box; otherwise the initial 0 would stretch it to the
            // room's origin.
            if (first) {
                minX = maxX = x, minY = maxY = y;
                first = false;
            }
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
}

bool SkBounds::ContainsPoint(float x, float y) const {
    for (int32_t i = 0; i < m_count; ++i) {
        const std::vector<float>& p = m_polygons[static_cast<size_t>(i)].points;
        if (SkPolygon_Contains(p.data(), p.size() / 2, x, y)) return true;
    }
    return false;
}

bool SkBounds::CrossesSegment(float x1, float y1, float x2, float y2) const {
    for (int32_t i = 0; i < m_count; ++i) {
        const std::vector<float>& p = m_polygons[static_cast<size_t>(i)].points;
        if (SkPolygon_Crosses(p.data(), p.size() / 2, x1, y1, x2, y2)) return true;
    }
    return false;
}

bool SkBounds::CrossesBounds(const SkBounds& other) const {
    for (int32_t k = 0; k < other.m_count; ++k) {
        const std::vector<float>& p = other.m_polygons[static_cast<size_t>(k)].points;
        const size_t n = p.size() / 2;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            if (CrossesSegment(p[2 * j], p[2 * j + 1], p[2 * i], p[2 * i + 1])) return true;
        }
    }
    return false;
}
