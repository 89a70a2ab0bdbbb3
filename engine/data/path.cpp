// The path object: editing, rebuilding the internal points and position
// lookup. All arithmetic is single precision.
#include <algorithm>
#include <cmath>

#include "engine/data/path.h"
#include "engine/runtime/data_view.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Corners whose control neighbour is closer than 4 units are not subdivided.
constexpr float kMinSubdivideSquared = 16.0f;
// Five 4-byte words precede the points; LoadFromChunk reads the last four of them.
constexpr size_t kRecordHeader = 20;
constexpr size_t kPointSize = 12;

// Speed is averaged along with the position, so it changes gradually over a smoothed corner.
PathPoint Mid(const PathPoint& a, const PathPoint& b) {
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

float DistanceSquared(const PathPoint& a, const PathPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

}  // namespace

// The old points go first, so a record refused at its header or point list leaves the path empty.
// The count is checked against the data before it sizes the array.
bool CPath::LoadFromChunk(CDataView& v, uint32_t rec) {
    Clear();
    const int32_t kind = v.I32(rec + 4, "path kind");
    const bool closed = v.I32(rec + 8, "path closed") != 0;
    const int32_t precision = v.I32(rec + 12, "path precision");
    const int32_t count = v.I32(rec + 16, "path point count");
    if (v.Failed() || !v.CheckList(rec + kRecordHeader, count, kPointSize, "path points"))
        return false;
    // Stored as read, unlike in SetKind; Rebuild treats every value other than 1 as straight.
    m_kind = kind;
    m_closed = closed;
    m_precision = std::clamp(precision, 0, kMaxPrecision);
    m_control.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < m_control.size(); ++i) {
        const size_t at = rec + kRecordHeader + kPointSize * i;
        m_control[i] = {v.F32(at, "path point"), v.F32(at + 4, "path point"),
                        v.F32(at + 8, "path point")};
    }
    Rebuild();
    return !v.Failed();
}

void CPath::SetKind(int32_t kind) {
    m_kind = kind == 1 ? 1 : 0;
    Rebuild();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    Rebuild();
}

void CPath::SetPrecision(int32_t precision) {
    m_precision = std::clamp(precision, 0, kMaxPrecision);
    Rebuild();
}

int32_t CPath::AddPoint(float x, float y, float speed) {
    InsertPoint(GetPointCount(), x, y, speed);
    return GetPointCount() - 1;
}

// Adds the whole batch with one rebuild, where AddPoint rebuilds for every point.
void CPath::AddPoints(const PathPoint* points, int32_t count) {
    if (!points || count <= 0) return;
    m_control.insert(m_control.end(), points, points + count);
    Rebuild();
}

// An index equal to the point count is allowed and appends; AddPoint relies on that.
void CPath::InsertPoint(int32_t n, float x, float y, float speed) {
    if (n < 0 || n > GetPointCount()) return;
    m_control.insert(m_control.begin() + n, PathPoint{x, y, speed});
    Rebuild();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed) {
    if (n < 0 || n >= GetPointCount()) return;
    m_control[static_cast<size_t>(n)] = {x, y, speed};
    Rebuild();
}

void CPath::DeletePoint(int32_t n) {
    if (n < 0 || n >= GetPointCount()) return;
    m_control.erase(m_control.begin() + n);
    Rebuild();
}

void CPath::Clear() {
    m_control.clear();
    m_internal.clear();
    m_length = 0.0f;
    m_time = 0.0f;
}

void CPath::Reverse() {
    if (m_control.size() < 2) return;
    std::reverse(m_control.begin(), m_control.end());
    Rebuild();
}

// Gives the middle of the bounding box, not the mean of the points: x values 0, 0 and 10 give 5.
// An empty path gives 0, 0.
void CPath::Centre(float* cx, float* cy) const {
    if (m_control.empty()) {
        *cx = *cy = 0.0f;
        return;
    }
    float minX = 100000000.0f, minY = 100000000.0f;
    float maxX = -100000000.0f, maxY = -100000000.0f;
    for (const PathPoint& p : m_control) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    *cx = (minX + maxX) / 2.0f;
    *cy = (minY + maxY) / 2.0f;
}

void CPath::Shift(float dx, float dy) {
    for (PathPoint& p : m_control) {
        p.x += dx;
        p.y += dy;
    }
    Rebuild();
}

