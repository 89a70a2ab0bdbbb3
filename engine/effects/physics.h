// The physics services instances use (stand-in until the physics wrapper is
// built in this folder): a fixture template holding a polygon or a circle
// and the definition's physics properties, a world with its pixel-to-metre
// scale that makes bodies from fixtures, and the per-instance body, which
// here only keeps the fixture and offset it was made from.
#pragma once

#include <cstdint>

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

// An instance's body.
class CPhysicsObject {
public:
    virtual ~CPhysicsObject() = default;

    CPhysicsFixture m_fixture;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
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

    float m_pixelToMetre = 0.1f;
    int32_t m_updateSpeed = 30;
    float m_gravityX = 0.0f;
    float m_gravityY = 0.0f;
};
