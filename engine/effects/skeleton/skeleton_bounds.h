// A posed skeleton's bounding polygons: the bounding-box attachments its
// slots hold, placed in the room, with the box around them all, and the
// geometric tests the collision checks ask of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SkSkeleton;

struct SkPolygon {
    const std::string* name = nullptr;  // the attachment's name
    std::vector<float> points;          // x, y pairs in room pixels
};

class SkBounds {
public:
    // The polygons of the skeleton's current pose, in slot order.
    void Update(const SkSkeleton& skeleton);

    int32_t Count() const { return m_count; }
    const SkPolygon& Polygon(int32_t i) const { return m_polygons[static_cast<size_t>(i)]; }
    // The box around every polygon; all 0 without polygons.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;

    bool ContainsPoint(float x, float y) const;
    // Whether the segment crosses an edge of any polygon.
    bool CrossesSegment(float x1, float y1, float x2, float y2) const;
    // Whether any edge of the other skeleton's polygons (closing edges
    // included) crosses these.
    bool CrossesBounds(const SkBounds& other) const;

private:
    std::vector<SkPolygon> m_polygons;  // kept between updates; m_count used
    int32_t m_count = 0;
};

// Even-odd test of a point against n points of a polygon.
bool SkPolygon_Contains(const float* points, size_t n, float x, float y);
// Whether the segment crosses one of the polygon's edges.
bool SkPolygon_Crosses(const float* points, size_t n, float x1, float y1, float x2, float y2);
