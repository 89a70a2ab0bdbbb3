// Soft-body particles: making and destroying particles and groups, group
// quantities, and the step.
#include "engine/effects/physics/physics_particles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace {

// Keeps soft-body particles in parallel arrays that share one index, with each group recorded as a
// contiguous range of indexes. Destroying only marks a particle, and the next step compacts the
// arrays before it simulates, so an index may change there or when groups are joined. A step turns
// gravity, crowding, springs and rigid motion into velocities, then moves the particles and pushes
// them out of the world's fixtures. The solvers share one pair list, which has to be rebuilt from
// current positions before they run.
constexpr float kStride = 0.75f;            // lattice spacing in diameters
// Lattice points one group may test: far beyond what a step can carry.
constexpr double kMaxGroupCells = 1 << 24;
constexpr float kPressureStrength = 0.05f;  // of the critical pressure
// On the creation lattice a neighbour sits 0.75 diameters away and weighs 1 - 0.75 = 0.25, so an
// inner particle's four axis neighbours sum to 1.0. That equals this threshold, so an undisturbed
// lattice has no pressure. Changing the stride or the threshold alone upsets that balance.
constexpr float kMinWeight = 1.0f;          // a particle's weight with no crowding
constexpr float kMaxWeight = 5.0f;
constexpr float kSpringStrength = 0.25f;

inline float Cross(b2Vec2 a, b2Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// The casts to unsigned make negative cells and overflowing products wrap instead of being
// undefined. Distinct cells may share a bucket, so a caller still has to test real distances.
inline uint32_t CellHash(int32_t cx, int32_t cy) {
    return static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cy) * 19349663u;
}

// The closest point of segment a-b to p.
b2Vec2 ClosestOnSegment(b2Vec2 p, b2Vec2 a, b2Vec2 b) {
    const b2Vec2 e = b - a;
    const float ee = b2Dot(e, e);
    // A segment of zero length would divide by zero here; t = 0 makes its start the answer.
    float t = ee > 0.0f ? b2Dot(p - a, e) / ee : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return a + t * e;
}

// Pushes a point (shape-local) to the distance r outside the segment a-b,
// on the side of its previous position when the step crossed the segment
// (a particle never passes through an edge); false when it is already that
// far.
bool PushFromSegment(b2Vec2* p, b2Vec2 previous, b2Vec2 a, b2Vec2 b, float r, b2Vec2* normal) {
    // The push starts from the point nearest the new position, not from the crossing, so a
    // particle that crossed keeps the distance it travelled along the edge.
    const b2Vec2 q = ClosestOnSegment(*p, a, b);
    b2Vec2 side = b2Cross(b - a, 1.0f);
    if (side.Normalize() > b2_epsilon) {
        // Signed distances from the edge's line before and after the move; opposite signs mean the
        // line was crossed. With 0.3 before and -0.1 after, t is 0.3 / 0.4 = 0.75 of the way along
        // the move. The crossing then counts only if it lies within r of the segment itself, since
        // the line runs on past both ends.
        const float before = b2Dot(previous - a, side), after = b2Dot(*p - a, side);
        if ((before > 0.0f) != (after > 0.0f) && before != 0.0f) {
            // Crossed the line: back to the side it came from when the
            // crossing lies on the segment.
            const float t = before / (before - after);
            const b2Vec2 crossing = previous + t * (*p - previous);
            if (b2DistanceSquared(ClosestOnSegment(crossing, a, b), crossing) <= r * r) {
                *normal = before > 0.0f ? side : -side;
                *p = q + r * *normal;
                return true;
            }
        }
    }
    b2Vec2 d = *p - q;
    const float dist = d.Length();
    if (dist >= r) return false;
    if (dist > b2_epsilon) {
        d *= 1.0f / dist;
    } else {
        // The point lies on the segment and gives no direction to push in, so the edge's
        // perpendicular is used.
        d = side;
    }
    *p = q + r * d;
    *normal = d;
    return true;
}

