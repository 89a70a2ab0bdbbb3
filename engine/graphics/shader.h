// GLSL programs: the program table, compiling and linking, the program in
// force for drawing (a game shader, or one of the built-in programs that
// emulate the fixed-function pipeline), and what is sent to a program before
// a draw (matrices, fog, alpha test, lights).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/gl_functions.h"

struct ShaderAttribute {
    std::string name;
    GLint location = -1;
    int32_t usage = 0;
    int32_t usageIndex = 0;
};

// A plain (non-sampler) uniform; scripts hold its index in the table as a
// handle. components x columns values make one element.
struct ShaderUniform {
    std::string name;
    GLint location = -1;
    GLenum type = 0;
    int32_t components = 1;
    int32_t columns = 1;
    int32_t size = 0;  // array length
};

// A 2D sampler and the texture stage it reads.
struct ShaderSampler {
    std::string name;
    GLint location = -1;
    int32_t stage = 0;
};

// A linked program. Its GL objects are 0 while it is released (a device
// reset between the loss of one context and the next); the sources are kept
// so that it can be linked again in the new context, at the same index.
struct ShaderProgram {
    GLuint program = 0;
    GLuint vertex = 0;
    GLuint fragment = 0;
    std::string vertexSource;
    std::string fragmentSource;
    GLint aPosition = -1, aColour = -1, aNormal = -1, aTexcoord = -1;
    GLint uMatrices = -1;
    GLint uLightingEnabled = -1, uVSFogEnabled = -1, uFogStart = -1, uRcpFogRange = -1;
    GLint uBaseTexture = -1, uPSFogEnabled = -1, uFogColour = -1;
    GLint uAlphaTestEnabled = -1, uAlphaRefValue = -1;
    GLint uAmbient = -1, uDirDir = -1, uDirColour = -1, uPointPosRange = -1, uPointColour = -1;
    // A game shader's attributes matched to vertex format usages; empty for
    // the built-in programs.
    std::vector<ShaderAttribute> attributes;
    std::vector<ShaderUniform> uniforms;
    std::vector<ShaderSampler> samplers;
    // Whether vt_Matrices is a mat4 array.
    bool matricesAreMatrices = false;
    // A program whose output alpha is the colour element's alpha times the
    // base texture's (opaque_draw.h).
    bool alphaIsColourTimesTexel = false;
    // A program that places each vertex at the world-view-projection of its
    // position (draw_bounds.h), so a draw whose box the view cannot see may
    // be left out.
    bool positionIsWorldViewProjection = false;
};

// Built-in program families (slot counts 4, 4, 16, 4).
constexpr int32_t kBuiltinPrograms = 28;

// One light of the fixed-function emulation.
struct ShaderLight {
    bool enabled = false;
    int32_t type = 0;                // 0 directional, 1 point
    float vector[4] = {0, 1, 0, 1};  // direction and range, or position and range
    float colour[4] = {0, 0, 0, 0};
};

struct CShaders {
    std::vector<std::unique_ptr<ShaderProgram>> programs;
    int32_t builtin[kBuiltinPrograms];
    // The game shader in force (null: the built-in programs), the one asked
    // for next, and whether the change is still to be made.
    ShaderProgram* user = nullptr;
    ShaderProgram* pending = nullptr;
    bool changePending = false;
    // The program bound with glUseProgram (0 none).
    GLuint bound = 0;
    ShaderProgram* boundRecord = nullptr;
    std::vector<GLuint> enabledAttributes;
    ShaderLight lights[8];
    float ambient[4] = {0, 0, 0, 0};
    CShaders() {
        for (int32_t& s : builtin) s = -1;
    }
};
extern CShaders Shaders;

// Compiles and links a program -> its index in the table, or -1 with the
// compiler's or linker's log in *error (when given). Attribute names, when
// given, are matched to vertex format usages in their order.
int32_t Shader_Create_Program(const std::string& vertexSource, const std::string& fragmentSource,
                              std::string* error,
                              const std::vector<std::string>* attributeNames = nullptr);
// The record, or null for an index outside the table or a program released
// and not rebuilt.
ShaderProgram* Shader_Program(int32_t index);
// Device reset, release side: unbinds, deletes every program's GL objects
// and marks them 0; the records, their sources, their attribute names and
// the game shader in use stay.
void Shader_Release_GL();
// Device initialisation: links every released record again from its kept
// sources (tables rebuilt; a uniform keeps its index when the driver reports
// the uniforms in the same order) and binds the game shader in use again, or
// falls back to the built-in programs when it did not relink. Nothing is
// pending afterwards.
void Shader_Restore_Programs();
// The GLSL text of built-in program i (bits: 0 fog, 1 alpha test, 2..3 the
// light-count variant when lit).
std::string GR_GL_Build_Default_Shader_Source(int32_t i, bool lit, bool fragment, bool textured);
void GR_GL_Build_Default_Shaders();
void GR_GL_Reset_Default_Shaders();
// Chooses, binds and prepares the program for a vertex code; null when none
// fits (nothing is then drawn). Enables the attribute arrays it needs. Given
// the least colour and texel alphas of what is drawn (alpha_test_draw.h), a
// built-in program leaves out an alpha test that could discard nothing; 0
// for either (unknown) keeps it.
const ShaderProgram* GR_GL_Select_Program(uint32_t format, uint8_t colourAlphaFloor = 0,
                                          uint8_t texelAlphaFloor = 0);
// Sends the five matrix slots to the bound program.
void GR_GL_Upload_Matrices();

void Shader_Set_Pending(ShaderProgram* program);
bool Shader_Change_Pending();
void Shader_Use_Pending_Program();
// Flushes the batch and makes the pending shader current.
void Shader_Apply();
// Shutdown: the GL objects and every record go.
void Shader_Free_All();
void Shader_Reset();
void Shader_Start();
