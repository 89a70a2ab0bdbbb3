// The physics library adapter: checks in front of the library's assertions,
// the assertion handler, chains that collide from both sides, and the 32-bit
// fixture filter.
#include "engine/effects/physics/physics_adapter.h"

#include <vector>

#include "engine/script/error_report.h"

// Tests values against the library's own assertions before a shape, body or fixture is handed
// over, and turns a failure into a report and a false or substituted result. The tests report
// through PhysicsCheck, which reads the one shared PhysicsAssert state, so the handler and its
// context must be set up first for a report to appear. The filter part packs two 32-bit words into
// a fixture's user data, and the contact filter unpacks them for each pair it is asked about.
CPhysicsAssertState PhysicsAssert;

namespace {

// The context text is kept to this many characters.
constexpr size_t kContextLength = 511;
// Polygons must weigh more than the library's epsilon; twice that leaves room
// for sums made in another order.
constexpr float kAreaMargin = 2.0f * b2_epsilon;

float Cross(const b2Vec2& a, const b2Vec2& b) {
    return a.x * b.y - a.y * b.x;
}

// The library's area of a convex polygon: a fan of triangles from its first
// point.
float FanArea(const b2Vec2* v, int32_t n) {
    // The first and last rounds add nothing, since one edge is then zero. The unit square (0,0),
    // (1,0), (1,1), (0,1) gets 0.5 from each middle round, 1 in all. Clockwise points would give a
    // negative area.
    float area = 0.0f;
    const b2Vec2 s = v[0];
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2 e1 = v[i] - s;
        const b2Vec2 e2 = (i + 1 < n ? v[i + 1] : v[0]) - s;
        area += 0.5f * Cross(e1, e2);
    }
    return area;
}

void SetUnitBox(b2PolygonShape* shape) {
    shape->SetAsBox(1.0f, 1.0f);
}

}  // namespace

// [the assertion handler] -------------------------------------------------------

void Physics_SetAssertHandler() {
    PhysicsAssert.installed = true;
    // Installing empties the context, so the context has to be set after this call.
    PhysicsAssert.context.clear();
}

void Physics_AssertHandler(bool condition, const char* text) {
    if (condition || !PhysicsAssert.installed) return;
    const std::string message = std::string(text ? text : "") + " " + PhysicsAssert.context;
    RaiseError(message.c_str(), false);
}

void Physics_SetAssertContext(const char* text) {
    if (!PhysicsAssert.installed) return;
    PhysicsAssert.context = std::string(text ? text : "").substr(0, kContextLength);
}

void Physics_ResetAssertHandler() {
    PhysicsAssert = CPhysicsAssertState{};
}

// The result does not depend on the handler: without one a bad value is still refused, only
// silently.
bool PhysicsCheck(bool ok, const char* text) {
    if (!ok) Physics_AssertHandler(false, text);
    return ok;
}

// [shapes] ----------------------------------------------------------------------

int32_t PhysicsAdapter_PolygonHull(const b2Vec2* points, int32_t count,
                                   b2Vec2 hull[b2_maxPolygonVertices]) {
    if (count < 3 || count > b2_maxPolygonVertices) return 0;
    // Welding, as the library does: a point near an earlier one is dropped.
    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t n = 0;
    constexpr float kWeld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int32_t i = 0; i < count; ++i) {
        if (!PhysicsFinite(points[i])) return 0;
        bool unique = true;
        // A point is compared only with those already kept, so the first of a close group survives
        // and the input order matters.
        for (int32_t j = 0; j < n && unique; ++j)
            unique = b2DistanceSquared(points[i], ps[j]) >= kWeld;
        if (unique) ps[n++] = points[i];
    }
    if (n < 3) return 0;

    // Gift wrapping from the rightmost point (the lowest of equals), with
    // the library's tie rules; a wrap that does not close within the points
    // is refused (the library would run past its vertex array).
    int32_t i0 = 0;
    for (int32_t i = 1; i < n; ++i) {
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    }
    int32_t order[b2_maxPolygonVertices];
    int32_t m = 0;
    // Each round looks for the point that has all others on its left. A negative cross product
    // means j lies to the right of the line to ie and takes its place; on a tie the farther point
    // wins, which drops points in the middle of a straight edge. From (0,0), (1,0), (0,1) the wrap
    // starts at (1,0), goes to (0,1), then (0,0), and closes: a counter-clockwise hull.
    for (int32_t ih = i0;;) {
        // This also keeps the write to order inside its array.
        if (m >= n) return 0;
        order[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[order[m]];
            const b2Vec2 v = ps[j] - ps[order[m]];
            const float c = Cross(r, v);
            if (c < 0.0f) ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return 0;
    for (int32_t i = 0; i < m; ++i) hull[i] = ps[order[i]];
    for (int32_t i = 0; i < m; ++i) {
        const b2Vec2 edge = hull[i + 1 < m ? i + 1 : 0] - hull[i];
        // Written as a negated greater-than, here and for the area below, so that a NaN from
        // overflowing sums is refused as well.
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon)) return 0;
    }
    if (!(FanArea(hull, m) > kAreaMargin)) return 0;
    return m;
}

