// Recordings of legacy 3D models: one replay of a model's commands captured
// as plain lists of 36-byte vertices (strips and fans unrolled into lists),
// whose triangles are then drawn from GPU buffers, one draw per chunk.
//
// Vertices that took the draw colour carry it with bit 0 cleared; the colour
// key is that word, or 1 when no vertex took it (then nothing is recoloured).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/batch.h"

struct GLTexture;

// No triangle is split: a chunk holds a multiple of 3 vertices.
constexpr int32_t kRecorderChunkVertices = 999999;

struct RecorderChunk {
    GLuint buffer = 0;
    int32_t count = 0;
};

struct GraphicsRecorder {
    uint32_t colourKey = 1;
    int64_t textureKey = -1;
    GLTexture* texture = nullptr;
    std::vector<Vertex36> triangles;
    std::vector<Vertex36> lines;
    std::vector<Vertex36> points;
    std::vector<RecorderChunk> chunks;
    bool chunksBuilt = false;
    ~GraphicsRecorder();
};

// Appends one primitive of the kind (1..6; other kinds as points).
void GraphicsRecorder_AddPrimitive(GraphicsRecorder* r, int32_t kind, int32_t count,
                                   const Vertex36* vertices);
// The vertices that took the old draw colour get the new one; the chunks are
// rebuilt at the next draw.
void GraphicsRecorder_Recolour(GraphicsRecorder* r, uint32_t colour);
// The chunks of a triangle list, uploaded.
std::vector<RecorderChunk> GraphicsRecorder_BuildVBOs(const Vertex36* vertices, int64_t count);
void GraphicsRecorder_ReleaseVBOs(GraphicsRecorder* r);
// Draws the recording moved by (x, y, z) in its own space.
void GraphicsRecorder_Draw(GraphicsRecorder* r, float x, float y, float z);
