/*
 * Keeps two copies of each render and sampler state, the value last requested and the value last
 * sent, plus a dirty bit for each. The setters and PopStates go through Request, which changes the
 * requested copy and its bit without calling OpenGL. Flush and ForceFlush then send values through
 * the GR_GL_Apply calls, copy them into the applied arrays and clear the bits. The push stack
 * saves requested values alone. The key tables pair lower-case key strings with the state ids used
 * here.
 */
#include "engine/graphics/render_state.h"

#include "engine/graphics/gl_render_state.h"
#include "engine/runtime/console.h"

CRenderFrontEnd RenderFrontEnd;

// Only the flags change here. States already requested from the manager stay as they are until
// something requests new ones.
void RenderFrontEnd_Reset() {
    RenderFrontEnd = CRenderFrontEnd();
}
// Its constructor runs SetDefaults, which also assigns RenderFrontEnd, so keep the flags defined
// above it.
CRenderStateManager RenderStateManager;

// Only fogstart and fogend have kind 1: their words are float bits and must go through
// RenderStateBits and RenderStateFloat, not an integer cast.
const GpuStateKey kGpuRenderStateKeys[18] = {
    {"blendenable", kRsBlendEnable, 0},
    {"ztestenable", kRsZTestEnable, 0},
    {"zfunc", kRsZFunc, 0},
    {"zwriteenable", kRsZWriteEnable, 0},
    {"fogenable", kRsFogEnable, 0},
    {"fogcolor", kRsFogColour, 0},
    {"fogstart", kRsFogStart, 1},
    {"fogend", kRsFogEnd, 1},
    {"cullmode", kRsCullMode, 0},
    {"srcblend", kRsSrcBlend, 0},
    {"destblend", kRsDestBlend, 0},
    {"srcblendalpha", kRsSrcBlendAlpha, 0},
    {"destblendalpha", kRsDestBlendAlpha, 0},
    {"sepalphaenable", kRsSepAlphaEnable, 0},
    {"colorwriteenable", kRsColourWriteEnable, 0},
    {"alphatestenable", kRsAlphaTestEnable, 0},
    {"alphatestref", kRsAlphaTestRef, 0},
    {"alphatestfunc", kRsAlphaTestFunc, 0},
};
const GpuStateKey kGpuSamplerStateKeys[10] = {
    {"magfilter", kSsMagFilter, 0}, {"minfilter", kSsMinFilter, 0}, {"mipfilter", kSsMipFilter, 0},
    {"addressu", kSsAddressU, 0},   {"addressv", kSsAddressV, 0},   {"mipmip", kSsMinMip, 1},
    {"maxmip", kSsMaxMip, 1},       {"mipbias", kSsMipBias, 1},     {"maxaniso", kSsMaxAniso, 0},
    {"mipenable", kSsMipEnable, 0},
};

