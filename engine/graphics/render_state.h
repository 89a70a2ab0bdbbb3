// The render-state manager: the one owner of the pipeline state scripts and
// the engine may change between draws. Callers only request values; a
// request that differs from what OpenGL holds marks the state dirty, and the
// dirty states reach OpenGL when the batcher flushes, so vertices batched
// earlier are drawn with the state in force when they were added.
//
// Every state is a 32-bit word; real-valued states (render states 17 and 18,
// sampler states 5, 6 and 7) hold an IEEE single by its bits and all
// comparisons are bitwise. Sampler state i of stage s sits at s * 10 + i.
#pragma once

#include <cstdint>
#include <cstring>

constexpr int32_t kRenderStateCount = 36;
constexpr int32_t kTextureStages = 8;
constexpr int32_t kSamplerStatesPerStage = 10;
constexpr int32_t kSamplerStateCount = kTextureStages * kSamplerStatesPerStage;
constexpr int32_t kRenderStateStackSize = 32;

// Render state ids.
enum RenderStateId : int32_t {
    kRsZTestEnable = 1,
    kRsShading = 3,
    kRsZWriteEnable = 4,
    kRsAlphaTestEnable = 5,
    kRsSrcBlend = 6,
    kRsDestBlend = 7,
    kRsCullMode = 8,
    kRsZFunc = 9,
    kRsAlphaTestRef = 10,
    kRsAlphaTestFunc = 11,
    kRsBlendEnable = 12,
    kRsFogEnable = 13,
    kRsFogColour = 15,
    kRsFogMode = 16,
    kRsFogStart = 17,
    kRsFogEnd = 18,
    kRsLighting = 21,
    kRsColourWriteEnable = 24,
    kRsStencilEnable = 25,
    kRsStencilFail = 26,
    kRsStencilZFail = 27,
    kRsStencilPass = 28,
    kRsStencilFunc = 29,
    kRsStencilRef = 30,
    kRsStencilReadMask = 31,
    kRsStencilWriteMask = 32,
    kRsSepAlphaEnable = 33,
    kRsSrcBlendAlpha = 34,
    kRsDestBlendAlpha = 35,
};

// Sampler state ids (per stage).
enum SamplerStateId : int32_t {
    kSsMagFilter = 0,
    kSsMinFilter = 1,
    kSsAddressU = 2,
    kSsAddressV = 3,
    kSsMipFilter = 4,
    kSsMinMip = 5,
    kSsMaxMip = 6,
    kSsMipBias = 7,
    kSsMaxAniso = 8,
    kSsMipEnable = 9,
};

// One record of the gpu state key tables: kind 0 integer or boolean, 1 real.
struct GpuStateKey {
    const char* key;
    int32_t id;
    int32_t kind;
};
extern const GpuStateKey kGpuRenderStateKeys[18];
extern const GpuStateKey kGpuSamplerStateKeys[10];

inline uint32_t RenderStateBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}
inline float RenderStateFloat(uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Front-end flags the 3D, fog and texture built-ins keep beside the manager.
struct CRenderFrontEnd {
    bool hidden = true;
    bool perspective = true;
    bool fogEnable = false;
    uint32_t fogColour = 0;
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    bool interpolation[kTextureStages] = {true, true, true, true, true, true, true, true};
    bool repeat[kTextureStages] = {};
};
extern CRenderFrontEnd RenderFrontEnd;
// Hidden-surface removal, perspective, fog and the stages' filtering and
// wrapping back as at start.
void RenderFrontEnd_Reset();

class CRenderStateManager {
public:
    CRenderStateManager() { SetDefaults(); }

    // Defaults requested and taken as applied, everything dirty, stack empty.
    void SetDefaults();
    // Out-of-range ids and stages are ignored.
    void SetRenderState(int32_t id, uint32_t value);
    void SetSamplerState(int32_t stage, int32_t id, uint32_t value);
    // The requested value; 0 out of range.
    uint32_t GetRenderState(int32_t id) const;
    uint32_t GetSamplerState(int32_t stage, int32_t id) const;
    uint32_t AppliedRenderState(int32_t id) const;
    void PushStates();
    void PopStates();
    int32_t StackDepth() const { return m_depth; }
    // Sends the dirty states to OpenGL.
    void Flush();
    // Sends every render state and the dirty sampler states, stage 0's ten
    // always included.
    void ForceFlush();
    bool Dirty() const {
        return m_renderDirty != 0 || m_samplerDirty[0] != 0 || m_samplerDirty[1] != 0;
    }
    // Requested render states 1..35 for the debugger's snapshot -> 35.
    int32_t WriteRenderStates(int32_t out[35]) const;
    // States sent to OpenGL so far (statistics).
    int64_t RenderStatesSent() const { return m_renderSent; }
    int64_t SamplerStatesSent() const { return m_samplerSent; }

private:
    void Request(uint32_t* requested, const uint32_t* applied, uint64_t* mask, int32_t bit,
                 uint32_t value);
    void SendSampler(int32_t index);

    uint64_t m_renderDirty = 0;
    uint64_t m_samplerDirty[2] = {};
    uint32_t m_appliedRender[kRenderStateCount] = {};
    uint32_t m_appliedSampler[kSamplerStateCount] = {};
    uint32_t m_requestedRender[kRenderStateCount] = {};
    uint32_t m_requestedSampler[kSamplerStateCount] = {};
    struct Entry {
        uint32_t render[kRenderStateCount];
        uint32_t sampler[kSamplerStateCount];
    };
    Entry m_stack[kRenderStateStackSize] = {};
    int32_t m_depth = 0;
    int64_t m_renderSent = 0;
    int64_t m_samplerSent = 0;
};
extern CRenderStateManager RenderStateManager;
