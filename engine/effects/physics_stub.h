// The physics services rooms, instances and the phy_ built-in variables use
// (stand-in until the physics wrapper is built in this folder): a fixture
// template holding a polygon or a circle and the definition's physics
// properties, a world with its update speed, gravity and pixel-to-metre scale
// that makes bodies from fixtures and answers contact queries, and the
// per-instance body, which here keeps the fixture and offset it was made from
// and the state of its rigid body (no simulation runs).
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

class CPhysicsFixture {
public:
    enum Shape : int32_t { SHAPE_NONE = 0, SHAPE_POLYGON = 1, SHAPE_CIRCLE = 2 };
    static constexpr int32_t kMaxPolygonPoints = 8;

    // Points beyond kMaxPolygonPoints are dropped.
    void AddPolygonPoint(float x, float y);
    void SetCircleShape(float radius);

    Shape m_shape = SHAPE_NONE;
    int32_t m_pointCount = 0;
    float m_pointX[kMaxPolygonPoints] = {};
    float m_pointY[kMaxPolygonPoints] = {};
    float m_radius = 0.0f;

    bool m_sensor = false;
    int32_t m_group = 0;
    float m_density = 0.0f;
    float m_restitution = 0.0f;
    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    float m_friction = 0.0f;
    bool m_awake = true;
    bool m_kinematic = false;
};

// The rigid body of a physics object: positions in metres, angles in
// radians, velocities per second.
enum : int32_t { PHYSICS_BODY_STATIC = 0, PHYSICS_BODY_KINEMATIC = 1, PHYSICS_BODY_DYNAMIC = 2 };
struct CPhysicsBody {
    int32_t type = PHYSICS_BODY_DYNAMIC;
    float angle = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float linearVelocityX = 0.0f;
    float linearVelocityY = 0.0f;
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float mass = 0.0f;
    float inertia = 0.0f;  // about the centre of mass
    float localCentreX = 0.0f;
    float localCentreY = 0.0f;
    bool bullet = false;
    bool fixedRotation = false;
    bool active = true;
    bool awake = true;

    // A change zeroes the angular velocity and recomputes the mass data.
    void SetFixedRotation(bool on);
    // A change adds or removes the fixtures in the broad phase.
    void SetActive(bool on);
    float WorldCentreX() const;
    float WorldCentreY() const;
};

// An instance's body.
class CPhysicsObject {
public:
    virtual ~CPhysicsObject() = default;

    // Degrees; wakes the body.
    void SetRotation(float degrees);
    // Metres, keeping the angle; wakes the body.
    void SetPosition(float x, float y);
    // Metres per second; a non-zero velocity wakes the body.
    void SetLinearVelocity(float vx, float vy);
    // Degrees per second: set unless the body is static (waking it when not
    // 0); the body is woken in every case.
    void SetAngularVelocity(float degrees);

    CPhysicsFixture m_fixture;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    CPhysicsBody m_body;
    float m_previousX = 0.0f;  // metres
    float m_previousY = 0.0f;
};

class CPhysicsWorld {
public:
    // A world stepped updateSpeed times a second with the given scale; a room
    // with physics makes one when its template is loaded and copies it for
    // each live room.
    static CPhysicsWorld* Create(int32_t updateSpeed, float pixelToMetre);
    void SetGravity(float x, float y);
    // Binds the fixture to the instance: the body is stored in i_physicsbody.
    void CreateBody(const CPhysicsFixture* fixture, CInstance* instance, float offsetX,
                    float offsetY);
    // Destroys and deletes the body; null is ignored.
    void DestroyBody(CPhysicsObject* body);
    // One step of the room's world at the frame rate (the motion phase of a
    // physics room); anyPath: some instance follows a path. Nothing moves
    // here, since no simulation runs.
    void Step(int32_t frameRate, bool anyPath);

    // The instance's current collision contact: its point count (0 when the
    // instance is in none), point n in pixels and the normal for point n;
    // false when there is none.
    int32_t GetContactPointCount(const CInstance* instance) const;
    bool GetContactPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetContactNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

    float m_pixelToMetre = 0.1f;
    int32_t m_updateSpeed = 30;
    float m_gravityX = 0.0f;
    float m_gravityY = 0.0f;
    // The contact being reported: its instance and, in metres, its points and
    // a unit normal per point.
    struct ContactPoint {
        float x, y, normalX, normalY;
    };
    const CInstance* m_contactInstance = nullptr;
    std::vector<ContactPoint> m_contactPoints;
};

// Registers the physics_* built-ins (the "Physics.." family).
void InitPhysicsFunctions();