bool PhysicsAdapter_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int32_t count) {
    b2Vec2 hull[b2_maxPolygonVertices];
    const int32_t n = PhysicsAdapter_PolygonHull(points, count, hull);
    // The hull count is either 0 or at least 3. Both outcomes leave a usable polygon in the shape;
    // false only says that it is not the one asked for.
    if (!PhysicsCheck(n >= 3, "false")) {
        SetUnitBox(shape);
        return false;
    }
    // The hull is convex, its points far enough apart and its area sound: the
    // library's own pass over it finds the same hull.
    shape->Set(hull, n);
    return true;
}

bool PhysicsAdapter_SetBox(b2PolygonShape* shape, float hx, float hy) {
    // The sides are twice the half-sizes, so the area is 4 * hx * hy: 0.5 and 0.25 give a box of 1
    // by 0.5 with area 0.5. The area test also refuses two positive sides whose product is too
    // small.
    const bool sound = PhysicsFinite(hx) && PhysicsFinite(hy) && hx > 0.0f && hy > 0.0f &&
                       4.0f * hx * hy > kAreaMargin;
    if (!PhysicsCheck(sound, "area > b2_epsilon")) {
        SetUnitBox(shape);
        return false;
    }
    shape->SetAsBox(hx, hy);
    return true;
}

bool PhysicsAdapter_MakeChain(b2ChainShape* shape, const b2Vec2* points, int32_t count,
                              bool closed) {
    // The library asserts that a chain is empty before it is filled, and a refused chain has to
    // end up empty too.
    shape->Clear();
    std::vector<b2Vec2> loop;
    bool sound = count >= (closed ? 3 : 2);
    for (int32_t i = 0; sound && i < count; ++i) sound = PhysicsFinite(points[i]);
    if (sound) {
        loop.assign(points, points + count);
        if (closed) {
            // Points p0 p1 p2 become p0 p1 p2 p0 p2 p1, and the loop's own closing edge runs from
            // p1 back to p0, so each side is walked once in each direction.
            loop.push_back(points[0]);
            for (int32_t i = count - 1; i >= 1; --i) loop.push_back(points[i]);
        } else if (count == 2) {
            // A loop needs three vertices, so the way back passes through the midpoint. The two
            // points must therefore be more than two slops apart: at 1.5 slops the midpoint is
            // only 0.75 from either end and the chain is refused.
            loop.push_back(0.5f * (points[0] + points[1]));
        } else {
            for (int32_t i = count - 2; i >= 1; --i) loop.push_back(points[i]);
        }
        const size_t n = loop.size();
        for (size_t i = 0; sound && i < n; ++i) {
            // The modulo brings in the closing edge from the last vertex to the first.
            sound = b2DistanceSquared(loop[i], loop[(i + 1) % n]) > b2_linearSlop * b2_linearSlop;
        }
    }
    if (!PhysicsCheck(sound,
                      "b2DistanceSquared(vertices[i-1], vertices[i]) > b2_linearSlop * "
                      "b2_linearSlop"))
        return false;
    shape->CreateLoop(loop.data(), static_cast<int32_t>(loop.size()));
    return true;
}

bool PhysicsAdapter_CircleIsSound(const b2CircleShape& shape) {
    return PhysicsCheck(PhysicsFinite(shape.m_p) && PhysicsFinite(shape.m_radius) &&
                            shape.m_radius >= 0.0f,
                        "b2IsValid(radius) && radius >= 0.0f");
}

bool PhysicsAdapter_EdgeIsSound(const b2EdgeShape& shape) {
    return PhysicsCheck(PhysicsFinite(shape.m_vertex1) && PhysicsFinite(shape.m_vertex2),
                        "b2IsValid(vertex)");
}

// [bodies] ----------------------------------------------------------------------

bool PhysicsAdapter_BodyDefIsSound(const b2BodyDef& def) {
    // The chain of && stops at the first failure, so a bad definition gives one report, not
    // several.
    return PhysicsCheck(PhysicsFinite(def.position), "bd->position.IsValid()") &&
           PhysicsCheck(PhysicsFinite(def.linearVelocity), "bd->linearVelocity.IsValid()") &&
           PhysicsCheck(PhysicsFinite(def.angle), "b2IsValid(bd->angle)") &&
           PhysicsCheck(PhysicsFinite(def.angularVelocity), "b2IsValid(bd->angularVelocity)") &&
           PhysicsCheck(PhysicsFinite(def.angularDamping) && def.angularDamping >= 0.0f,
                        "b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f") &&
           PhysicsCheck(PhysicsFinite(def.linearDamping) && def.linearDamping >= 0.0f,
                        "b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f");
}

