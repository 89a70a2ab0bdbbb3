// The tests' skeleton (tests/fixtures/skeleton/hero.json) posed and skinned
// by hand, the yardstick of the skeleton kit: what a program that knows this
// one skeleton and its "wave" animation must do to draw it. Per skeleton: the
// animation's three timelines read at the frame's time (the arm's turn and
// stretch eased linearly between keys at 0, 0.5 and 1 s, the body's lift
// stepped), the three bones' world transforms (root, body, arm; each a turn
// and a scale), then the torso mesh's four vertices through the body and the
// limb's four corners through the arm, written as the same twelve 24-byte
// vertices the batcher gets (two triangles each), in draw order.
//
// The bone-space corners, mesh vertices and texture coordinates are taken
// from the loaded attachments once (they are the skeleton's data, not its
// pose).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/effects/skeleton/skeleton_data.h"
#include "engine/graphics/batch.h"

class HandSkinning {
public:
    static constexpr int kVerticesPerSkeleton = 12;

    struct Bone {
        float a, b, c, d, x, y;
    };
    // A posed skeleton: its body and arm in the room's skeleton space.
    struct Pose {
        Bone body, arm;
    };

    // The torso mesh (4 vertices, 6 indices) and the limb region (4 corners).
    HandSkinning(const SkAttachment& torso, const SkAttachment& limb) {
        for (int i = 0; i < 8; ++i) {
            m_torso[i] = torso.vertices[static_cast<size_t>(i)];
            m_torsoUV[i] = torso.uvs[static_cast<size_t>(i)];
            m_limb[i] = limb.offsets[i];
            m_limbUV[i] = limb.quadUVs[i];
        }
        for (int i = 0; i < 6; ++i) m_triangles[i] = torso.triangles[static_cast<size_t>(i)];
    }

    // The pose at a time of "wave" (seconds in [0, 1)), the root at angle
    // degrees and scale.
    static Pose PoseAt(float time, float angle, float scale) {
        // Keys at 0, 0.5 and 1 s: the arm turns 0 -> 90 -> 0 degrees and
        // stretches 1 -> 1.25 -> 1; the body is lifted by 4 from 0.5 s.
        const bool second = time >= 0.5f;
        const float f = second ? (time - 0.5f) / 0.5f : time / 0.5f;
        const float turn = second ? 90.0f - 90.0f * f : 90.0f * f;
        const float stretch = second ? 1.25f - 0.25f * f : 1.0f + 0.25f * f;
        const float lift = second ? 4.0f : 0.0f;
        const Bone root = Local(angle, scale, 1, 0, 0);
        // The body: setup turn 90; the arm: 24 along it, setup turn -90.
        const Bone body = Child(root, Local(90.0f, 1, 1, 0, lift));
        const Bone arm = Child(body, Local(-90.0f + turn, stretch, 1, 24, 0));
        return {body, arm};
    }

    // Writes the twelve vertices of a posed skeleton at (x, y) to out.
    void Write(const Pose& pose, float x, float y, float z, uint32_t colour, Vertex24* out) const {
        float p[8];
        Place(pose.body, m_torso, x, y, p);
        for (int i = 0; i < 6; ++i) {
            const int k = m_triangles[i];
            out[i] = {p[2 * k], p[2 * k + 1], z, colour, m_torsoUV[2 * k], m_torsoUV[2 * k + 1]};
        }
        Place(pose.arm, m_limb, x, y, p);
        // Corners top-left, top-right, bottom-right, bottom-right,
        // bottom-left, top-left of bottom-left, top-left, top-right,
        // bottom-right.
        static constexpr int kCorner[6] = {1, 2, 3, 3, 0, 1};
        for (int i = 0; i < 6; ++i) {
            const int k = kCorner[i];
            out[6 + i] = {p[2 * k], p[2 * k + 1], z, colour, m_limbUV[2 * k], m_limbUV[2 * k + 1]};
        }
    }

private:
    static constexpr float kRadians = 0.017453292519943295f;

    static Bone Local(float degrees, float scaleX, float scaleY, float x, float y) {
        const float r = degrees * kRadians;
        const float c = std::cos(r), s = std::sin(r);
        return {c * scaleX, -s * scaleY, s * scaleX, c * scaleY, x, y};
    }
    static Bone Child(const Bone& p, const Bone& l) {
        return {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d, p.c * l.a + p.d * l.c,
                p.c * l.b + p.d * l.d, p.a * l.x + p.b * l.y + p.x, p.c * l.x + p.d * l.y + p.y};
    }
    // Four bone-space points to room pixels (room y grows downwards).
    static void Place(const Bone& b, const float* in, float x, float y, float* out) {
        for (int i = 0; i < 8; i += 2) {
            out[i] = x + b.a * in[i] + b.b * in[i + 1] + b.x;
            out[i + 1] = y - (b.c * in[i] + b.d * in[i + 1] + b.y);
        }
    }

    float m_torso[8], m_torsoUV[8], m_limb[8], m_limbUV[8];
    int m_triangles[6];
};
