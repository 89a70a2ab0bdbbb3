// The frame's contacts: recording, the pair index, dispatch as collision
// events, the point and normal queries, and the overlap test.
#include "engine/effects/physics/physics_contacts.h"

#include <algorithm>
#include <functional>

#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"

namespace {

// Both orders of a pair must land on the same slot, so the two addresses are sorted before mixing.
// std::less is used because a plain < on pointers to unrelated objects has no guaranteed order.
size_t PairHash(const b2Fixture* a, const b2Fixture* b) {
    const auto low = reinterpret_cast<uintptr_t>(std::min(a, b, std::less<const b2Fixture*>()));
    const auto high = reinterpret_cast<uintptr_t>(std::max(a, b, std::less<const b2Fixture*>()));
    uint64_t h = (static_cast<uint64_t>(low) * 0x9E3779B97F4A7C15ull) ^ high;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    // Callers keep only the low bits of the hash as a slot number, so the high half is folded down
    // into them.
    return static_cast<size_t>(h ^ (h >> 32));
}

bool SamePair(const PhysicsContact& e, const b2Fixture* a, const b2Fixture* b) {
    return (e.fixtureA == a && e.fixtureB == b) || (e.fixtureA == b && e.fixtureB == a);
}

// Null for an entry's side whose fixture was forgotten. The fixture is dereferenced here, so a
// destroyed one must be nulled by ForgetFixture before this runs on its entry.
CInstance* InstanceOf(const b2Fixture* fixture) {
    return fixture ? PhysicsBody_Instance(fixture->GetBody()) : nullptr;
}

}  // namespace

// [entries] ----------------------------------------------------------------------------

int32_t PhysicsContact::PointCount() const {
    int32_t points = 0;
    for (int32_t i = 0; i < manifoldCount; ++i) points += manifolds[i].pointCount;
    return points;
}

// Walks the manifolds, taking each one's points off n until n falls inside one. With manifolds of
// 2, 1 and 2 points, n = 3 becomes 1, then 0, and gives manifold 2, point 0. Manifolds without
// points, such as those of sensor contacts, are passed over. The outputs are left unset on false.
bool PhysicsContact::FindPoint(int32_t n, int32_t* manifold, int32_t* point) const {
    if (n < 0) return false;
    for (int32_t i = 0; i < manifoldCount; ++i) {
        if (n < manifolds[i].pointCount) {
            *manifold = i;
            *point = n;
            return true;
        }
        n -= manifolds[i].pointCount;
    }
    return false;
}

// [the stack] ----------------------------------------------------------------------------

namespace {

// Slots of the pair index a stack of that many entries starts with: a power
// of two (slots are masked) at least twice the entries.
size_t IndexSlots(size_t entries) {
    // Ten entries need at least 20 slots, so 16 doubles to 32; twenty entries need 40 and get 64.
    size_t slots = 16;
    while (slots < 2 * entries) slots *= 2;
    return slots;
}

}  // namespace

CPhysicsContactStack::CPhysicsContactStack()
    : m_entries(PHYSICS_CONTACT_START), m_index(IndexSlots(PHYSICS_CONTACT_START), -1) {}

int32_t CPhysicsContactStack::Find(const b2Fixture* a, const b2Fixture* b) const {
    const size_t mask = m_index.size() - 1;
    // Linear probing. It ends because at least half the slots are free, and it may stop at the
    // first free one because single slots are never emptied; the index is only cleared or rebuilt
    // whole.
    for (size_t slot = PairHash(a, b) & mask;; slot = (slot + 1) & mask) {
        const int32_t entry = m_index[slot];
        if (entry < 0) return -1;
        if (SamePair(m_entries[static_cast<size_t>(entry)], a, b)) return entry;
    }
}

// The entry's fixtures must be set already, since they choose the slot. There is no check for a
// duplicate: Push calls Find first.
void CPhysicsContactStack::Index(int32_t entry) {
    const PhysicsContact& e = m_entries[static_cast<size_t>(entry)];
    const size_t mask = m_index.size() - 1;
    size_t slot = PairHash(e.fixtureA, e.fixtureB) & mask;
    while (m_index[slot] >= 0) slot = (slot + 1) & mask;
    m_index[slot] = entry;
}

void CPhysicsContactStack::RebuildIndex() {
    m_index.assign(IndexSlots(m_entries.size()), -1);
    for (int32_t i = 0; i < m_count; ++i) Index(i);
}