// Pushes a point (shape-local) to the distance r outside the convex polygon.
// A point inside leaves through the side it was farthest out of at its
// previous position, the side it came in through: a fast particle goes back
// the way it came instead of out through the far side of a thin wall.
bool PushFromPolygon(b2Vec2* p, b2Vec2 previous, const b2PolygonShape& poly, float r,
                     b2Vec2* normal) {
    const int32_t n = poly.m_count;
    float best = -FLT_MAX, bestBefore = -FLT_MAX;
    int32_t entry = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The largest signed distance over the sides is zero or less only when the point is
        // inside. Outside it is at most the true distance, so a value of r or more is enough to
        // rule out contact.
        best = std::max(best, b2Dot(poly.m_normals[i], *p - poly.m_vertices[i]));
        const float before = b2Dot(poly.m_normals[i], previous - poly.m_vertices[i]);
        if (before > bestBefore) {
            bestBefore = before;
            entry = i;
        }
    }
    if (best >= r) return false;
    if (best <= 0.0f) {
        // With a wall from x = 0 to 0.1, a particle that goes from -0.2 to 0.08 is nearer the
        // right side, but its entry side is the left one. There s = -0.08, and moving by r + 0.08
        // along (-1, 0) leaves it at x = -r.
        const float s = b2Dot(poly.m_normals[entry], *p - poly.m_vertices[entry]);
        *normal = poly.m_normals[entry];
        *p += (r - s) * poly.m_normals[entry];
        return true;
    }
    // Outside but near: the closest point of the outline decides.
    b2Vec2 closest = poly.m_vertices[0];
    float bestDistance = FLT_MAX;
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2 q = ClosestOnSegment(*p, poly.m_vertices[i], poly.m_vertices[(i + 1) % n]);
        const float d = b2DistanceSquared(*p, q);
        if (d < bestDistance) {
            bestDistance = d;
            closest = q;
        }
    }
    const float dist = std::sqrt(bestDistance);
    // Near a corner the side test above is too lenient. A point 0.1 out from both sides of a right
    // angle has best = 0.1 but is about 0.141 away, so r = 0.12 passes the first test and is
    // turned down here. The epsilon guards the division that follows.
    if (dist >= r || dist <= b2_epsilon) return false;
    *normal = (1.0f / dist) * (*p - closest);
    *p = closest + r * *normal;
    return true;
}

}  // namespace

// [particles] ---------------------------------------------------------------------------

float CPhysicsParticleSystem::ParticleMass() const {
    // A particle carries the mass of one lattice cell, so a filled shape weighs about its area
    // times the density. A diameter of 1 and a density of 2 give 0.75 * 0.75 * 2 = 1.125.
    const float stride = kStride * Diameter();
    return m_density * stride * stride;
}

// The arrays must grow together, because one index addresses them all. A slot of -1 means the
// particle belongs to no group. Flags that already hold the zombie bit also raise m_hasZombies, or
// the next step would not compact.
void CPhysicsParticleSystem::Append(uint32_t flags, b2Vec2 p, b2Vec2 v, uint32_t colour,
                                    int32_t category, int32_t slot) {
    m_x.push_back(p.x);
    m_y.push_back(p.y);
    m_vx.push_back(v.x);
    m_vy.push_back(v.y);
    m_flags.push_back(flags);
    m_colour.push_back(colour);
    m_category.push_back(category);
    m_group.push_back(slot);
    if (flags & PARTICLE_ZOMBIE) m_hasZombies = true;
}

// Returns -1 when the limit is reached; a limit of 0 or less means no limit. The index returned
// holds only until the arrays are next reordered.
int32_t CPhysicsParticleSystem::CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity,
                                               uint32_t colour, int32_t category) {
    if (m_maxCount > 0 && Count() >= m_maxCount) return -1;
    Append(flags, position, velocity, colour, category, -1);
    return Count() - 1;
}

// Only marks the particle, so the count and the other indexes stay as they are until the next
// step. That lets DestroyInShape mark particles while it walks the arrays.
void CPhysicsParticleSystem::DestroyParticle(int32_t index) {
    if (index < 0 || index >= Count()) return;
    m_flags[index] |= PARTICLE_ZOMBIE;
    m_hasZombies = true;
}

// Tests particle centres, so one whose disc merely overlaps the shape's border stays. Box2D edges
// and chains contain no points and therefore mark nothing.
void CPhysicsParticleSystem::DestroyInShape(const b2Shape& shape, const b2Transform& transform) {
    for (int32_t i = 0; i < Count(); ++i)
        if (shape.TestPoint(transform, b2Vec2(m_x[i], m_y[i]))) DestroyParticle(i);
}