void CPath::Mirror() {
    float cx, cy;
    Centre(&cx, &cy);
    // Reflects about the centre line: with the centre at 5, x = 2 becomes 8. The bounding box
    // stays the same.
    for (PathPoint& p : m_control) p.x = 2.0f * cx - p.x;
    Rebuild();
}

void CPath::Flip() {
    float cx, cy;
    Centre(&cx, &cy);
    for (PathPoint& p : m_control) p.y = 2.0f * cy - p.y;
    Rebuild();
}

// Takes degrees and turns about the bounding box centre. At 90 degrees an offset of (1, 0) becomes
// (0, -1), which is counterclockwise where y grows downwards.
void CPath::Rotate(float angle) {
    float cx, cy;
    Centre(&cx, &cy);
    const float a = angle * kDegreesToRadians;
    const float c = std::cos(a), s = std::sin(a);
    for (PathPoint& p : m_control) {
        // Both offsets are taken before either coordinate is written, since each result needs the
        // old x and y.
        const float x = p.x - cx, y = p.y - cy;
        p.x = x * c + y * s + cx;
        p.y = y * c - x * s + cy;
    }
    Rebuild();
}

// Scales about the bounding box centre, which stays in place; a negative factor also mirrors that
// axis.
void CPath::Rescale(float xscale, float yscale) {
    float cx, cy;
    Centre(&cx, &cy);
    for (PathPoint& p : m_control) {
        p.x = (p.x - cx) * xscale + cx;
        p.y = (p.y - cy) * yscale + cy;
    }
    Rebuild();
}

void CPath::Append(const CPath* other) {
    if (!other || other->m_control.empty()) return;
    // A copy first: appending a path to itself reads what it grows.
    const std::vector<PathPoint> points = other->m_control;
    m_control.insert(m_control.end(), points.begin(), points.end());
    Rebuild();
}

// Copies the control points and settings only; the internal points and lengths are worked out
// again from them.
void CPath::Assign(const CPath& source) {
    if (&source == this) return;
    m_kind = source.m_kind;
    m_closed = source.m_closed;
    m_precision = source.m_precision;
    m_control = source.m_control;
    Rebuild();
}

PathPoint CPath::GetControlPoint(int32_t n) const {
    if (n < 0 || n >= GetPointCount()) return PathPoint{0.0f, 0.0f, 1.0f};
    return m_control[static_cast<size_t>(n)];
}

// Derives the internal points, length and time from the control points. Position lookups read only
// these derived values, so every edit of the points, kind, closed flag or precision has to end
// here.
void CPath::Rebuild() {
    m_internal.clear();
    if (m_kind == 1)
        BuildSmooth();
    else
        BuildStraight();
    ComputeLengths();
}

void CPath::AddInternal(const PathPoint& p) {
    // The length is a placeholder until ComputeLengths runs over the finished list.
    m_internal.push_back(InternalPoint{p.x, p.y, p.speed, 0.0f});
}

void CPath::BuildStraight() {
    for (const PathPoint& p : m_control) AddInternal(p);
    // Repeating the first point gives the closing segment: three control points make four internal
    // ones.
    if (m_closed && !m_control.empty()) AddInternal(m_control.front());
}

// Control points act as corners that the curve rounds off, running from the midpoint of one side
// to the midpoint of the next. An open path still starts and ends exactly on its outer control
// points.
void CPath::BuildSmooth() {
    const size_t n = m_control.size();
    if (n < 1) return;
    const std::vector<PathPoint>& P = m_control;
    if (!m_closed) {
        AddInternal(P[0]);
        // Written as i + 2 < n because n - 2 would wrap around for a single point.
        for (size_t i = 0; i + 2 < n; ++i)
            SmoothPiece(m_precision, Mid(P[i], P[i + 1]), P[i + 1], Mid(P[i + 1], P[i + 2]));
        AddInternal(P[n - 1]);
        return;
    }
    // Every control point is a corner here, and the remainders wrap the last sides round to the
    // first points.
    for (size_t i = 0; i < n; ++i) {
        const PathPoint& b = P[(i + 1) % n];
        SmoothPiece(m_precision, Mid(P[i % n], b), b, Mid(b, P[(i + 2) % n]));
    }
    // Ends the loop on its starting point. With precision 0 the pieces add nothing, so there may
    // be no first point to repeat.
    if (!m_internal.empty()) m_internal.push_back(m_internal.front());
}