namespace {

// Defaults by id; render state 0 keeps whatever it was applied as.
uint32_t DefaultRenderState(int32_t id) {
    // Ids without a case fall to 0, which leaves the depth test, fog, culling, lighting and the
    // alpha test off at start.
    switch (id) {
        case 2:
            return 3;
        case kRsShading:
            return 2;
        case kRsZWriteEnable:
            return 1;
        // 5 and 6 are the pair GR_Draw_Set_BlendMode requests for mode 0; the alpha pair further
        // down repeats them, so keep the four in step.
        case kRsSrcBlend:
            return 5;
        case kRsDestBlend:
            return 6;
        case kRsZFunc:
            return 4;
        case kRsAlphaTestFunc:
            return 5;
        case kRsBlendEnable:
            return 1;
        case kRsFogMode:
            return 1;
        case kRsFogEnd:
            // Stored as the bits of the float, 0x3F800000, not as the integer 1.
            return RenderStateBits(1.0f);
        case 23:
            return 3;
        case kRsColourWriteEnable:
            // All four channel bits of GR_Draw_Set_Colour_Write_Enable: 1 + 2 + 4 + 8.
            return 15;
        case kRsStencilFail:
        case kRsStencilZFail:
        case kRsStencilPass:
            return 1;
        case kRsStencilFunc:
            return 8;
        case kRsStencilReadMask:
        case kRsStencilWriteMask:
            return 0xFFFFFFFFu;
        case kRsSrcBlendAlpha:
            return 5;
        case kRsDestBlendAlpha:
            return 6;
        default:
            return 0;
    }
}

uint32_t DefaultSamplerState(int32_t id) {
    switch (id) {
        case kSsMagFilter:
        case kSsMinFilter:
        case kSsMipFilter:
            return 1;
        case kSsMaxMip:
            // A real state, so 16.0 goes in as 0x41800000, whereas kSsMaxAniso below holds the
            // plain integer 16.
            return RenderStateBits(16.0f);
        case kSsMaxAniso:
            return 16;
        case kSsMipEnable:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

void CRenderStateManager::SetDefaults() {
    for (int32_t id = 1; id < kRenderStateCount; ++id)
        m_appliedRender[id] = m_requestedRender[id] = DefaultRenderState(id);
    // State 0 has no default: its request falls back to the value last applied, which drops a
    // change not yet sent.
    m_requestedRender[0] = m_appliedRender[0];
    for (int32_t i = 0; i < kSamplerStateCount; ++i)
        m_appliedSampler[i] = m_requestedSampler[i] =
            DefaultSamplerState(i % kSamplerStatesPerStage);
    // Everything is marked although both copies now agree, because the defaults have been written
    // to the arrays but not sent. The masks cover 36 render bits, then 64 + 16 bits for the 80
    // sampler states.
    m_renderDirty = (uint64_t{1} << kRenderStateCount) - 1;
    m_samplerDirty[0] = ~uint64_t{0};
    m_samplerDirty[1] = (uint64_t{1} << (kSamplerStateCount - 64)) - 1;
    m_depth = 0;
    RenderFrontEnd = CRenderFrontEnd{};
}

// Equal to the request: nothing. Else the dirty bit says whether it differs
// from what OpenGL holds, so returning to the applied value sends nothing.
void CRenderStateManager::Request(uint32_t* requested, const uint32_t* applied, uint64_t* mask,
                                  int32_t bit, uint32_t value) {
    if (requested[bit] == value) return;
    // Render ids stay below 36 and so use word 0 alone. Sampler index 73 (stage 7, id 3) is bit 9
    // of word 1.
    const uint64_t m = uint64_t{1} << (bit & 63);
    // With 5 applied, requesting 2 sets the bit and requesting 5 again before a flush clears it.
    if (applied[bit] == value)
        mask[bit >> 6] &= ~m;
    else
        mask[bit >> 6] |= m;
    requested[bit] = value;
}

void CRenderStateManager::SetRenderState(int32_t id, uint32_t value) {
    if (id < 0 || id >= kRenderStateCount) return;
    Request(m_requestedRender, m_appliedRender, &m_renderDirty, id, value);
}

void CRenderStateManager::SetSamplerState(int32_t stage, int32_t id, uint32_t value) {
    if (stage < 0 || stage >= kTextureStages || id < 0 || id >= kSamplerStatesPerStage) return;
    Request(m_requestedSampler, m_appliedSampler, m_samplerDirty,
            stage * kSamplerStatesPerStage + id, value);
}

// Sees a request at once, even while it still waits for a flush; AppliedRenderState gives the
// value from before it.
uint32_t CRenderStateManager::GetRenderState(int32_t id) const {
    return id >= 0 && id < kRenderStateCount ? m_requestedRender[id] : 0;
}

uint32_t CRenderStateManager::AppliedRenderState(int32_t id) const {
    return id >= 0 && id < kRenderStateCount ? m_appliedRender[id] : 0;
}

uint32_t CRenderStateManager::GetSamplerState(int32_t stage, int32_t id) const {
    if (stage < 0 || stage >= kTextureStages || id < 0 || id >= kSamplerStatesPerStage) return 0;
    return m_requestedSampler[stage * kSamplerStatesPerStage + id];
}

// Saves requested values, including those not yet sent. With 32 entries held, a push is reported
// and saves nothing.
void CRenderStateManager::PushStates() {
    if (m_depth >= kRenderStateStackSize) {
        DebugConsole.Output("GPU state stack has run out of space\n");
        return;
    }
    Entry& e = m_stack[m_depth++];
    std::memcpy(e.render, m_requestedRender, sizeof e.render);
    std::memcpy(e.sampler, m_requestedSampler, sizeof e.sampler);
}

void CRenderStateManager::PopStates() {
    if (m_depth == 0)
        DebugConsole.Output("Attempting to drop below bottom of GPU state stack\n");
    else
        --m_depth;
    // m_depth is the next free slot, so after the decrement it indexes the newest entry. Restoring
    // goes through the same comparison as any request: only values that differ are marked, and
    // OpenGL sees them at the next flush.
    const Entry& e = m_stack[m_depth];
    for (int32_t id = 0; id < kRenderStateCount; ++id) SetRenderState(id, e.render[id]);
    for (int32_t i = 0; i < kSamplerStateCount; ++i)
        Request(m_requestedSampler, m_appliedSampler, m_samplerDirty, i, e.sampler[i]);
}

// Splits the flat index back into stage and id, so 73 gives 7 and 3. The dirty bit is left to the
// caller, which clears the whole mask after its loop.
void CRenderStateManager::SendSampler(int32_t index) {
    GR_GL_Apply_Sampler_State_Value(index / kSamplerStatesPerStage, index % kSamplerStatesPerStage,
                                    m_requestedSampler[index]);
    m_appliedSampler[index] = m_requestedSampler[index];
    ++m_samplerSent;
}

void CRenderStateManager::Flush() {
    if (m_renderDirty != 0) {
        for (int32_t id = 0; id < kRenderStateCount; ++id) {
            if ((m_renderDirty >> id & 1) == 0) continue;
            GR_GL_Apply_Render_State(id, m_requestedRender[id]);
            // The applied copy must follow each send, or later requests would be compared with a
            // value OpenGL no longer holds.
            m_appliedRender[id] = m_requestedRender[id];
            ++m_renderSent;
        }
        m_renderDirty = 0;
    }
    if (m_samplerDirty[0] != 0 || m_samplerDirty[1] != 0) {
        for (int32_t i = 0; i < kSamplerStateCount; ++i)
            if (m_samplerDirty[i >> 6] >> (i & 63) & 1) SendSampler(i);
        m_samplerDirty[0] = m_samplerDirty[1] = 0;
    }
}

// Sends render states without consulting the mask or the applied copy, so OpenGL gets them even
// where the copies already agree.
void CRenderStateManager::ForceFlush() {
    // The low ten bits, 0x3FF, are stage 0's sampler states.
    m_samplerDirty[0] |= (uint64_t{1} << kSamplerStatesPerStage) - 1;
    for (int32_t id = 0; id < kRenderStateCount; ++id) {
        GR_GL_Apply_Render_State(id, m_requestedRender[id]);
        m_appliedRender[id] = m_requestedRender[id];
        ++m_renderSent;
    }
    m_renderDirty = 0;
    for (int32_t i = 0; i < kSamplerStateCount; ++i)
        if (m_samplerDirty[i >> 6] >> (i & 63) & 1) SendSampler(i);
    m_samplerDirty[0] = m_samplerDirty[1] = 0;
}

int32_t CRenderStateManager::WriteRenderStates(int32_t out[35]) const {
    // State 0 is skipped, so id n lands in out[n - 1]: the colour write mask, id 24, is in
    // out[23].
    for (int32_t id = 1; id < kRenderStateCount; ++id)
        out[id - 1] = static_cast<int32_t>(m_requestedRender[id]);
    return 35;
}
