/*
 * Builds and combines the matrices that the camera and world transforms are made of. The builders
 * start from identity or zeros and fill in the elements that differ, with the projections falling
 * back to identity when a size or the depth span is 0. Nothing is kept between calls: results go
 * to the caller's array, and the vector helpers serve the look-at and axis builders. Angles are in
 * degrees for the rotations but in radians for the field of view.
 */
#include "engine/graphics/matrix_math.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kDegToRad = 0.017453292f;

// Approximate reciprocal square root refined by one Newton step.
void Normalise(float v[3]) {
    const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A zero vector, or one holding a NaN, is left as it is instead of being divided by its
    // length.
    if (!(q > 0.0f)) return;
    float r = 1.0f / std::sqrt(q);
    // The step is r * (3 - q * r * r) / 2 rearranged; an exact r stays put: q = 4 and r = 0.5 give
    // 0.5 * -0.5 * (1 - 3) = 0.5.
    r = r * -0.5f * (q * r * r - 3.0f);
    v[0] *= r;
    v[1] *= r;
    v[2] *= r;
}

void Cross(float out[3], const float a[3], const float b[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// False for a NaN as well as for both zeros, so the projection builders treat a NaN size like an
// empty one.
bool NonZero(float v) {
    return v < 0.0f || v > 0.0f;
}

}  // namespace

void Matrix_Identity(float out[16]) {
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void Matrix_Multiply(float out[16], const float a[16], const float b[16]) {
    // The product is gathered in a local array so that out may be the same array as a or b.
    float r[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r[4 * row + col] = a[4 * row] * b[col] + a[4 * row + 1] * b[4 + col] +
                               a[4 * row + 2] * b[8 + col] + a[4 * row + 3] * b[12 + col];
    std::memcpy(out, r, sizeof r);
}

void Matrix_RotationX(float out[16], float degrees) {
    const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    Matrix_Identity(out);
    out[5] = c;
    out[6] = -s;
    out[9] = s;
    out[10] = c;
}

void Matrix_RotationY(float out[16], float degrees) {
    const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    Matrix_Identity(out);
    out[0] = c;
    out[2] = s;
    out[8] = -s;
    out[10] = c;
}

// A positive angle takes x towards -y: 90 degrees turns (1, 0, 0) into (0, -1, 0). The X and Y
// builders use the same sense of turning about their own axes.
void Matrix_RotationZ(float out[16], float degrees) {
    const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    Matrix_Identity(out);
    out[0] = c;
    out[1] = -s;
    out[4] = s;
    out[5] = c;
}

// Combines the part along the axis, weighted by 1 - cos, with the cosine on the diagonal and the
// sine terms that turn around it. These formulas need a unit axis, hence the normalising first.
void Matrix_RotationAxis(float out[16], float axis[3], float degrees) {
    Normalise(axis);
    const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    const float t = 1.0f - c, x = axis[0], y = axis[1], z = axis[2];
    Matrix_Identity(out);
    out[0] = t * x * x + c;
    out[1] = t * x * y + s * z;
    out[2] = t * x * z - s * y;
    out[4] = t * x * y - s * z;
    out[5] = t * y * y + c;
    out[6] = t * y * z + s * x;
    out[8] = t * x * z + s * y;
    out[9] = t * y * z - s * x;
    out[10] = t * z * z + c;
}

// Builds right and up axes square to the viewing direction, so the given up need not be exactly
// perpendicular. The axes fill the columns and the last row moves the eye to the origin: from an
// eye at z = -5 looking along +z, the world origin gets view z 5. The eye and target must differ
// and up must not be parallel to the view, or an axis stays zero.
void Matrix_LookAt(float out[16], const float eye[3], const float target[3], const float up[3]) {
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(f);
    float upN[3] = {up[0], up[1], up[2]};
    Normalise(upN);
    float r[3], u[3];
    Cross(r, upN, f);
    Normalise(r);
    Cross(u, f, r);
    Normalise(u);
    const float m[16] = {r[0], u[0], f[0], 0, r[1],         u[1],         f[1],         0,
                         r[2], u[2], f[2], 0, -Dot(r, eye), -Dot(u, eye), -Dot(f, eye), 1};
    std::memcpy(out, m, sizeof m);
}

void Matrix_PerspectiveFov(float out[16], float fov, float aspect, float zn, float zf) {
    if (!NonZero(fov) || !NonZero(aspect) || !NonZero(zf - zn)) {
        Matrix_Identity(out);
        return;
    }
    const float h = 1.0f / std::tan(fov / 2.0f);
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = h / aspect;
    out[5] = h;
    // Element 11 copies view z into w, and these two make depth 0 at zn and 1 at zf after the
    // division. With planes 1 and 3 they are 1.5 and -1.5: z = 1 gives 0, and z = 3 gives 3 / 3 =
    // 1.
    out[10] = zf / (zf - zn);
    out[11] = 1.0f;
    out[14] = -zn * zf / (zf - zn);
}

// Width and height measure the window on the near plane. Either may be negative, which mirrors
// that axis; the 2D cameras rely on this for y.
void Matrix_Perspective(float out[16], float width, float height, float zn, float zf) {
    if (!NonZero(width) || !NonZero(height) || !NonZero(zf - zn)) {
        Matrix_Identity(out);
        return;
    }
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f * zn / width;
    out[5] = 2.0f * zn / height;
    out[10] = zf / (zf - zn);
    out[11] = 1.0f;
    out[14] = -zn * zf / (zf - zn);
}

void Matrix_Ortho(float out[16], float width, float height, float zn, float zf) {
    if (!NonZero(width) || !NonZero(height) || !NonZero(zf - zn)) {
        Matrix_Identity(out);
        return;
    }
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    // Depth is linear here, (z - zn) / (zf - zn), because w stays 1.
    out[10] = 1.0f / (zf - zn);
    out[14] = zn / (zn - zf);
    out[15] = 1.0f;
}

bool Matrix_Inverse(float m[16]) {
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row, reusing the cofactors in the first column of inv. The matrix is
    // overwritten after the zero test, which is what keeps a singular one intact.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f) return false;
    for (int i = 0; i < 16; ++i) m[i] = inv[i] / det;
    return true;
}
