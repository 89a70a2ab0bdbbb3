// shd_game: the sampled texel times the vertex colour. GLSL 1.20.
#version 120
uniform sampler2D vt_BaseTexture;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
void main() {
    gl_FragColor = v_vColour * texture2D(vt_BaseTexture, v_vTexcoord);
}