// Halves a quadratic curve from a to c with control point b. For (0, 0), (8, 0), (8, 8) the middle
// q is (6, 2). Adding q between the two recursive calls keeps the points in path order. The ends a
// and c are not added, and a depth of 3 gives at most 7 points.
void CPath::SmoothPiece(int32_t depth, PathPoint a, PathPoint b, PathPoint c) {
    if (depth <= 0) return;
    const PathPoint q = {(a.x + 2.0f * b.x + c.x) / 4.0f, (a.y + 2.0f * b.y + c.y) / 4.0f,
                         (a.speed + 2.0f * b.speed + c.speed) / 4.0f};
    if (DistanceSquared(a, b) > kMinSubdivideSquared) SmoothPiece(depth - 1, a, Mid(a, b), q);
    AddInternal(q);
    if (DistanceSquared(b, c) > kMinSubdivideSquared) SmoothPiece(depth - 1, q, Mid(b, c), c);
}

// Stores at each internal point the distance from the start, which never decreases along the list;
// GetPosition's binary search depends on that order.
void CPath::ComputeLengths() {
    m_length = 0.0f;
    m_time = 0.0f;
    if (m_internal.empty()) return;
    m_internal[0].length = 0.0f;
    for (size_t i = 1; i < m_internal.size(); ++i) {
        const InternalPoint& a = m_internal[i - 1];
        InternalPoint& b = m_internal[i];
        const float d = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        b.length = a.length + d;
        // Distance over the mean speed of both ends, with 100 as one unit per time step: 30 units
        // from speed 100 to 200 take 30 / 1.5 = 20.
        m_time += d / ((a.speed + b.speed) * 0.005f);
    }
    m_length = m_internal.back().length;
}

// Maps a fraction of the length, not of the time, to a point with position and speed interpolated
// within its segment.
PathPoint CPath::GetPosition(float f) const {
    if (m_internal.empty()) return PathPoint{0.0f, 0.0f, 100.0f};
    const auto point = [](const InternalPoint& p) { return PathPoint{p.x, p.y, p.speed}; };
    if (m_internal.size() == 1 || m_length == 0.0f) return point(m_internal.front());
    // NaN clamps to the start, as a comparison with it is false.
    if (!(f > 0.0f)) return point(m_internal.front());
    if (f >= 1.0f) return point(m_internal.back());
    // With lengths 0, 10 and 30 and f = 0.5 the target is 15, so the second segment is used at (15
    // - 10) / 20 = 0.25.
    const float target = m_length * f;
    // The segment holding the target: its end's cumulative length is above it.
    // Binary search over the ascending lengths gives what the linear scan would.
    const size_t last = m_internal.size() - 2;
    // The last point is left out of the search, so a target rounded up to the full length still
    // falls in the last segment and i + 1 stays in range.
    const auto it = std::upper_bound(m_internal.begin() + 1, m_internal.begin() + last + 1, target,
                                     [](float t, const InternalPoint& p) { return t < p.length; });
    const size_t i = static_cast<size_t>(it - m_internal.begin()) - 1;
    const InternalPoint& a = m_internal[i];
    const InternalPoint& b = m_internal[i + 1];
    const float d = b.length - a.length;
    if (d == 0.0f) return point(a);
    const float t = (target - a.length) / d;
    return PathPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                     a.speed + (b.speed - a.speed) * t};
}

// Samples the path at even distances, about one point per 4 units. Paths that round to no point,
// or to more than a million, give an empty list.
std::vector<PathPoint> CPath::DrawPoints(bool absolute, float x, float y) const {
    std::vector<PathPoint> out;
    const float k = std::nearbyint(m_length * 0.25f);
    if (!(k >= 1.0f) || k > 1.0e6f) return out;
    // A length of 40 gives 10 points, or 11 when closed.
    const auto v = static_cast<int32_t>(k) + (m_closed ? 1 : 0);
    float dx = x, dy = y;
    // In relative mode the path is moved so that its start lands on x, y; in absolute mode x, y is
    // simply added.
    if (!absolute) {
        const PathPoint start = GetPosition(0.0f);
        dx -= start.x;
        dy -= start.y;
    }
    out.reserve(static_cast<size_t>(v));
    for (int32_t j = 0; j < v; ++j) {
        // The fraction stays below 1, so the end itself is not sampled: with 10 points the last
        // lies at 0.9.
        PathPoint p = GetPosition(static_cast<float>(j) / static_cast<float>(v));
        p.x += dx;
        p.y += dy;
        out.push_back(p);
    }
    return out;
}