// [groups] ------------------------------------------------------------------------------

int32_t CPhysicsParticleSystem::FreeSlot() {
    // The lowest unused slot is taken first. When none is free the table grows from 0 to 1, 3, 6,
    // 10 and so on, always by at least one, so slot n exists afterwards. The resize can move the
    // table, which makes earlier group pointers and references stale. The caller has to set the
    // used flag itself.
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (!m_groups[i].used) return static_cast<int32_t>(i);
    const size_t n = m_groups.size();
    m_groups.resize((n * 3 + 3) / 2);
    return static_cast<int32_t>(n);
}

const PhysicsParticleGroup* CPhysicsParticleSystem::Group(int32_t slot) const {
    if (slot < 0 || slot >= GroupSlotCount() || !m_groups[slot].used) return nullptr;
    return &m_groups[slot];
}

PhysicsParticleGroup* CPhysicsParticleSystem::Group(int32_t slot) {
    if (slot < 0 || slot >= GroupSlotCount() || !m_groups[slot].used) return nullptr;
    return &m_groups[slot];
}

int32_t CPhysicsParticleSystem::CreateGroup(const PhysicsParticleGroupDef& def,
                                            const b2Shape& shape) {
    const b2Transform identity(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
    b2AABB box;
    shape.ComputeAABB(&box, identity, 0);
    const float stride = kStride * Diameter();
    // The lattice is anchored to multiples of the stride in shape space, not to the edge of the
    // box. With a stride of 0.75 and a box from -1 to 1, left is -1.5 and columns is floor(2.5 /
    // 0.75) + 1 = 4, for the points -1.5, -0.75, 0 and 0.75.
    const float left = std::floor(box.lowerBound.x / stride) * stride;
    const float top = std::floor(box.lowerBound.y / stride) * stride;
    // The lattice's size is settled before it is walked: a shape of
    // non-finite or enormous extent makes no group rather than a walk that
    // never ends (far from the origin a float step of one stride may not
    // move at all, so the walk also stops one past the counted rows and columns).
    const double columns = std::floor((static_cast<double>(box.upperBound.x) - left) / stride) + 1;
    const double rows = std::floor((static_cast<double>(box.upperBound.y) - top) / stride) + 1;
    // Written as a negated comparison so that a NaN product is refused as well.
    if (!(columns * rows <= kMaxGroupCells)) return -1;

    const int32_t slot = FreeSlot();
    // The reference is taken after FreeSlot, which may move the table, and stays good below
    // because Append does not touch the groups. Members are appended one after another from first,
    // which makes the group's range contiguous.
    PhysicsParticleGroup& group = m_groups[slot];
    group = PhysicsParticleGroup{};
    group.used = true;
    group.first = Count();
    group.groupFlags = def.groupFlags;
    group.strength = def.strength;
    group.position = def.position;
    group.angle = def.angle;

    const b2Transform placed(def.position, b2Rot(def.angle));
    float y = top;
    for (double row = 0; row <= rows && y <= box.upperBound.y; ++row, y += stride) {
        float x = left;
        for (double column = 0; column <= columns && x <= box.upperBound.x; ++column, x += stride) {
            const b2Vec2 local(x, y);
            if (!shape.TestPoint(identity, local)) continue;
            // Reaching the limit keeps the particles made so far. The break leaves only this row,
            // and later rows stop in the same way at their first point inside the shape. The group
            // may end up small or empty, yet its slot is still returned.
            if (m_maxCount > 0 && Count() >= m_maxCount) break;
            const b2Vec2 p = b2Mul(placed, local);
            // The spin is about def.position, not the shape's centre: an angular velocity of 2 at
            // an offset of (1, 0) adds (0, 2).
            const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
            Append(def.flags, p, v, def.colour, def.category, slot);
            ++group.count;
        }
    }
    // Springs hold the group's neighbours at their first distances.
    if ((def.flags & (PARTICLE_SPRING | PARTICLE_ELASTIC)) && group.count > 1) {
        // The list covers the whole system, so pairs reaching outside this group are skipped
        // below. Lattice diagonals are about 1.06 diameters long and form no pair, so springs join
        // only horizontal and vertical neighbours.
        FindPairs();
        for (const Pair& pair : m_pairs) {
            if (m_group[pair.a] != slot || m_group[pair.b] != slot) continue;
            const float rest = std::hypot(m_x[pair.b] - m_x[pair.a], m_y[pair.b] - m_y[pair.a]);
            m_springs.push_back({pair.a, pair.b, rest, def.strength});
        }
    }
    return slot;
}

void CPhysicsParticleSystem::DestroyGroup(int32_t slot) {
    PhysicsParticleGroup* group = Group(slot);
    if (!group) return;
    // Members are detached as well as marked, because the slot can be reused before the zombies
    // are dropped. Otherwise a reorder in between would count them into the new group.
    for (int32_t i = group->first; i < group->first + group->count; ++i) {
        m_flags[i] |= PARTICLE_ZOMBIE;
        m_group[i] = -1;
    }
    if (group->count > 0) m_hasZombies = true;
    *group = PhysicsParticleGroup{};
}

void CPhysicsParticleSystem::JoinGroups(int32_t to, int32_t from) {
    PhysicsParticleGroup* a = Group(to);
    PhysicsParticleGroup* b = Group(from);
    if (!a || !b || to == from) return;
    // The from-group's block moves next to the to-group's.
    const int32_t n = Count();
    m_remap.clear();
    // Both orders keep the two blocks whole and put them side by side. With the to-group at 2..4,
    // the from-group at 7..8 and 10 particles, the new order is 0..4, 7, 8, 5, 6, 9. If the
    // from-group comes first, its block ends up just before the to-group's.
    auto emit = [this](int32_t begin, int32_t end) {
        for (int32_t i = begin; i < end; ++i) m_remap.push_back(i);
    };
    const int32_t aEnd = a->first + a->count, bEnd = b->first + b->count;
    if (b->first >= aEnd) {
        emit(0, aEnd), emit(b->first, bEnd), emit(aEnd, b->first), emit(bEnd, n);
    } else {
        emit(0, b->first), emit(bEnd, a->first), emit(b->first, bEnd), emit(a->first, n);
    }
    // Relabelling comes before the from-group is cleared, since the loop reads its range, and
    // before Reorder, which counts members by these labels. The to-group keeps its own flags,
    // strength, position and angle.
    for (int32_t i = b->first; i < bEnd; ++i) m_group[i] = to;
    *b = PhysicsParticleGroup{};
    Reorder();
}

// Applies m_remap (new index -> old index, old indexes left out are
// dropped) to every array and the springs, then finds each group's range.
void CPhysicsParticleSystem::Reorder() {
    // The old count is read before the arrays shrink; the inverse map needs one entry per old
    // index.
    const int32_t n = Count();
    const int32_t kept = static_cast<int32_t>(m_remap.size());
    auto apply = [this, kept](auto& v) {
        using T = typename std::decay_t<decltype(v)>::value_type;
        // One scratch buffer exists per element type and thread. The swap leaves the old array in
        // it, so later reorders reuse its memory.
        static thread_local std::vector<T> scratch;
        scratch.resize(static_cast<size_t>(kept));
        for (int32_t i = 0; i < kept; ++i) scratch[i] = v[m_remap[i]];
        v.swap(scratch);
    };
    apply(m_x), apply(m_y), apply(m_vx), apply(m_vy);
    apply(m_flags), apply(m_colour), apply(m_category), apply(m_group);
    // Dropped particles keep -1 in the inverse map, and a spring with either end dropped is
    // removed.
    m_inverse.assign(static_cast<size_t>(n), -1);
    for (int32_t i = 0; i < kept; ++i) m_inverse[m_remap[i]] = i;
    std::erase_if(m_springs, [this](Spring& s) {
        s.a = m_inverse[s.a];
        s.b = m_inverse[s.b];
        return s.a < 0 || s.b < 0;
    });
    // A range is rebuilt from its first member and a count, which is right only while a group's
    // members are adjacent. Any new way of filling m_remap has to preserve that.
    for (PhysicsParticleGroup& g : m_groups) g.count = 0;
    for (int32_t i = 0; i < kept; ++i) {
        const int32_t slot = m_group[i];
        if (slot < 0) continue;
        PhysicsParticleGroup& g = m_groups[slot];
        if (g.count++ == 0) g.first = i;
    }
}

void CPhysicsParticleSystem::Compact() {
    m_remap.clear();
    for (int32_t i = 0; i < Count(); ++i)
        if (!(m_flags[i] & PARTICLE_ZOMBIE)) m_remap.push_back(i);
    m_hasZombies = false;
    if (static_cast<int32_t>(m_remap.size()) != Count()) Reorder();
}

// [group quantities] ----------------------------------------------------------------------

float CPhysicsParticleSystem::GroupMass(const PhysicsParticleGroup& g) const {
    return static_cast<float>(g.count) * ParticleMass();
}

b2Vec2 CPhysicsParticleSystem::GroupCentre(const PhysicsParticleGroup& g) const {
    b2Vec2 c(0.0f, 0.0f);
    for (int32_t i = g.first; i < g.first + g.count; ++i) c += b2Vec2(m_x[i], m_y[i]);
    return g.count > 0 ? (1.0f / static_cast<float>(g.count)) * c : c;
}

b2Vec2 CPhysicsParticleSystem::GroupVelocity(const PhysicsParticleGroup& g) const {
    b2Vec2 v(0.0f, 0.0f);
    for (int32_t i = g.first; i < g.first + g.count; ++i) v += b2Vec2(m_vx[i], m_vy[i]);
    return g.count > 0 ? (1.0f / static_cast<float>(g.count)) * v : v;
}

float CPhysicsParticleSystem::GroupInertia(const PhysicsParticleGroup& g) const {
    // Particles count as point masses of equal mass, so the mass is multiplied in once at the end.
    const b2Vec2 c = GroupCentre(g);
    float sum = 0.0f;
    for (int32_t i = g.first; i < g.first + g.count; ++i)
        sum += b2DistanceSquared(b2Vec2(m_x[i], m_y[i]), c);
    return sum * ParticleMass();
}

float CPhysicsParticleSystem::GroupAngularVelocity(const PhysicsParticleGroup& g) const {
    const b2Vec2 c = GroupCentre(g), v = GroupVelocity(g);
    float momentum = 0.0f, inertia = 0.0f;
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        const b2Vec2 r = b2Vec2(m_x[i], m_y[i]) - c;
        // Angular momentum over inertia, with the common mass cancelled. Particles at (1, 0) and
        // (-1, 0) moving at (0, 2) and (0, -2) give 4 / 2 = 2 radians per second. Members that all
        // sit on the centre have no inertia and yield 0.
        momentum += Cross(r, b2Vec2(m_vx[i], m_vy[i]) - v);
        inertia += b2Dot(r, r);
    }
    return inertia > 0.0f ? momentum / inertia : 0.0f;
}