bool PhysicsAdapter_FixtureDefIsSound(const b2FixtureDef& def) {
    return PhysicsCheck(PhysicsFinite(def.density), "b2IsValid(density)") &&
           PhysicsCheck(PhysicsFinite(def.friction), "b2IsValid(friction)") &&
           PhysicsCheck(PhysicsFinite(def.restitution), "b2IsValid(restitution)");
}

bool PhysicsAdapter_MassIsSound(const b2Body* body, bool dynamic, bool fixedRotation,
                                const PhysicsMassChange& change) {
    // Without free rotation there is no inertia the library would assert on.
    if (!dynamic || fixedRotation) return true;
    // The library's sums, in its fixture order: a new fixture heads the list.
    float mass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 centre = b2Vec2_zero;
    const auto add = [&](const b2Shape* shape, float density) {
        if (density == 0.0f) return;
        b2MassData data;
        shape->ComputeMass(&data, density);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    };
    // Float sums depend on their order, so the added shape has to be weighed before the existing
    // list.
    if (change.addedShape) add(change.addedShape, change.addedDensity);
    for (const b2Fixture* f = body ? body->GetFixtureList() : nullptr; f; f = f->GetNext()) {
        if (f == change.removed) continue;
        add(f->GetShape(), f == change.changed ? change.changedDensity : f->GetDensity());
    }
    // Until here centre holds the sum of mass times centre; dividing by the mass makes it the
    // centre of mass.
    if (mass > 0.0f) centre *= 1.0f / mass;
    if (!(inertia > 0.0f)) return true;
    // The sums are about the body's origin, so the inertia is moved to the centre of mass. Mass 2
    // at (3,0) with inertia 18.5 leaves 18.5 - 2 * 9 = 0.5 and passes. A tiny shape far from the
    // origin can lose that remainder to rounding and is refused.
    return PhysicsCheck(inertia - mass * b2Dot(centre, centre) > 0.0f, "m_I > 0.0f");
}

bool PhysicsAdapter_MassDataIsSound(const b2Body& body, const b2MassData& data) {
    if (!PhysicsCheck(PhysicsFinite(data.mass) && PhysicsFinite(data.center) &&
                          PhysicsFinite(data.I),
                      "b2IsValid(massData)"))
        return false;
    // The library ignores mass data on a body that is not dynamic, and an inertia of 0 or less is
    // not moved to the centre.
    if (body.GetType() != b2_dynamicBody || body.IsFixedRotation() || !(data.I > 0.0f))
        return true;
    // The library takes a mass of 0 or less as 1.
    const float mass = data.mass > 0.0f ? data.mass : 1.0f;
    // With mass 0, centre (2,0) and inertia 3 this is 3 - 1 * 4 = -1, so the data is refused.
    return PhysicsCheck(data.I - mass * b2Dot(data.center, data.center) > 0.0f, "m_I > 0.0f");
}

// [the 32-bit filter] -------------------------------------------------------------

void PhysicsFilter_Set(b2Fixture* fixture, uint32_t category, uint32_t mask) {
    const uintptr_t bits = PhysicsFilter_Pack(category, mask);
    // Refiltering makes the library look at the fixture's contacts and pairs again, so unchanged
    // bits skip that work.
    if (fixture->GetUserData().pointer == bits) return;
    fixture->GetUserData().pointer = bits;
    fixture->Refilter();
}

b2Filter PhysicsFilter_LibraryFilter(int16_t group) {
    b2Filter filter;
    filter.categoryBits = 0xFFFF;
    filter.maskBits = 0xFFFF;
    filter.groupIndex = group;
    return filter;
}

bool CPhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const int16_t groupA = a->GetFilterData().groupIndex;
    // A shared group settles the matter before the masks: 2 with 2 collides, -2 with -2 does not,
    // and 2 with 3 goes on to the masks.
    if (groupA != 0 && groupA == b->GetFilterData().groupIndex) return groupA > 0;
    // Both sides must agree. Category 1 with mask 2 against category 2 with mask 4 fails, because
    // the second mask lacks bit 1.
    return (PhysicsFilter_Mask(a) & PhysicsFilter_Category(b)) != 0 &&
           (PhysicsFilter_Mask(b) & PhysicsFilter_Category(a)) != 0;
}
