// Legacy 3D models: a list of drawing commands (primitive begin and end,
// nine kinds of vertex, six solid shapes), saved and loaded as text, drawn
// by replaying the commands once per texture into a recording and then
// drawing the recording.
//
// Text format, one item a line: "100" (the version), the command count, then
// per command its type and ten slot values with four decimals. Integer slots
// (colours, closed, steps) are written as numbers too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/graphics_recorder.h"

class IBuffer;

enum D3DModelCommandType : int32_t {
    kModelBegin = 0,
    kModelEnd = 1,
    kModelVertex = 2,
    kModelVertexColour = 3,
    kModelVertexTexture = 4,
    kModelVertexTextureColour = 5,
    kModelVertexNormal = 6,
    kModelVertexNormalColour = 7,
    kModelVertexNormalTexture = 8,
    kModelVertexNormalTextureColour = 9,
    kModelBlock = 10,
    kModelCylinder = 11,
    kModelCone = 12,
    kModelEllipsoid = 13,
    kModelWall = 14,
    kModelFloor = 15,
};

struct D3DModelCommand {
    int32_t type = 0;
    // Float slots hold single-precision values, integer slots whole numbers.
    double s[10] = {};
};

struct D3DModel {
    std::vector<D3DModelCommand> commands;
    std::vector<std::unique_ptr<GraphicsRecorder>> recordings;
};

struct CD3DModels {
    std::vector<std::unique_ptr<D3DModel>> slots;
};
extern CD3DModels D3DModels;

int32_t D3DModel_Create();
void D3DModel_Destroy(int32_t id);
// Null for an id outside the table or an empty slot.
D3DModel* D3DModel_Get(int32_t id);
void D3DModel_Clear(int32_t id);
void D3DModel_FreeAll();
// Appends a command with up to ten slot values (the rest 0); integer slots
// of the type are truncated. False for a missing model.
bool D3DModel_Add(int32_t id, int32_t type, std::initializer_list<double> values);

// The model as text; and a model read back from text, false (the model left
// empty) for a wrong version. The count line bounds the commands read but
// sizes nothing: a text with fewer command lines loads those it has, and a
// line with fewer than eleven numbers keeps 0 for the missing ones.
std::string D3DModel_ToText(const D3DModel& model);
bool D3DModel_FromText(int32_t id, const char* text, size_t length);
bool D3DModel_SaveFile(int32_t id, const char* path);
bool D3DModel_LoadFile(int32_t id, const char* path);
bool D3DModel_SaveBuffer(int32_t id, IBuffer* buffer);
bool D3DModel_LoadBuffer(int32_t id, IBuffer* buffer);

// texture: a texture handle or texture value, or -1 (none).
void D3DModel_Draw(int32_t id, int64_t texture, float x, float y, float z);