// [the step] --------------------------------------------------------------------------------

void CPhysicsParticleSystem::Step(b2World& world, float dt) {
    // Compacting comes before the count is read and even when dt is zero. The negated test below
    // also stops a NaN dt, and the solvers divide by dt.
    if (m_hasZombies) Compact();
    const int32_t n = Count();
    if (n == 0 || !(dt > 0.0f)) return;
    const b2Vec2 g = (dt * m_gravityScale) * world.GetGravity();
    for (int32_t i = 0; i < n; ++i) {
        m_vx[i] += g.x;
        m_vy[i] += g.y;
    }
    FindPairs();
    SolvePressureAndDamping(dt);
    if (!m_springs.empty()) SolveSprings(dt);
    // Runs after the other solvers, so that their changes to a rigid group's members are reduced
    // to one common motion.
    SolveRigid(dt);
    // No particle moves more than a diameter in a step, so neighbours found
    // at the start of the step are the ones it can meet.
    const float limit = Diameter() / dt, limit2 = limit * limit;
    m_prevX.resize(static_cast<size_t>(n));
    m_prevY.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        m_prevX[i] = m_x[i];
        m_prevY[i] = m_y[i];
        // A wall particle gathers velocity from gravity and its neighbours like the others, and
        // loses it here. It still takes part in pairs, so it pushes on what surrounds it.
        if (m_flags[i] & PARTICLE_WALL) {
            m_vx[i] = m_vy[i] = 0.0f;
            continue;
        }
        // With a diameter of 0.5 and a dt of 1/60 the limit is 30, so a speed of 60 is halved with
        // its direction kept.
        const float v2 = m_vx[i] * m_vx[i] + m_vy[i] * m_vy[i];
        if (v2 > limit2) {
            const float k = limit / std::sqrt(v2);
            m_vx[i] *= k;
            m_vy[i] *= k;
        }
        m_x[i] += dt * m_vx[i];
        m_y[i] += dt * m_vy[i];
    }
    Collide(world, dt);
}

