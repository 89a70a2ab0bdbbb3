// The matrix builders: rows for row vectors, left-handed, depth 0 to 1.
#include "engine/graphics/matrix_math.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

// The row vector (x, y, z, 1) through m.
std::array<float, 4> Apply(const float m[16], float x, float y, float z) {
    std::array<float, 4> out{};
    // Column c of m gives output c. Row 3 (m[12] to m[14]) is the translation, added unscaled
    // because w is taken as 1.
    for (int c = 0; c < 4; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
    return out;
}

TEST(MatrixBuilders, RotationsTurnTheirWayAndTheAxisIsNormalisedInPlace) {
    struct Case {
        const char* what;
        std::function<void(float*)> build;
        std::array<float, 3> in;
        std::array<float, 3> out;
    };
    const Case cases[] = {
        {"x by 90", [](float* m) { Matrix_RotationX(m, 90); }, {0, 1, 0}, {0, 0, -1}},
        {"y by 90", [](float* m) { Matrix_RotationY(m, 90); }, {1, 0, 0}, {0, 0, 1}},
        {"z by 90", [](float* m) { Matrix_RotationZ(m, 90); }, {1, 0, 0}, {0, -1, 0}},
        {"about z by 90, the other way",
         [](float* m) {
             // The axis is a fresh local because the builder writes the normalised axis back into
             // it.
             float axis[3] = {0, 0, 1};
             Matrix_RotationAxis(m, axis, 90);
         },
         {1, 0, 0},
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float m[16];
        c.build(m);
        const std::array<float, 4> v = Apply(m, c.in[0], c.in[1], c.in[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.out[k], 1e-6f) << k;
        EXPECT_NEAR(v[3], 1.0f, 1e-6f);
    }
    // About (2, 3, 6) / 7 by 90 degrees (c = 0, s = 1, t = 1): every term,
    // in 49ths.
    float axis[3] = {2, 3, 6};
    float m[16];
    Matrix_RotationAxis(m, axis, 90);
    // With c = 0 and t = 1 a diagonal term is the square of its axis part, 2 * 2 = 4. Off the
    // diagonal the sine term joins the product with opposite signs: 2 * 3 + 6 * 7 = 48 in row 0,
    // but 6 - 42 = -36 in row 1.
    const float expected[9] = {4, 48, -9, -36, 9, 32, 33, 4, 36};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[4 * r + c] * 49.0f, expected[3 * r + c], 1e-4f) << r << c;
    EXPECT_NEAR(axis[0], 2.0f / 7, 1e-6f);
    EXPECT_NEAR(axis[1], 3.0f / 7, 1e-6f);
    EXPECT_NEAR(axis[2], 6.0f / 7, 1e-6f);
    EXPECT_EQ(m[3] + m[7] + m[11] + m[12] + m[13] + m[14], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(MatrixBuilders, ThePerspectiveOfAFieldOfViewAndAnAspect) {
    float m[16];
    // 90 degrees: h = 1 / tan 45 = 1.
    Matrix_PerspectiveFov(m, 1.5707964f, 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(m[0], 0.5f, 1e-6f);
    EXPECT_NEAR(m[5], 1.0f, 1e-6f);
    // zf / (zf - zn) = 101 / 100, and m[14] is that times -zn. After the division by w, which
    // m[11] = 1 makes equal to z, depth is 0 at z = 1 and 1 at z = 101.
    EXPECT_NEAR(m[10], 1.01f, 1e-6f);
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_NEAR(m[14], -1.01f, 1e-6f);
    EXPECT_EQ(m[15], 0.0f);
    // A zero field of view, a zero aspect and equal planes would each lead to a division by zero.
    // The diagonal must then add up to 4, as an identity's does.
    for (const auto& [fov, aspect, zn, zf] :
         std::vector<std::array<float, 4>>{{0, 1, 1, 2}, {1, 0, 1, 2}, {1, 1, 3, 3}}) {
        Matrix_PerspectiveFov(m, fov, aspect, zn, zf);
        EXPECT_EQ(m[0] + m[5] + m[10] + m[15], 4.0f) << fov << aspect << zn;
    }
}

}  // namespace
