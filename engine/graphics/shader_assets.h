// Game shaders: the assets of the data file's "SHDR" chunk, the one that
// shader_set selects, and the uniform uploads scripts make to it. Selecting
// an asset never compiles anything; every asset was compiled at load. An
// asset that failed keeps its log as error text and no program: selecting it
// draws with the built-in programs and binds no batch texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDataView;

struct ShaderAsset {
    int32_t id = 0;
    std::string name;
    uint32_t type = 0;
    // The GLSL pair; the other source pairs of an entry are for other targets.
    std::string vertex;
    std::string fragment;
    std::vector<std::string> attributes;
    bool compiled = false;
    std::string error;  // empty while compiled
    int32_t program = -1;
    int32_t baseStage = -1;  // stage of vt_BaseTexture, -1 none
    // Uniform-table indices, -1 when absent.
    int32_t uMatrices = -1, uLightsDirection = -1, uLightsPosRange = -1;
    int32_t uLightsColour = -1, uAmbient = -1, uLightingEnabled = -1;
};

struct CShaderAssets {
    std::vector<ShaderAsset> assets;
    // What shader_set asked for, what is in force, and whether the two differ
    // still (-1 none).
    int32_t requested = -1;
    int32_t applied = -1;
    bool changePending = false;
};
extern CShaderAssets ShaderAssets;

// Chunk loader: the old assets go, then one per non-zero entry offset, each
// compiled at once. False only for a malformed chunk.
bool Shader_Load_Chunk(CDataView& view);
// Appends and compiles an asset -> its id.
int32_t ShaderAsset_Add(std::string name, uint32_t type, std::string vertex, std::string fragment,
                        std::vector<std::string> attributes);
int32_t Shader_Find(const char* name);
bool ShaderAsset_Exists(int32_t index);
const ShaderAsset* ShaderAsset_Get(int32_t index);
void ShaderAssets_Free();
// The programs were released (device shutdown): assets keep their records
// but draw with the built-in programs from now on.
void ShaderAssets_Forget_Programs();
// After a device reset relinked the programs: the applied asset's program,
// bound again, gets the matrices and lights a selection sends (a new program
// object starts with every uniform at zero).
void ShaderAssets_Resend_Applied();

// The typed forms of shader_set and shader_reset that compiled code calls
// with a native index; the built-ins read their argument and call them.
// -1 selects none; another index outside the table raises "Illegal shader
// handle" and changes nothing. The reset flushes the batch first, even when
// nothing was selected.
void shader_set_direct(int32_t index);
void shader_reset_direct();
// Makes the requested asset the applied one: flushes the batch, then sends
// matrices and lights to its program.
void Shader_Apply_Requested();

// Uploads to the applied asset's uniform handle (an index into its uniform
// table); a handle the applied asset lacks changes nothing.
void Shader_Set_Uniform_I(int32_t handle, int32_t count, const int32_t* values);
void Shader_Set_Uniform_F(int32_t handle, int32_t count, const float* values);
void Shader_Set_Uniform_I_Array(int32_t handle, int32_t count, const int32_t* values);
void Shader_Set_Uniform_F_Array(int32_t handle, int32_t count, const float* values);
void Shader_Set_Uniform_Matrix(int32_t handle, int32_t matrices, const float* values);

// Lookups on an existing asset: uniform handle, sampler stage; -1 when none.
int32_t Shader_Get_Uniform(int32_t asset, const char* name);
int32_t Shader_Get_Sampler_Index(int32_t asset, const char* name);