void CPhysicsParticleSystem::FindPairs() {
    const int32_t n = Count();
    m_pairs.clear();
    if (n < 2) return;
    const float d = Diameter(), inv = 1.0f / d, dd = d * d;
    // A power of two, so the mask can replace a modulo, with at least two buckets per particle to
    // keep sharing low: 100 particles get 256.
    uint32_t size = 64;
    while (size < 2u * static_cast<uint32_t>(n)) size <<= 1;
    const uint32_t mask = size - 1;
    // Counting sort of the particles by cell bucket.
    m_cellStart.assign(size + 1, 0);
    m_cellOf.resize(static_cast<size_t>(n));
    m_cellX.resize(static_cast<size_t>(n));
    m_cellY.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        m_cellX[i] = static_cast<int32_t>(std::floor(m_x[i] * inv));
        m_cellY[i] = static_cast<int32_t>(std::floor(m_y[i] * inv));
        m_cellOf[i] = CellHash(m_cellX[i], m_cellY[i]) & mask;
        // Counts are stored one place ahead so that the running sum turns them into start offsets:
        // bucket sizes 2, 0, 3 become 0, 2, 2, 5. The last entry closes the last bucket.
        ++m_cellStart[m_cellOf[i] + 1];
    }
    for (uint32_t b = 0; b < size; ++b) m_cellStart[b + 1] += m_cellStart[b];
    m_cellItems.resize(static_cast<size_t>(n));
    // The fill cursors are a copy, because m_cellStart must still hold the bucket ranges for the
    // search below.
    m_cellFill.assign(m_cellStart.begin(), m_cellStart.end() - 1);
    for (int32_t i = 0; i < n; ++i) m_cellItems[m_cellFill[m_cellOf[i]]++] = i;

    for (int32_t i = 0; i < n; ++i) {
        // Cells are one diameter wide, so partners lie in the surrounding nine. Two of those may
        // hash to one bucket, and visiting it twice would list its pairs twice and double their
        // forces.
        uint32_t seen[9];
        int32_t seenCount = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const uint32_t bucket = CellHash(m_cellX[i] + dx, m_cellY[i] + dy) & mask;
                if (std::find(seen, seen + seenCount, bucket) != seen + seenCount) continue;
                seen[seenCount++] = bucket;
                for (int32_t k = m_cellStart[bucket]; k < m_cellStart[bucket + 1]; ++k) {
                    const int32_t j = m_cellItems[k];
                    // Keeps each pair once, with the lower index as its first end.
                    if (j <= i) continue;
                    const float ex = m_x[j] - m_x[i], ey = m_y[j] - m_y[i];
                    const float d2 = ex * ex + ey * ey;
                    if (d2 >= dd) continue;
                    const float dist = std::sqrt(d2);
                    // Coincident particles get a zero normal, so they have full weight but no
                    // direction, and neither pressure nor damping moves them.
                    const float invDist = dist > b2_epsilon ? 1.0f / dist : 0.0f;
                    m_pairs.push_back({i, j, 1.0f - dist * inv, ex * invDist, ey * invDist});
                }
            }
        }
    }
}

