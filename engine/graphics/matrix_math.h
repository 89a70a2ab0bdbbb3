// 4 x 4 single-precision matrices in the engine's convention: row-vector,
// left-handed; element mRC (row R, column C) is float 4R + C; translation is
// in row 3; a product a x b applies a first; projections map depth to 0..1.
// Every builder writes all sixteen elements.
#pragma once

void Matrix_Identity(float out[16]);
void Matrix_Multiply(float out[16], const float a[16], const float b[16]);
void Matrix_RotationX(float out[16], float degrees);
void Matrix_RotationY(float out[16], float degrees);
void Matrix_RotationZ(float out[16], float degrees);
// Turns the opposite way to the single-axis builders; the axis is normalised
// in place.
void Matrix_RotationAxis(float out[16], float axis[3], float degrees);
void Matrix_LookAt(float out[16], const float eye[3], const float target[3], const float up[3]);
void Matrix_PerspectiveFov(float out[16], float fov, float aspect, float zn, float zf);
void Matrix_Perspective(float out[16], float width, float height, float zn, float zf);
void Matrix_Ortho(float out[16], float width, float height, float zn, float zf);
// In place by cofactors; a singular matrix is left as it is and false given.
bool Matrix_Inverse(float m[16]);
