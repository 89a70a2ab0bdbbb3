// Paths: named routes of control points, each with a position and a speed
// factor (percent of the follower's path speed), straight or smoothed by
// repeated corner subdivision, open or closed. The control points are the only
// stored truth: every edit rebuilds the internal points (the approximated
// route with the cumulative length at each point), so position queries never
// rebuild and only scan the prepared points.
//
// "PATH": a count and that many record offsets (0 = empty slot). Record:
// 0 name; 4 kind (1 smooth, anything else builds straight); 8 closed;
// 12 precision; 16 point count n; 20 n x {x, y, speed} f32.
#pragma once

#include <cstdint>
#include <vector>

class CDataView;

struct PathPoint {
    float x = 0.0f, y = 0.0f, speed = 0.0f;
};

class CPath {
public:
    // Smooth subdivision is at most this deep (255 points per corner).
    static constexpr int32_t kMaxPrecision = 8;

    // Empty, straight, closed, precision 4.
    CPath() = default;

    // Reads the record at an image offset; false with the view's error when
    // its points do not lie inside the chunk. The precision is clamped to
    // 0..8 like SetPrecision's, as a stored depth bounds nothing else.
    bool LoadFromChunk(CDataView& view, uint32_t record);

    // 0 and 1 are kept; any other value stores 0.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Clamped to 0..8.
    void SetPrecision(int32_t precision);
    // Returns the new point's index.
    int32_t AddPoint(float x, float y, float speed);
    // Appends the points and rebuilds once (a planner's whole route).
    void AddPoints(const PathPoint* points, int32_t count);
    // Nothing for n outside 0..count.
    void InsertPoint(int32_t n, float x, float y, float speed);
    // Nothing for n outside the control points.
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);
    void Clear();
    void Reverse();
    void Shift(float dx, float dy);
    void Mirror();
    void Flip();
    // Degrees; anticlockwise on screen for positive angles.
    void Rotate(float angle);
    void Rescale(float xscale, float yscale);
    // Appends the other path's control points (nothing for null or empty).
    void Append(const CPath* other);
    void Assign(const CPath& source);

    // The control point, or (0, 0, 1) for an index outside them.
    PathPoint GetControlPoint(int32_t n) const;
    int32_t GetPointCount() const { return static_cast<int32_t>(m_control.size()); }
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    float GetLength() const { return m_length; }
    float GetTime() const { return m_time; }
    int32_t GetInternalCount() const { return static_cast<int32_t>(m_internal.size()); }

    // The point at a fraction of the length (clamped to 0..1): (0, 0, 100)
    // for a path without internal points.
    PathPoint GetPosition(float fraction) const;
    float GetX(float fraction) const { return GetPosition(fraction).x; }
    float GetY(float fraction) const { return GetPosition(fraction).y; }
    float GetSpeed(float fraction) const { return GetPosition(fraction).speed; }

    // The vertices of draw_path's line strip: k = length / 4 (nearest, halves
    // to even) points at fractions j / v (v = k + 1 when closed, else k), offset
    // by (x, y), or so that the start lies at (x, y) unless absolute. Empty
    // when k is 0.
    std::vector<PathPoint> DrawPoints(bool absolute, float x, float y) const;
    // draw_path: those points as a line strip in the colour (0xAABBGGRR, the
    // draw colour with its alpha) at the 2D drawing depth.
    void Draw(bool absolute, float x, float y, uint32_t colour) const;

private:
    struct InternalPoint {
        float x, y, speed, length;
    };
    void Rebuild();
    void BuildStraight();
    void BuildSmooth();
    void SmoothPiece(int32_t depth, PathPoint a, PathPoint b, PathPoint c);
    void AddInternal(const PathPoint& p);
    void ComputeLengths();
    void Centre(float* cx, float* cy) const;

    std::vector<PathPoint> m_control;
    std::vector<InternalPoint> m_internal;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0.0f;
    float m_time = 0.0f;
};

// The path table. Path_Init and Path_FreeAll empty it (before a load, at
// shutdown).
void Path_Init();
void Path_FreeAll();
// The "PATH" chunk loader.
bool Path_Load(CDataView& view);
int32_t Path_Count();
bool Path_Exists(int32_t index);
CPath* Path_Data(int32_t index);
const char* Path_GetName(int32_t index);
int32_t Path_Find(const char* name);
// Appends a new path named "__newpath<index>".
int32_t Path_Add();
bool Path_Delete(int32_t index);
// A new path with the source's points; -1 for a missing source.
int32_t Path_Duplicate(int32_t index);
// False for a missing source, a target outside the table, or a path
// assigned to itself (reported, not fatal).
bool Path_Assign(int32_t target, int32_t source);