// Joins the contact to its pair's entry or opens a new one. The world manifold is worked out at
// once because it depends on where the bodies stand in this step; the library's separations are
// not kept.
void CPhysicsContactStack::Push(b2Contact* contact) {
    b2Fixture* const a = contact->GetFixtureA();
    b2Fixture* const b = contact->GetFixtureB();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    PhysicsWorldManifold kept;
    kept.normal = world.normal;
    // All the points are copied, but those past the manifold's pointCount mean nothing. Readers
    // must stay below that count, as FindPoint does.
    for (int32_t i = 0; i < b2_maxManifoldPoints; ++i) kept.points[i] = world.points[i];

    // Pop leaves the index alone, so numbers of entries already dispatched are still in it.
    // Without this reset, Find would match a pair with an entry that is no longer in use.
    if (m_count == 0 && m_indexInUse) {
        std::fill(m_index.begin(), m_index.end(), -1);
        m_indexInUse = false;
    }
    const int32_t found = Find(a, b);
    if (found >= 0) {
        PhysicsContact& e = m_entries[static_cast<size_t>(found)];
        if (e.manifoldCount >= PHYSICS_MAX_MANIFOLDS) {
            ReleaseConsole.Output("WARNING: Too many manifolds in collision\n");
            return;
        }
        e.manifolds[e.manifoldCount] = *contact->GetManifold();
        e.worldManifolds[e.manifoldCount] = kept;
        ++e.manifoldCount;
        return;
    }
    // The storage is kept for the world's life; it grows in steps of at
    // least PHYSICS_CONTACT_START entries, doubling, so a frame of many
    // contacts copies them a few times only.
    if (m_count == Capacity()) {
        // Capacity goes 10, 20, 40 and so on. Resizing can move the entries, so no reference into
        // them may be held across it. The index is rebuilt because its size, and with it the slot
        // mask, follows the capacity.
        m_entries.resize(m_entries.size() + std::max<size_t>(PHYSICS_CONTACT_START, m_entries.size()));
        RebuildIndex();
    }
    // The storage may hold an entry popped earlier, so the count and both fixtures are written
    // afresh. Old manifolds beyond the count stay behind unread.
    PhysicsContact& e = m_entries[static_cast<size_t>(m_count)];
    e.manifoldCount = 1;
    e.fixtureA = a;
    e.fixtureB = b;
    e.manifolds[0] = *contact->GetManifold();
    e.worldManifolds[0] = kept;
    Index(m_count++);
    m_indexInUse = true;
}

PhysicsContact* CPhysicsContactStack::Pop() {
    if (m_count == 0) return nullptr;
    return &m_entries[static_cast<size_t>(--m_count)];
}

// A fixture can be in several pairs, so the whole stack is searched. The popped entry already lies
// past m_count, out of the loop's reach, and has to be handed in separately.
void CPhysicsContactStack::ForgetFixture(const b2Fixture* fixture, PhysicsContact* popped) {
    for (int32_t i = 0; i < m_count; ++i) {
        PhysicsContact& e = m_entries[static_cast<size_t>(i)];
        if (e.fixtureA == fixture) e.fixtureA = nullptr;
        if (e.fixtureB == fixture) e.fixtureB = nullptr;
    }
    if (popped) {
        if (popped->fixtureA == fixture) popped->fixtureA = nullptr;
        if (popped->fixtureB == fixture) popped->fixtureB = nullptr;
    }
}

// [the listener] -------------------------------------------------------------------------

void CRunnerContactListener::BeginContact(b2Contact* contact) {
    // The library reports a beginning once per touch, so a sensor pair is recorded in the step
    // where it starts to touch and not again while it stays in touch.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        m_world->RecordContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    m_world->RecordContact(contact);
}

// [the world's contacts] -------------------------------------------------------------------

void CPhysicsWorld::RecordContact(b2Contact* contact) {
    m_contacts.Push(contact);
}

void CPhysicsWorld::ForgetFixture(const b2Fixture* fixture) {
    m_contacts.ForgetFixture(fixture, m_currentContact);
}

