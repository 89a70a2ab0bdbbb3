// Soft-body particles of a physics world: liquid and soft-body particles
// stepped with the world's bodies, each library step.
//
// Layout: structure of arrays (positions, velocities, flags, colours,
// categories, group slots), particles of one group kept contiguous. A step
// finds neighbour pairs through a hashed grid of cells one particle diameter
// wide, pushes crowded particles apart (pressure), damps approaching pairs,
// pulls spring pairs of a group towards their rest lengths, moves rigid
// groups as one, then moves the particles (at most a diameter a step) and
// pushes them out of the world's fixtures on the side they came from. The buffers are kept between steps: a step allocates nothing
// once they have grown to the particle count.
//
// Units are metres and seconds. Particle flags and group flags are the bit
// values below.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

enum : uint32_t {
    PARTICLE_WATER = 0,
    PARTICLE_ZOMBIE = 1u << 1,  // destroyed at the next step
    PARTICLE_WALL = 1u << 2,    // never moves
    PARTICLE_SPRING = 1u << 3,  // held to its group neighbours at their first distance
    PARTICLE_ELASTIC = 1u << 4,
};
enum : uint32_t {
    PARTICLE_GROUP_SOLID = 1u << 0,
    PARTICLE_GROUP_RIGID = 1u << 1,  // moves as one body
};

// What a group is made from (the pending group of a world).
struct PhysicsParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    uint32_t colour = 0;  // bytes r, g, b, a from the low byte up
    float strength = 1.0f;
    int32_t category = 0;
};

struct PhysicsParticleGroup {
    bool used = false;  // a free slot when not
    int32_t first = 0;  // its particles: first .. first + count - 1
    int32_t count = 0;
    uint32_t groupFlags = 0;
    float strength = 1.0f;
    b2Vec2 position{0.0f, 0.0f};  // the origin it was made at (rigid: follows it)
    float angle = 0.0f;
};

class CPhysicsParticleSystem {
public:
    // A particle's index, or -1 when the maximum count is reached.
    int32_t CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, uint32_t colour,
                           int32_t category);
    // Marked for destruction at the next step; an index out of range does
    // nothing.
    void DestroyParticle(int32_t index);
    // A group filled on a lattice of 0.75 diameters with the shape placed
    // at the definition's position and angle; its slot (lowest free, the
    // table growing 0, 1, 3, 6, 10 ...), or -1 when the maximum count left
    // no room for a single particle or the shape's extent is not finite or
    // far too large for the lattice (no slot is taken then).
    int32_t CreateGroup(const PhysicsParticleGroupDef& def, const b2Shape& shape);
    // The from-group's particles join the to-group; its slot is freed.
    void JoinGroups(int32_t to, int32_t from);
    // The group's particles destroyed at the next step, its slot freed now.
    void DestroyGroup(int32_t slot);
    // Particles whose position lies inside the shape placed by the transform
    // are destroyed at the next step.
    void DestroyInShape(const b2Shape& shape, const b2Transform& transform);
    // The group of the slot, or null for a free or out-of-range slot.
    const PhysicsParticleGroup* Group(int32_t slot) const;
    PhysicsParticleGroup* Group(int32_t slot);
    int32_t GroupSlotCount() const { return static_cast<int32_t>(m_groups.size()); }

    // Group quantities (mass in kilograms, metres, radians).
    float GroupMass(const PhysicsParticleGroup& g) const;
    float GroupInertia(const PhysicsParticleGroup& g) const;
    b2Vec2 GroupCentre(const PhysicsParticleGroup& g) const;
    b2Vec2 GroupVelocity(const PhysicsParticleGroup& g) const;
    float GroupAngularVelocity(const PhysicsParticleGroup& g) const;

    // One library step of dt seconds in the world, after its bodies moved.
    void Step(b2World& world, float dt);

    int32_t Count() const { return static_cast<int32_t>(m_x.size()); }
    float Diameter() const { return 2.0f * m_radius; }
    float ParticleMass() const;

    // Settings (the system's own; a radius or density of 0 or less, or one
    // not finite, is refused by the caller).
    int32_t m_maxCount = 0;  // 0: no maximum
    float m_radius = 1.0f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;

    // Per particle.
    std::vector<float> m_x, m_y, m_vx, m_vy;
    std::vector<uint32_t> m_flags;
    std::vector<uint32_t> m_colour;
    std::vector<int32_t> m_category;
    std::vector<int32_t> m_group;  // slot, or -1

private:
    struct Pair {
        int32_t a, b;
        float weight;  // 1 - distance / diameter
        float nx, ny;  // unit, from a towards b
    };
    struct Spring {
        int32_t a, b;
        float rest;
        float strength;
    };

    int32_t FreeSlot();
    void Append(uint32_t flags, b2Vec2 p, b2Vec2 v, uint32_t colour, int32_t category,
                int32_t slot);
    // Zombies removed, keeping each group contiguous; slots and springs follow.
    void Compact();
    void Reorder();
    void FindPairs();
    void SolvePressureAndDamping(float dt);
    void SolveSprings(float dt);
    void SolveRigid(float dt);
    void Collide(b2World& world, float dt);

    std::vector<PhysicsParticleGroup> m_groups;  // by slot
    std::vector<Spring> m_springs;
    bool m_hasZombies = false;

    // Step scratch, kept between steps.
    std::vector<Pair> m_pairs;
    std::vector<float> m_weight;
    std::vector<int32_t> m_cellStart, m_cellFill, m_cellItems, m_cellX, m_cellY;
    std::vector<uint32_t> m_cellOf;
    std::vector<int32_t> m_remap, m_inverse;
    std::vector<b2Fixture*> m_fixtures;
    std::vector<float> m_prevX, m_prevY;  // positions before the move
};
