// Whole vertices for the model layer (compat3d.cpp). A vertex script of that
// layer writes a vertex as the elements position, colour, texture
// coordinates and normal in a row; where the model's build takes exactly
// those elements, the vertex goes in as one whole-vertex write instead, with
// the same bytes.
//
// A piece (ModelPiece) is the run of vertices a builder writes into a model
// through one vertex script, the writers' cursor held in its locals from the
// first vertex to the last. Where the whole vertices cannot be taken (the
// legacy model path of the Windows-family systems, a build in another format,
// no build open) each vertex goes through the script itself, which takes the
// legacy path or reports the misuse as it always has.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/graphics/vertex_run.h"
#include "engine/runtime/rvalue.h"

class CInstance;

// The systems of os_type on which the model layer passes everything to the
// legacy model built-ins (uwp, win8native, winphone), and those whose every
// model format carries texture coordinates (macOS, Android, Linux).
bool ModelLayer_LegacySystem(double os);
bool ModelLayer_TexcoordSystem(double os);
// os_type as the model layer reads it, at every call.
double ModelLayer_OsType(CInstance* self);

// Whether the buffer of the id has a build open, no vertex partly written,
// and a format of exactly position (float3) and colour, then texture
// coordinates (float2) when uv and a normal (float3) when normal.
bool ModelVertices_Whole(int32_t buffer, bool uv, bool normal);

// The vertex scripts a piece can stand for: those with texture coordinates,
// with or without a normal, with or without a colour of their own (white and
// opaque without).
enum class ModelVertexScript { kNormalTexture, kNormalTextureColour, kTexture, kTextureColour };

class ModelPiece {
public:
    // The colour and alpha are the script's last two arguments, for the kinds
    // that take them.
    ModelPiece(CInstance* self, CInstance* other, const RValue& model, ModelVertexScript script,
               const RValue& colour = RValue::Real(16777215),
               const RValue& alpha = RValue::Real(1));
    ModelPiece(const ModelPiece&) = delete;
    ModelPiece& operator=(const ModelPiece&) = delete;

    // One vertex: the normal is not written by the kinds without one.
    void Put(double x, double y, double z, double nx, double ny, double nz, double u, double v) {
        const uint32_t px = VertexWord(static_cast<float>(x)),
                       py = VertexWord(static_cast<float>(y)),
                       pz = VertexWord(static_cast<float>(z));
        const uint32_t pu = VertexWord(static_cast<float>(u)),
                       pv = VertexWord(static_cast<float>(v));
        if (m_lit)
            m_lit->Put({px, py, pz, m_colour, pu, pv, VertexWord(static_cast<float>(nx)),
                        VertexWord(static_cast<float>(ny)), VertexWord(static_cast<float>(nz))});
        else if (m_flat)
            m_flat->Put({px, py, pz, m_colour, pu, pv});
        else
            PutThroughScript(x, y, z, nx, ny, nz, u, v);
    }

private:
    void PutThroughScript(double x, double y, double z, double nx, double ny, double nz, double u,
                          double v);

    CInstance* m_self;
    CInstance* m_other;
    RValue m_model, m_colourValue, m_alphaValue;
    ModelVertexScript m_script;
    uint32_t m_colour = 0;
    std::optional<VertexRun<3, 1, 2, 3>> m_lit;
    std::optional<VertexRun<3, 1, 2>> m_flat;
};
