// shd_game: the game's own shader, a textured and tinted pass that draws as
// the built-in textured program does, without fog. GLSL 1.20.
#version 120
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[MATRICES_MAX];
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
void main() {
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * vec4(in_Position, 1.0);
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
}
