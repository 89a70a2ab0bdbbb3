// Collision categories: the game's collision-event pairs turned into the
// 32-bit category and mask bits of fixtures.
//
// An object with no collision-event partner gets no category (its fixtures
// collide with nothing but a shared positive group). Otherwise the object's
// category is owned by the highest ancestor that takes part in as many pairs
// as the object itself, so a child that inherits all its parent's collision
// events shares the parent's bit; each partner's own category and the new
// one gain each other's bit in their masks. Masks only widen; a category
// stays assigned for the life of the world.
#include <cstdio>

#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/runtime/instance.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"

namespace {

// The number of pairs the object takes part in (a pair with itself once).
int32_t PairCount(int32_t object) {
    int32_t count = 0;
    const CollisionPair* pairs = Object_CollisionPairs();
    for (int32_t k = 0; k < Object_CollisionPairCount(); ++k)
        if (pairs[k].valid && (pairs[k].first == object || pairs[k].second == object)) ++count;
    return count;
}

}  // namespace

int32_t CPhysicsWorld::FindCategorySlot(int32_t object) const {
    for (int32_t slot = 0; slot < PHYSICS_CATEGORY_COUNT; ++slot)
        if (m_categories[slot].owner == object) return slot;
    return -1;
}

int32_t CPhysicsWorld::FindCategoryOwner(int32_t object, int32_t partnerCount) const {
    int32_t current = object;
    // A parent chain that comes back on itself is refused when definitions
    // load; the bound keeps a damaged one from holding the step.
    for (int32_t guard = Object_Count(); guard > 0; --guard) {
        const CObject* definition = Object_Data(current);
        const int32_t parent = definition ? definition->m_ParentIndex : -1;
        if (parent < 0 || !Object_Data(parent)) break;
        if (PairCount(parent) != partnerCount) break;
        current = parent;
    }
    return current;
}

int32_t CPhysicsWorld::AssignCategorySlot(int32_t object) {
    const int32_t owned = FindCategorySlot(object);
    if (owned >= 0) return owned;
    const int32_t free = FindCategorySlot(-1);
    if (free < 0) {
        const char* name = Object_GetName(object);
        char text[512];
        std::snprintf(text, sizeof text,
                      "Unable to assign a collision category for object %s.\nConsider using "
                      "parenting to reduce collision overheads where possible.",
                      name ? name : "");
        RaiseError(text, false);
        return -1;
    }
    m_categories[free] = PhysicsCategory{object, 1u << free, 0};
    ++m_categoryChanges;
    return free;
}

int32_t CPhysicsWorld::GetCollisionCategory(int32_t object) {
    const int32_t partners = PairCount(object);
    if (partners == 0) return -1;
    const int32_t slot = AssignCategorySlot(FindCategoryOwner(object, partners));
    if (slot < 0) return -1;
    const CollisionPair* pairs = Object_CollisionPairs();
    for (int32_t k = 0; k < Object_CollisionPairCount(); ++k) {
        const CollisionPair& p = pairs[k];
        if (!p.valid || (p.first != object && p.second != object)) continue;
        const int32_t partner = p.first == object ? p.second : p.first;
        // The partner's own category, not its owner's.
        const int32_t other = FindCategorySlot(partner);
        if (other < 0) continue;
        PhysicsCategory& mine = m_categories[slot];
        PhysicsCategory& theirs = m_categories[other];
        if ((mine.mask & theirs.bits) == theirs.bits && (theirs.mask & mine.bits) == mine.bits)
            continue;
        mine.mask |= theirs.bits;
        theirs.mask |= mine.bits;
        ++m_categoryChanges;
    }
    return slot;
}

void CPhysicsWorld::RefreshCollisionFilters() {
    // Fixtures took their slot's bits when they were made; only a change of
    // a slot since the last refresh can leave one behind.
    if (m_filtersRefreshedAt == m_categoryChanges) return;
    m_filtersRefreshedAt = m_categoryChanges;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        const CInstance* instance = PhysicsBody_Instance(body);
        const CPhysicsObject* object = instance ? instance->i_physicsbody : nullptr;
        if (!object || object->m_categorySlot < 0) continue;
        const PhysicsCategory& c = m_categories[object->m_categorySlot];
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            PhysicsFilter_Set(f, c.bits, c.mask);
    }
}