void CPhysicsParticleSystem::SolvePressureAndDamping(float dt) {
    const int32_t n = Count();
    m_weight.assign(static_cast<size_t>(n), 0.0f);
    for (const Pair& p : m_pairs) {
        m_weight[p.a] += p.weight;
        m_weight[p.b] += p.weight;
    }
    // Crowding above one neighbour's worth pushes apart, scaled to the speed
    // that crosses a diameter in one step.
    const float criticalSpeed = Diameter() / dt;
    const float push = kPressureStrength * criticalSpeed;
    // From here m_weight holds a speed instead of crowding. A crowding of 3 at a critical speed of
    // 30 gives 0.05 * 30 * (3 - 1) = 3; the cap at 5 bounds the push in dense heaps.
    for (int32_t i = 0; i < n; ++i)
        m_weight[i] = push * std::max(0.0f, std::min(m_weight[i], kMaxWeight) - kMinWeight);
    for (const Pair& p : m_pairs) {
        const float f = p.weight * (m_weight[p.a] + m_weight[p.b]);
        m_vx[p.a] -= f * p.nx;
        m_vy[p.a] -= f * p.ny;
        m_vx[p.b] += f * p.nx;
        m_vy[p.b] += f * p.ny;
        // Damping of approach along the pair's line, shared by the two.
        const float vn = (m_vx[p.b] - m_vx[p.a]) * p.nx + (m_vy[p.b] - m_vy[p.a]) * p.ny;
        if (vn < 0.0f) {
            // Each particle takes half, so together they remove the fraction given by the max. An
            // approach at half the critical speed or more loses at least half its speed, while a
            // slow one loses m_damping times the weight if that is larger.
            const float damping =
                0.5f * std::max(m_damping * p.weight, std::min(-vn / criticalSpeed, 0.5f));
            const float dv = damping * vn;
            m_vx[p.a] += dv * p.nx;
            m_vy[p.a] += dv * p.ny;
            m_vx[p.b] -= dv * p.nx;
            m_vy[p.b] -= dv * p.ny;
        }
    }
}

