// Fixture templates and the fixture table.
#include "engine/effects/physics/physics_fixture.h"

#include "engine/effects/physics/physics_adapter.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/object.h"

// Keeps fixture templates and turns what they collect into library shapes. A template is first
// given a shape, then points if that shape takes them, and FinaliseShape hands those points to the
// library shape. Each shape setter goes through ReplaceShape, which empties the point buffer, so
// points count only when added after the shape is chosen. The buffer also serves as a mark: a
// polygon shape without one is a box. The functions at the end own the templates by id in one
// global table.
CPhysicsFixtures PhysicsFixtures;

namespace {

constexpr int32_t kPolygonPoints = b2_maxPolygonVertices;
// The polygon test allows this much of a turn the wrong way (collinear
// points pass).
constexpr float kConvexTolerance = -0.00001f;

}  // namespace

CPhysicsFixture::CPhysicsFixture(int32_t id) : m_id(id) {
    // The library's defaults are the template's: friction 0.2, restitution 0,
    // density 0, no sensor; the group index lives in the filter.
    m_definition.filter = PhysicsFilter_LibraryFilter(0);
}

// The definition holds a bare pointer to the shape owned here, so the two must change together;
// otherwise the definition would be left pointing at a freed shape.
void CPhysicsFixture::ReplaceShape(std::unique_ptr<b2Shape> shape) {
    ClearShape();
    m_shape = std::move(shape);
    m_definition.shape = m_shape.get();
}

// A capacity of 0 makes HasPointBuffer false, which is how a box is later told from a collected
// polygon.
void CPhysicsFixture::ClearShape() {
    m_shape.reset();
    m_definition.shape = nullptr;
    m_points.clear();
    m_pointCount = 0;
    m_pointCapacity = 0;
}

// Growing keeps the collected points and pads with zero vectors; shrinking drops the last ones, so
// the count comes down with it.
void CPhysicsFixture::SetPointCapacity(int32_t capacity) {
    m_pointCapacity = capacity;
    m_points.resize(static_cast<size_t>(capacity), b2Vec2_zero);
    if (m_pointCount > capacity) m_pointCount = capacity;
}

void CPhysicsFixture::SetCircleShape(float radius) {
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = radius;
    ReplaceShape(std::move(circle));
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    auto box = std::make_unique<b2PolygonShape>();
    PhysicsAdapter_SetBox(box.get(), halfWidth, halfHeight);
    ReplaceShape(std::move(box));
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    auto edge = std::make_unique<b2EdgeShape>();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    ReplaceShape(std::move(edge));
    SetPointCapacity(2);
    m_points[0] = b2Vec2(x1, y1);
    m_points[1] = b2Vec2(x2, y2);
    m_pointCount = 2;
}

void CPhysicsFixture::SetPolygonShape() {
    ReplaceShape(std::make_unique<b2PolygonShape>());
    SetPointCapacity(kPolygonPoints);
}

void CPhysicsFixture::SetChainShape(bool closed) {
    ReplaceShape(std::make_unique<b2ChainShape>());
    m_closed = closed;
    SetPointCapacity(kPolygonPoints);
}

// Takes each side in turn and asks by cross product whether every other point lies on its inner
// side. With y pointing down, (0,0), (1,0), (1,1) runs clockwise: side (0,0)-(1,0) against (1,1)
// gives 1 * 1 - 0 * 1 = 1, which passes. In the reverse order the products are -1.
bool CPhysicsFixture::IsConvexClockwise() const {
    const int32_t n = m_pointCount;
    if (n < 3) return true;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        const b2Vec2& pi = m_points[static_cast<size_t>(i)];
        const b2Vec2& pj = m_points[static_cast<size_t>(j)];
        for (int32_t k = 0; k < n; ++k) {
            if (k == i || k == j) continue;
            const b2Vec2& pk = m_points[static_cast<size_t>(k)];
            const float c = (pj.x - pi.x) * (pk.y - pi.y) - (pj.y - pi.y) * (pk.x - pi.x);
            // Written as a negated greater-than so that a NaN product fails too.
            if (!(c > kConvexTolerance)) {
                RuntimeError("ERROR: The polygon shape for fixture %d is concave or ordered "
                             "anti-clockwise",
                             m_id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    if (!m_shape) return false;
    if (m_shape->GetType() == b2Shape::e_chain) {
        // From the starting 8 the room grows to 12, then 18, then 27.
        if (m_pointCount >= m_pointCapacity) SetPointCapacity(m_pointCount * 3 / 2);
        m_points[static_cast<size_t>(m_pointCount++)] = b2Vec2(x, y);
        return true;
    }
    if (m_shape->GetType() != b2Shape::e_polygon || !HasPointBuffer()) return false;
    if (m_pointCount >= kPolygonPoints) return false;
    m_points[static_cast<size_t>(m_pointCount++)] = b2Vec2(x, y);
    return IsConvexClockwise();
}

bool CPhysicsFixture::FinaliseShape(const CInstance* instance) {
    if (!m_shape) return false;
    switch (m_shape->GetType()) {
        case b2Shape::e_circle:
            return PhysicsAdapter_CircleIsSound(*static_cast<const b2CircleShape*>(m_shape.get()));
        case b2Shape::e_edge:
            return PhysicsAdapter_EdgeIsSound(*static_cast<const b2EdgeShape*>(m_shape.get()));
        case b2Shape::e_chain:
            return PhysicsAdapter_MakeChain(static_cast<b2ChainShape*>(m_shape.get()),
                                            m_points.data(), m_pointCount, m_closed);
        case b2Shape::e_polygon:
            if (!HasPointBuffer()) return true;  // a box, set when it was made
            if (m_pointCount <= 2) {
                const char* name = instance ? Object_GetName(instance->i_objindex) : nullptr;
                RuntimeError("Too few vertices in polygon shape fixture for %s", name ? name : "");
                return false;
            }
            // Set from the template's own points each time, so points added since the last binding
            // are included.
            PhysicsAdapter_SetPolygon(static_cast<b2PolygonShape*>(m_shape.get()),
                                      m_points.data(), m_pointCount);
            return true;
        default:
            return false;
    }
}

// [the table] ---------------------------------------------------------------------

int32_t PhysicsFixture_Create() {
    const int32_t id = ++PhysicsFixtures.lastId;
    PhysicsFixtures.table[id] = std::make_unique<CPhysicsFixture>(id);
    return id;
}

// The pointer stays good while other templates come and go, since the table holds them by
// unique_ptr; it ends with Fixture_Delete or PhysicsFixture_FreeAll.
CPhysicsFixture* Fixture_Find(int32_t id) {
    const auto it = PhysicsFixtures.table.find(id);
    return it == PhysicsFixtures.table.end() ? nullptr : it->second.get();
}

bool Fixture_Delete(int32_t id) {
    return PhysicsFixtures.table.erase(id) != 0;
}

void PhysicsFixture_FreeAll() {
    PhysicsFixtures.table.clear();
    PhysicsFixtures.lastId = 0;
}