void CPhysicsWorld::DispatchCollisionEvents() {
    // Last recorded first. Every event may destroy bodies: their fixtures are
    // forgotten by the entries still waiting and by the one being performed,
    // and an entry that lost a fixture is skipped.
    ++m_dispatchDepth;
    // A release requested by an event ends the loop at once, and entries still waiting are not
    // performed.
    while (!m_releasePending) {
        PhysicsContact* const e = m_contacts.Pop();
        if (!e) break;
        CInstance* const a = InstanceOf(e->fixtureA);
        CInstance* const b = InstanceOf(e->fixtureB);
        if (!e->fixtureA || !e->fixtureB) continue;
        m_currentContact = e;
        // Both sides need an instance. Each gets the event with the other as its partner, and
        // m_currentContact lets the contact queries answer meanwhile.
        if (a && b) {
            PerformInstanceEvent(a, b, EVENT_COLLISION, b->i_objindex);
            if (!m_releasePending) PerformInstanceEvent(b, a, EVENT_COLLISION, a->i_objindex);
        }
        m_currentContact = nullptr;
    }
    // The depth counts nested dispatches, so an inner one leaves the deletion to the outermost,
    // whose loop still reads the members.
    --m_dispatchDepth;
    // Released by an event: nothing of the world is touched after this.
    if (m_releasePending && m_dispatchDepth == 0) delete this;
}

// While events are being dispatched the world is only marked, and DispatchCollisionEvents deletes
// it on its way out. Callers must treat the pointer as gone in either case.
void CPhysicsWorld::Release(CPhysicsWorld* world) {
    if (!world) return;
    if (world->m_dispatchDepth > 0) {
        world->m_releasePending = true;
        return;
    }
    delete world;
}

const PhysicsContact* CPhysicsWorld::GetCurrentContact(const CInstance* instance) const {
    const PhysicsContact* e = m_currentContact;
    // A null instance is refused first, because InstanceOf gives null for a lost fixture and the
    // two would compare equal.
    if (!e || !instance) return nullptr;
    return InstanceOf(e->fixtureA) == instance || InstanceOf(e->fixtureB) == instance ? e
                                                                                      : nullptr;
}

int32_t CPhysicsWorld::GetContactPointCount(const CInstance* instance) const {
    const PhysicsContact* e = GetCurrentContact(instance);
    return e ? e->PointCount() : 0;
}

// Gives point n in pixels: with an InverseScale of 10, a point at 2.5 metres comes out as 25.
// Outside a collision event, or for an instance not in the current contact, it returns false and
// leaves x and y untouched.
bool CPhysicsWorld::GetContactPoint(const CInstance* instance, int32_t n, float* x,
                                    float* y) const {
    const PhysicsContact* e = GetCurrentContact(instance);
    int32_t manifold = 0, point = 0;
    if (!e || !e->FindPoint(n, &manifold, &point)) return false;
    const b2Vec2& p = e->worldManifolds[manifold].points[point];
    *x = p.x * InverseScale();
    *y = p.y * InverseScale();
    return true;
}

// Here n counts points, not manifolds, so points of one manifold give the same normal. It is a
// direction and is not scaled. It keeps the library's sense, from the contact's fixture A to its
// fixture B, whichever instance asks.
bool CPhysicsWorld::GetContactNormal(const CInstance* instance, int32_t n, float* x,
                                     float* y) const {
    const PhysicsContact* e = GetCurrentContact(instance);
    int32_t manifold = 0, point = 0;
    if (!e || !e->FindPoint(n, &manifold, &point)) return false;
    *x = e->worldManifolds[manifold].normal.x;
    *y = e->worldManifolds[manifold].normal.y;
    return true;
}

// Tests the instance's shapes as if its body stood at x, y (metres) and angle (radians), against
// the other body where it is now. Neither body is moved, and collision categories play no part.
bool CPhysicsWorld::TestOverlap(const CInstance* instance, const CInstance* other, float x,
                                float y, float angle) const {
    const CPhysicsObject* mine = instance ? instance->i_physicsbody : nullptr;
    const CPhysicsObject* theirs = other ? other->i_physicsbody : nullptr;
    if (!mine || !theirs || !mine->m_body->GetFixtureList()) return false;
    if (!PhysicsCheck(PhysicsFinite(x) && PhysicsFinite(y) && PhysicsFinite(angle),
                      "xf.IsValid()"))
        return false;
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& where = theirs->m_body->GetTransform();
    // Each fixture is tried against each of the other body's until one pair overlaps. Child 0 is
    // the whole shape for circles and polygons.
    for (const b2Fixture* f = mine->m_body->GetFixtureList(); f; f = f->GetNext()) {
        for (const b2Fixture* g = theirs->m_body->GetFixtureList(); g; g = g->GetNext())
            if (b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, placed, where)) return true;
    }
    return false;
}