void CPhysicsParticleSystem::SolveSprings(float dt) {
    const float k = kSpringStrength / dt;
    for (const Spring& s : m_springs) {
        // Lengths are taken where the ends would be after this step, so the spring reacts to
        // motion already under way. At strength 1 each end corrects a quarter of the error: a rest
        // length of 0.75 and a predicted 1.0 lead to 0.875.
        const float px = (m_x[s.b] + dt * m_vx[s.b]) - (m_x[s.a] + dt * m_vx[s.a]);
        const float py = (m_y[s.b] + dt * m_vy[s.b]) - (m_y[s.a] + dt * m_vy[s.a]);
        const float r = std::sqrt(px * px + py * py);
        if (r <= b2_epsilon) continue;
        const float f = k * s.strength * (s.rest - r) / r;
        m_vx[s.a] -= f * px;
        m_vy[s.a] -= f * py;
        m_vx[s.b] += f * px;
        m_vy[s.b] += f * py;
    }
}

void CPhysicsParticleSystem::SolveRigid(float dt) {
    for (PhysicsParticleGroup& g : m_groups) {
        if (!g.used || !(g.groupFlags & PARTICLE_GROUP_RIGID) || g.count == 0) continue;
        const b2Vec2 c = GroupCentre(g), v = GroupVelocity(g);
        const float w = GroupAngularVelocity(g);
        for (int32_t i = g.first; i < g.first + g.count; ++i) {
            const b2Vec2 r = b2Vec2(m_x[i], m_y[i]) - c;
            // Replaces the velocity outright with the group's mean plus its turn about the centre;
            // differences between members are discarded.
            m_vx[i] = v.x - w * r.y;
            m_vy[i] = v.y + w * r.x;
        }
        g.position += dt * v;
        g.angle += dt * w;
    }
}

void CPhysicsParticleSystem::Collide(b2World& world, float dt) {
    const int32_t n = Count();
    const float r = m_radius;
    b2AABB all;
    // Starts inverted so that the first finite position sets both corners. A NaN coordinate loses
    // these comparisons and leaves the box alone; if it stays inverted or becomes infinite, the
    // test below ends the pass.
    all.lowerBound.Set(FLT_MAX, FLT_MAX);
    all.upperBound.Set(-FLT_MAX, -FLT_MAX);
    for (int32_t i = 0; i < n; ++i) {
        all.lowerBound.Set(std::min(all.lowerBound.x, m_x[i]), std::min(all.lowerBound.y, m_y[i]));
        all.upperBound.Set(std::max(all.upperBound.x, m_x[i]), std::max(all.upperBound.y, m_y[i]));
    }
    if (!(all.lowerBound.x - all.upperBound.x <= 0.0f) || !std::isfinite(all.lowerBound.x) ||
        !std::isfinite(all.lowerBound.y) || !std::isfinite(all.upperBound.x) ||
        !std::isfinite(all.upperBound.y))
        return;
    all.lowerBound -= b2Vec2(r, r);
    all.upperBound += b2Vec2(r, r);
    struct Gather : b2QueryCallback {
        std::vector<b2Fixture*>* out;
        bool ReportFixture(b2Fixture* f) override {
            // Sensors detect overlap without blocking, so they do not push particles.
            if (!f->IsSensor()) out->push_back(f);
            return true;
        }
    } gather;
    m_fixtures.clear();
    gather.out = &m_fixtures;
    world.QueryAABB(&gather, all);
    if (m_fixtures.empty()) return;
    const float mass = ParticleMass();
    for (b2Fixture* f : m_fixtures) {
        const b2Body* body = f->GetBody();
        const b2Transform& xf = body->GetTransform();
        const b2Shape* shape = f->GetShape();
        for (int32_t child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB box = f->GetAABB(child);
            box.lowerBound -= b2Vec2(r, r);
            box.upperBound += b2Vec2(r, r);
            for (int32_t i = 0; i < n; ++i) {
                // Positions are read again for each fixture, so a later one works on what an
                // earlier one corrected.
                const float x = m_x[i], y = m_y[i];
                if (x < box.lowerBound.x || x > box.upperBound.x || y < box.lowerBound.y ||
                    y > box.upperBound.y || (m_flags[i] & PARTICLE_WALL))
                    continue;
                b2Vec2 p = b2MulT(xf, b2Vec2(x, y));
                // The earlier position goes through the body's present transform, so the side a
                // particle came from is judged against where the body is now.
                const b2Vec2 previous = b2MulT(xf, b2Vec2(m_prevX[i], m_prevY[i]));
                b2Vec2 normal;
                bool hit = false;
                switch (shape->GetType()) {
                case b2Shape::e_circle: {
                    const auto* c = static_cast<const b2CircleShape*>(shape);
                    b2Vec2 d = p - c->m_p;
                    const float reach = c->m_radius + r, dist = d.Length();
                    if (dist >= reach) break;
                    // A particle at the circle's centre has no direction out, so a fixed one in
                    // the body's axes is used.
                    normal = dist > b2_epsilon ? (1.0f / dist) * d : b2Vec2(0.0f, -1.0f);
                    p = c->m_p + reach * normal;
                    hit = true;
                    break;
                }
                case b2Shape::e_polygon:
                    hit = PushFromPolygon(&p, previous,
                                          *static_cast<const b2PolygonShape*>(shape),
                                          r + static_cast<const b2PolygonShape*>(shape)->m_radius,
                                          &normal);
                    break;
                case b2Shape::e_edge: {
                    const auto* e = static_cast<const b2EdgeShape*>(shape);
                    hit = PushFromSegment(&p, previous, e->m_vertex1, e->m_vertex2, r, &normal);
                    break;
                }
                case b2Shape::e_chain: {
                    b2EdgeShape e;
                    static_cast<const b2ChainShape*>(shape)->GetChildEdge(&e, child);
                    hit = PushFromSegment(&p, previous, e.m_vertex1, e.m_vertex2, r, &normal);
                    break;
                }
                default:
                    break;
                }
                if (!hit) continue;
                const b2Vec2 wp = b2Mul(xf, p), wn = b2Mul(xf.q, normal);
                m_x[i] = wp.x;
                m_y[i] = wp.y;
                // The particle keeps only its speed along the surface, relative
                // to the body; a dynamic body takes the impulse it lost.
                const b2Vec2 bodyV = body->GetLinearVelocityFromWorldPoint(wp);
                const float vn = (m_vx[i] - bodyV.x) * wn.x + (m_vy[i] - bodyV.y) * wn.y;
                // A particle already leaving the surface has its position corrected but keeps its
                // velocity.
                if (vn >= 0.0f) continue;
                m_vx[i] -= vn * wn.x;
                m_vy[i] -= vn * wn.y;
                // vn is negative and the normal points away from the body, so the impulse points
                // into it. With a mass of 2 and vn = -3 the particle gains 3 along the normal and
                // the body receives 6 the other way, which conserves momentum.
                if (body->GetType() == b2_dynamicBody)
                    const_cast<b2Body*>(body)->ApplyLinearImpulse((mass * vn) * wn, wp, true);
            }
        }
    }
    (void)dt;
}
