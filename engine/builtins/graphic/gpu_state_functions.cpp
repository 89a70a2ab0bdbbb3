// GPU state built-ins: the layer format's gpu_ setters and getters of render
// and sampler states, the 32-level state stack and the ds-map form of the
// whole state; the older format's alpha-blend switch; the batch and texture
// flushes of both formats. Setters only request values of the render-state
// manager; they reach OpenGL at its next flush.
//
// Sections: [arguments] [setters] [getters] [whole state] [flushes] [blocks]
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/d3d/d3d_builtins.h"
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/net/debugger_hooks.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

namespace {

// Lets scripts read and change blending, depth, fog, alpha test and texture sampling, with one
// shared render-state manager holding the values. Calls check their arguments, turn them into
// 32-bit state values and store them through SetRender or SetSamplerState; getters read the same
// states and turn them back into numbers or arrays. Sampler calls come in two forms, a plain one
// for all stages and an _ext one for a single stage, driven by small descriptors. The whole state
// can also be pushed, popped, or carried in a map under text keys. Three tables at the end hold
// the names, and each is handed out as its own block.
CRenderStateManager& Rs() {
    return RenderStateManager;
}

// Script setters of render states in this file end here, apart from the two blend-mode calls that
// first go through the drawing front end.
void SetRender(int32_t id, uint32_t value) {
    Rs().SetRenderState(id, value);
}
uint32_t Render(int32_t id) {
    return Rs().GetRenderState(id);
}

// [arguments] ------------------------------------------------------------------

// The count check every gpu_ built-in makes after setting its first result.
bool CountIs(int argc, int expected, const char* message) {
    if (argc == expected) return true;
    RaiseError(message, false);
    return false;
}

// The values of a form that takes either `count` separate arguments or one
// array whose first row holds them (exactly `count`, or at least `count`
// when `atLeast`): the row's values are then read as the arguments would be.
RValue* ArgsOrArray(int argc, RValue* args, int count, bool atLeast, const char* countMessage,
                    const char* arrayMessage) {
    // The separate form is tested first. Any other count except 1 is a count error, and a single
    // argument must be an array, so the two messages tell a wrong count from a wrong array.
    if (argc == count) return args;
    if (argc != 1) {
        RaiseError(countMessage, false);
        return nullptr;
    }
    // Only a value known to be an array has its pArray read; anything else becomes a null row and
    // fails the next test.
    const ArrayRow* row = args[0].IsArray() ? ArrayRowAt(args[0].pArray, 0) : nullptr;
    // gpu_set_blendmode_ext passes atLeast, so a row of 3 is accepted and its first 2 values are
    // used. The other callers want exactly 4, so a row of 5 is refused.
    const bool fits =
        row && row->m_Elements && (atLeast ? row->m_Length >= count : row->m_Length == count);
    if (!fits) {
        RaiseError(arrayMessage, false);
        return nullptr;
    }
    // The pointer leads into the script's own array, not to a copy, so callers read the values at
    // once and don't keep it.
    return row->m_Elements;
}

// A stage compared unsigned: -1 is outside 0..7 too.
bool StageOk(int32_t stage) {
    return static_cast<uint32_t>(stage) < static_cast<uint32_t>(kTextureStages);
}

// Writes the value to each stage in turn, so a plain setter overrides whatever an _ext setter
// stored for a single stage before.
void SetSamplerAll(int32_t id, uint32_t value) {
    for (int32_t s = 0; s < kTextureStages; ++s) Rs().SetSamplerState(s, id, value);
}

// [setters] --------------------------------------------------------------------

D3D_BUILTIN(F_SetBlendEnable) {
    // The setters begin with -1 and don't change it on success, so the result doesn't tell a
    // script whether the call worked.
    result = RValue::Real(-1);
    // The integer is stored as it comes, not reduced to 0 or 1; F_GetBlendEnable turns a nonzero
    // value into 1 when it reads the state.
    if (CountIs(argc, 1,
                "gpu_set_blendenable() - wrong number of parameters (takes a single true\\false "
                "parameter)"))
        SetRender(kRsBlendEnable, static_cast<uint32_t>(GetArgInt32(args, 0)));
}

// Same handling as blend enable: the integer is kept and made 0 or 1 only by the getter.
D3D_BUILTIN(F_SetZTestEnable) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1,
                "gpu_set_ztestenable() - wrong number of parameters (takes a single true\\false "
                "parameter)"))
        SetRender(kRsZTestEnable, static_cast<uint32_t>(GetArgInt32(args, 0)));
}

// The comparison number is passed on without a range check, and F_GetZFunc returns it unchanged.
D3D_BUILTIN(F_SetZFunc) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1, "gpu_set_zfunc() - should be passed a single parameter"))
        SetRender(kRsZFunc, static_cast<uint32_t>(GetArgInt32(args, 0)));
}

// Here the argument is read as a bool, so the stored state is exactly 0 or 1.
D3D_BUILTIN(F_SetZWriteEnable) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1,
                "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\\false "
                "parameter)"))
        SetRender(kRsZWriteEnable, GetArgBool(args, 0) ? 1 : 0);
}

// Unlike d3d_set_fog: start and end are fractions, and the fog mode stays.
D3D_BUILTIN(F_SetFog) {
    result = RValue::Real(-1);
    // From here on v stands for the four values whichever form was used, so the indices below are
    // the same for both.
    RValue* v = ArgsOrArray(
        argc, args, 4, false,
        "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
        "gpu_set_fog() - invalid array (must be 4 values)");
    if (!v) return;
    const int32_t enable = GetArgInt32(v, 0);
    SetRender(kRsFogEnable, static_cast<uint32_t>(enable));
    // Switching fog off changes the enable state only. Colour, start and end keep their last
    // values, and the other three arguments are not looked at, though they must still be present.
    if (enable == 0) return;
    // The low 24 bits are the colour and the top byte is forced to 0xFF, so 0x00123456 is stored
    // as 0xFF123456.
    SetRender(kRsFogColour, 0xFF000000u | (static_cast<uint32_t>(GetArgInt32(v, 1)) & 0xFFFFFF));
    // States are 32-bit integers, so a fraction is stored as the bits of its float and not
    // converted to a whole number, which would lose it. F_GetFog reverses this with
    // RenderStateFloat.
    SetRender(kRsFogStart, RenderStateBits(GetArgFloat(v, 2)));
    SetRender(kRsFogEnd, RenderStateBits(GetArgFloat(v, 3)));
}

// The mode number is stored as given and comes back unchanged from F_GetCullMode.
D3D_BUILTIN(F_SetCullMode) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1, "gpu_set_cullmode() - should be passed a single parameter"))
        SetRender(kRsCullMode, static_cast<uint32_t>(GetArgInt32(args, 0)));
}

// Takes one mode number and leaves the choice of blend factors to GR_Draw_Set_BlendMode.
D3D_BUILTIN(F_SetBlendMode) {
    result = RValue::Real(-1);
    if (!CountIs(argc, 1, "gpu_set_blendmode() - should be passed a single parameter")) return;
    GR_Draw_Set_BlendMode(GetArgInt32(args, 0));
    // Separate alpha blending may still be on from an earlier gpu_set_blendmode_ext_sepalpha call.
    // It is switched off here, so that the plain mode applies to colour and alpha alike.
    SetRender(kRsSepAlphaEnable, 0);
}

// Takes the source and destination factors directly, either as two arguments or as an array
// holding at least two.
D3D_BUILTIN(F_SetBlendModeExt) {
    result = RValue::Real(-1);
    RValue* v = ArgsOrArray(argc, args, 2, true,
                            "gpu_set_blendmode_ext() - should be passed two parameters",
                            "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (!v) return;
    GR_Draw_Set_BlendMode_Ext(GetArgInt32(v, 0), GetArgInt32(v, 1));
    // As in F_SetBlendMode, this ends any separate alpha blending left on by an earlier call.
    SetRender(kRsSepAlphaEnable, 0);
}

D3D_BUILTIN(F_SetBlendModeExtSepAlpha) {
    result = RValue::Real(-1);
    RValue* v = ArgsOrArray(argc, args, 4, false,
                            "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                            "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (!v) return;
    // The ids stand in argument order: source, destination, source alpha, destination alpha.
    // F_GetBlendModeExtSepAlpha lists its values the same way, so its array can be passed back
    // here.
    static const int32_t kIds[4] = {kRsSrcBlend, kRsDestBlend, kRsSrcBlendAlpha, kRsDestBlendAlpha};
    for (int i = 0; i < 4; ++i) SetRender(kIds[i], static_cast<uint32_t>(GetArgInt32(v, i)));
    // This switch makes the two alpha factors count. The plain blend calls turn it off again, so
    // it has to be set on each call.
    SetRender(kRsSepAlphaEnable, 1);
}

D3D_BUILTIN(F_SetColourWriteEnable) {
    result = RValue::Real(-1);
    RValue* v = ArgsOrArray(argc, args, 4, false,
                            "gpu_set_colourwriteenable() - should be passed four parameters",
                            "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (!v) return;
    // Argument i becomes bit i and any nonzero value sets it. The arguments 1, 0, 1, 1 give 1 + 4
    // + 8 = 13. The mask starts empty, so all four channels are replaced together.
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (GetArgInt32(v, i) != 0) mask |= 1u << i;
    SetRender(kRsColourWriteEnable, mask);
}

// Read as a bool and stored as 0 or 1, unlike the reference and function setters below, which keep
// the number.
D3D_BUILTIN(F_SetAlphaTestEnable) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1,
                "gpu_set_alphatestenable() - wrong number of parameters (takes a single "
                "true\\false parameter)"))
        SetRender(kRsAlphaTestEnable, GetArgBool(args, 0) ? 1 : 0);
}

// The reference is stored without being limited to a range.
D3D_BUILTIN(F_SetAlphaTestRef) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1, "gpu_set_alphatestref() - should be passed a single parameter"))
        SetRender(kRsAlphaTestRef, static_cast<uint32_t>(GetArgInt32(args, 0)));
}

D3D_BUILTIN(F_SetAlphaTestFunc) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1, "gpu_set_alphatestfunc() - should be passed a single parameter"))
        SetRender(kRsAlphaTestFunc, static_cast<uint32_t>(GetArgInt32(args, 0)));
}

// Goes through the texture front end instead of writing a sampler state itself. The matching
// getter answers from the magnification filter state of stage 0.
D3D_BUILTIN(F_SetTexFilter) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1, "gpu_set_texfilter() - should be passed a single parameter"))
        GR_Texture_Set_Interpolation(GetArgBool(args, 0));
}

D3D_BUILTIN(F_SetTexFilterExt) {
    result = RValue::Real(-1);
    if (!CountIs(argc, 2,
                 "gpu_set_texfilter_ext() - incorrect number of parameters, should be "
                 "(stage,linear)"))
        return;
    // The stage is read only after the count is known to be 2. A stage outside the range is passed
    // over without a message.
    const int32_t stage = GetArgInt32(args, 0);
    if (StageOk(stage)) GR_Texture_Set_Interpolation_Ext(stage, GetArgBool(args, 1));
}

// Like the filter setter, this leaves the sampler states to the texture front end; F_GetTexRepeat
// looks at the U address state.
D3D_BUILTIN(F_SetTexRepeat) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1, "gpu_set_texrepeat() - should be passed a single parameter"))
        GR_Texture_Set_Repeat(GetArgBool(args, 0));
}

D3D_BUILTIN(F_SetTexRepeatExt) {
    result = RValue::Real(-1);
    if (!CountIs(argc, 2,
                 "gpu_set_texrepeat_ext() - incorrect number of parameters, should be "
                 "(stage,repeat)"))
        return;
    // Same stage rule as F_SetTexFilterExt: a bad stage changes nothing and reports nothing.
    const int32_t stage = GetArgInt32(args, 0);
    if (StageOk(stage)) GR_Texture_Set_Repeat_Ext(stage, GetArgBool(args, 1));
}

// One sampler state for every stage (the plain form) or one stage (the _ext
// form, which takes the stage first); real states go by their bits.
struct SamplerSetter {
    // The sampler state written by both forms.
    int32_t id;
    // True for states that hold a fraction, such as the mip bias. It selects how the argument is
    // read and must agree with the flag in the getter's descriptor, or the bits would be read back
    // as the wrong type.
    bool real;
    const char* message;
    const char* extMessage;
};

// The index n is where the value stands: 0 in the plain form, 1 in the _ext form, where the stage
// comes first.
uint32_t SamplerValue(const SamplerSetter& s, RValue* args, int n) {
    return s.real ? RenderStateBits(GetArgFloat(args, n))
                  : static_cast<uint32_t>(GetArgInt32(args, n));
}

// The value is read once, after the count check, and then written to the stages.
void SetSampler(const SamplerSetter& s, RValue& result, int argc, RValue* args) {
    result = RValue::Real(-1);
    if (CountIs(argc, 1, s.message)) SetSamplerAll(s.id, SamplerValue(s, args, 0));
}

// Checks the count, then the stage, and reads the value last, so a bad stage means the second
// argument is never converted.
void SetSamplerExt(const SamplerSetter& s, RValue& result, int argc, RValue* args) {
    result = RValue::Real(-1);
    if (!CountIs(argc, 2, s.extMessage)) return;
    const int32_t stage = GetArgInt32(args, 0);
    if (StageOk(stage)) Rs().SetSamplerState(stage, s.id, SamplerValue(s, args, 1));
}

// One descriptor serves both built-ins of a state, the plain and the _ext one, so id, type and
// messages are kept in one place. Filters are integers.
const SamplerSetter kMipFilter = {
    kSsMipFilter, false, "gpu_set_texmipfilter() - should be passed a single parameter",
    "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"};
// The bias is real, so fractions such as -0.5 survive being stored.
const SamplerSetter kMipBias = {
    kSsMipBias, true, "gpu_set_texmipbias() - should be passed a single parameter",
    "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"};
const SamplerSetter kMinMip = {
    kSsMinMip, true, "gpu_set_texminmip() - should be passed a single parameter",
    "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"};
const SamplerSetter kMaxMip = {
    kSsMaxMip, true, "gpu_set_texmaxmip() - should be passed a single parameter",
    "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"};
// Stored as an integer and not reduced to 0 or 1; the getter returns the number as it is.
const SamplerSetter kMipEnable = {
    kSsMipEnable, false, "gpu_set_texmipenable() - should be passed a single parameter",
    "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"};

// The wrappers from here on exist because a table entry needs a plain function of the built-in
// signature, which leaves no room for a descriptor.
D3D_BUILTIN(F_SetMipFilter) {
    SetSampler(kMipFilter, result, argc, args);
}
D3D_BUILTIN(F_SetMipFilterExt) {
    SetSamplerExt(kMipFilter, result, argc, args);
}
D3D_BUILTIN(F_SetMipBias) {
    SetSampler(kMipBias, result, argc, args);
}
D3D_BUILTIN(F_SetMipBiasExt) {
    SetSamplerExt(kMipBias, result, argc, args);
}
D3D_BUILTIN(F_SetMinMip) {
    SetSampler(kMinMip, result, argc, args);
}
D3D_BUILTIN(F_SetMinMipExt) {
    SetSamplerExt(kMinMip, result, argc, args);
}
D3D_BUILTIN(F_SetMaxMip) {
    SetSampler(kMaxMip, result, argc, args);
}
D3D_BUILTIN(F_SetMaxMipExt) {
    SetSamplerExt(kMaxMip, result, argc, args);
}
D3D_BUILTIN(F_SetMipEnable) {
    SetSampler(kMipEnable, result, argc, args);
}
D3D_BUILTIN(F_SetMipEnableExt) {
    SetSamplerExt(kMipEnable, result, argc, args);
}

// The one range-checked value; the check comes before the stage's.
bool AnisoOk(int32_t value) {
    // Both ends are allowed: 1 and 16 pass, 0 and 17 don't. A bad value only writes a line to the
    // console and does not raise a script error, and the state keeps its old value.
    if (value >= 1 && value <= 16) return true;
    ReleaseConsole.Output("gpu_set_tex_max_aniso() - value must be between 1 and 16");
    return false;
}

D3D_BUILTIN(F_SetMaxAniso) {
    result = RValue::Real(-1);
    if (!CountIs(argc, 1, "gpu_set_texmaxaniso() - should be passed a single parameter")) return;
    const int32_t value = GetArgInt32(args, 0);
    // The cast to unsigned happens after the range check, so a negative number can't turn into a
    // large one.
    if (AnisoOk(value)) SetSamplerAll(kSsMaxAniso, static_cast<uint32_t>(value));
}

D3D_BUILTIN(F_SetMaxAnisoExt) {
    result = RValue::Real(-1);
    if (!CountIs(argc, 2,
                 "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be "
                 "(stage,maxaniso)"))
        return;
    const int32_t stage = GetArgInt32(args, 0);
    const int32_t value = GetArgInt32(args, 1);
    // With both arguments out of range the console line still appears, because the value is tested
    // first. A bad stage on its own is silent.
    if (AnisoOk(value) && StageOk(stage))
        Rs().SetSamplerState(stage, kSsMaxAniso, static_cast<uint32_t>(value));
}

// [getters] --------------------------------------------------------------------

bool NoArgs(RValue& result, double initial, int argc, const char* message) {
    // The initial value is stored before the count check, so it is what a call with unwanted
    // arguments returns. Each getter picks its own.
    result = RValue::Real(initial);
    return CountIs(argc, 0, message);
}

D3D_BUILTIN(F_GetBlendEnable) {
    // The state may hold any nonzero integer, since the setter stores it unchanged; the comparison
    // makes the answer 1 or 0.
    if (NoArgs(result, 0, argc, "gpu_get_blendenable() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsBlendEnable) != 0 ? 1 : 0);
}
D3D_BUILTIN(F_GetZTestEnable) {
    if (NoArgs(result, 0, argc, "gpu_get_ztestenable() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsZTestEnable) != 0 ? 1 : 0);
}
D3D_BUILTIN(F_GetZFunc) {
    if (NoArgs(result, 0, argc, "gpu_get_zfunc() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsZFunc));
}
D3D_BUILTIN(F_GetZWriteEnable) {
    if (NoArgs(result, 0, argc, "gpu_get_zwriteenable() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsZWriteEnable) != 0 ? 1 : 0);
}

// Makes no count check and returns an array in each case. The entries follow the argument order of
// gpu_set_fog: enable, colour, start, end. The colour comes back with the 0xFF top byte that the
// setter added.
D3D_BUILTIN(F_GetFog) {
    const double out[4] = {
        Render(kRsFogEnable) != 0 ? 1.0 : 0.0, static_cast<double>(Render(kRsFogColour)),
        RenderStateFloat(Render(kRsFogStart)), RenderStateFloat(Render(kRsFogEnd))};
    SetResultRealArray(result, 4, out);
}

D3D_BUILTIN(F_GetCullMode) {
    if (NoArgs(result, 0, argc, "gpu_get_cullmode() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsCullMode));
}

// The blend mode whose factors are set, -1 for any other combination.
int32_t BlendModeOf(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha) {
    // A mode has one pair of factors for colour and alpha, so any difference between the two pairs
    // means that no mode fits.
    if (src != srcAlpha || dest != destAlpha) return -1;
    // The pair 1, 4 is mode 3. The other modes share source 5, and the destination decides: 2
    // gives mode 1, 4 gives mode 2, 6 gives mode 0. For example, 5, 6, 5, 6 gives 0, while 5, 6,
    // 1, 6 already failed the test above.
    if (src == 1 && dest == 4) return 3;
    if (src != 5) return -1;
    switch (dest) {
        case 2:
            return 1;
        case 4:
            return 2;
        case 6:
            return 0;
        default:
            return -1;
    }
}

// The mode number isn't stored as such; it is worked out from the four factors, so factors set
// through the _ext calls are recognised too when they match a mode.
D3D_BUILTIN(F_GetBlendMode) {
    if (NoArgs(result, -1, argc, "gpu_get_blendmode() - shouldn't take any arguments"))
        result = RValue::Real(BlendModeOf(Render(kRsSrcBlend), Render(kRsDestBlend),
                                          Render(kRsSrcBlendAlpha), Render(kRsDestBlendAlpha)));
}

// On a wrong count the result is the number -1, otherwise an array of two. Only the colour factors
// are listed.
D3D_BUILTIN(F_GetBlendModeExt) {
    if (!NoArgs(result, -1, argc, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
    const double out[2] = {static_cast<double>(Render(kRsSrcBlend)),
                           static_cast<double>(Render(kRsDestBlend))};
    SetResultRealArray(result, 2, out);
}

// Reports the alpha factors whether or not separate alpha blending is switched on, as that switch
// isn't read here.
D3D_BUILTIN(F_GetBlendModeExtSepAlpha) {
    if (!NoArgs(result, -1, argc,
                "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments"))
        return;
    const double out[4] = {static_cast<double>(Render(kRsSrcBlend)),
                           static_cast<double>(Render(kRsDestBlend)),
                           static_cast<double>(Render(kRsSrcBlendAlpha)),
                           static_cast<double>(Render(kRsDestBlendAlpha))};
    SetResultRealArray(result, 4, out);
}

// The single-factor getters start from 0, not from the -1 of the array forms, and return the
// stored factor number.
D3D_BUILTIN(F_GetBlendSrc) {
    if (NoArgs(result, 0, argc, "gpu_get_blendmode_src() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsSrcBlend));
}
D3D_BUILTIN(F_GetBlendDest) {
    if (NoArgs(result, 0, argc, "gpu_get_blendmode_dest() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsDestBlend));
}
D3D_BUILTIN(F_GetBlendSrcAlpha) {
    if (NoArgs(result, 0, argc, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsSrcBlendAlpha));
}
D3D_BUILTIN(F_GetBlendDestAlpha) {
    if (NoArgs(result, 0, argc, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsDestBlendAlpha));
}

D3D_BUILTIN(F_GetColourWriteEnable) {
    if (!NoArgs(result, 0, argc, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"))
        return;
    const uint32_t mask = Render(kRsColourWriteEnable);
    double out[4];
    // Undoes the packing of F_SetColourWriteEnable: the shift binds tighter than the mask, so bit
    // i ends up in entry i. The mask 13 gives 1, 0, 1, 1, which can be passed back to the setter
    // as an array.
    for (int i = 0; i < 4; ++i) out[i] = (mask >> i & 1) != 0 ? 1 : 0;
    SetResultRealArray(result, 4, out);
}

D3D_BUILTIN(F_GetAlphaTestEnable) {
    if (NoArgs(result, 0, argc, "gpu_get_alphatestenable() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsAlphaTestEnable) != 0 ? 1 : 0);
}
D3D_BUILTIN(F_GetAlphaTestRef) {
    if (NoArgs(result, 0, argc, "gpu_get_alphatestref() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsAlphaTestRef));
}
D3D_BUILTIN(F_GetAlphaTestFunc) {
    if (NoArgs(result, 0, argc, "gpu_get_alphatestfunc() - shouldn't take any arguments"))
        result = RValue::Real(Render(kRsAlphaTestFunc));
}

// A sampler getter: stage 0 (plain form) or the stage given (_ext form,
// which leaves its initial result for a stage outside 0..7).
struct SamplerGetter {
    // The sampler state read by both forms.
    int32_t id;
    // True when the bits are those of a float. It has no effect when equals is 0 or more.
    bool real;
    // Returned for a wrong count and, in the _ext form, for a bad stage.
    double initial;
    const char* message;
    const char* extMessage;
    // 1 when the state equals this, else 0 (the filter and repeat questions);
    // -1: the value itself.
    int32_t equals;
};

double SamplerResult(const SamplerGetter& g, int32_t stage) {
    const uint32_t v = Rs().GetSamplerState(stage, g.id);
    // The question form is settled first and answers 1 or 0, whatever number the state holds. With
    // equals 1, a state of 1 gives 1 and a state of 2 gives 0.
    if (g.equals >= 0) return v == static_cast<uint32_t>(g.equals) ? 1 : 0;
    return g.real ? RenderStateFloat(v) : static_cast<double>(v);
}

// The plain form can answer only for one stage and takes stage 0. A value set for stage 3 through
// an _ext setter does not show up here.
void GetSampler(const SamplerGetter& g, RValue& result, int argc) {
    if (NoArgs(result, g.initial, argc, g.message)) result = RValue::Real(SamplerResult(g, 0));
}

// NoArgs can't be used because one argument is expected, so the initial value and the count check
// are written out.
void GetSamplerExt(const SamplerGetter& g, RValue& result, int argc, RValue* args) {
    result = RValue::Real(g.initial);
    if (!CountIs(argc, 1, g.extMessage)) return;
    const int32_t stage = GetArgInt32(args, 0);
    if (StageOk(stage)) result = RValue::Real(SamplerResult(g, stage));
}

// Linear filtering counts as on when the magnification state is 1. The minification state isn't
// consulted.
const SamplerGetter kGetFilter = {
    kSsMagFilter,
    false,
    0,
    "gpu_get_texfilter() - shouldn't take any arguments",
    "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index",
    1};
// Here the state 0 means yes, so equals is 0 and the answer is the reverse of the stored number
// being nonzero. Only the U direction is read, not V.
const SamplerGetter kGetRepeat = {
    kSsAddressU,
    false,
    0,
    "gpu_get_texrepeat() - shouldn't take any arguments",
    "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
    0};
// With equals at -1 this returns the state's number itself, as do the descriptors below.
const SamplerGetter kGetMipFilter = {
    kSsMipFilter,
    false,
    -1,
    "gpu_get_texmipfilter() - shouldn't take any arguments",
    "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index",
    -1};
// Marked real like its setter descriptor, so the stored bits are turned back into a fraction.
const SamplerGetter kGetMipBias = {
    kSsMipBias,
    true,
    -1,
    "gpu_get_texmipbias() - shouldn't take any parameters",
    "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index",
    -1};
const SamplerGetter kGetMinMip = {
    kSsMinMip,
    true,
    -1,
    "gpu_get_texminmip() - shouldn't take any parameters",
    "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index",
    -1};
const SamplerGetter kGetMaxMip = {kSsMaxMip,
                                  true,
                                  -1,
                                  "gpu_get_texmaxmip() - shouldn't take any parameters",
                                  "gpu_get_texmaxmip_ext() - should take stage index",
                                  -1};
const SamplerGetter kGetMaxAniso = {kSsMaxAniso,
                                    false,
                                    -1,
                                    "gpu_get_texmaxaniso() - shouldn't take any parameters",
                                    "gpu_get_texmaxaniso_ext() - should take stage index",
                                    -1};
const SamplerGetter kGetMipEnable = {kSsMipEnable,
                                     false,
                                     -1,
                                     "gpu_get_texmipenable() - shouldn't take any parameters",
                                     "gpu_get_texmipenable_ext() - should take stage index",
                                     -1};

// Makes a pair of wrappers from one descriptor, F_Get plus the name and the same with Ext. The
// plain one passes no args, since it accepts none.
#define SAMPLER_GETTERS(Name, getter)              \
    D3D_BUILTIN(F_Get##Name) {                     \
        GetSampler(getter, result, argc);          \
    }                                              \
    D3D_BUILTIN(F_Get##Name##Ext) {                \
        GetSamplerExt(getter, result, argc, args); \
    }
// The names given here must match the functions listed in kGpuEntries.
SAMPLER_GETTERS(TexFilter, kGetFilter)
SAMPLER_GETTERS(TexRepeat, kGetRepeat)
SAMPLER_GETTERS(MipFilter, kGetMipFilter)
SAMPLER_GETTERS(MipBias, kGetMipBias)
SAMPLER_GETTERS(MinMip, kGetMinMip)
SAMPLER_GETTERS(MaxMip, kGetMaxMip)
SAMPLER_GETTERS(MaxAniso, kGetMaxAniso)
SAMPLER_GETTERS(MipEnable, kGetMipEnable)
#undef SAMPLER_GETTERS

// [whole state] ----------------------------------------------------------------

D3D_BUILTIN(F_PushState) {
    // Takes no arguments and leaves the result as the caller set it. A script brackets temporary
    // changes with a push and a matching pop.
    Rs().PushStates();
}

D3D_BUILTIN(F_PopState) {
    // Hands the restoring to the manager; like the push, it writes no result.
    Rs().PopStates();
}

// The sampler keys in the order the map lists them; the set form tries the
// prefixes in the key table's order instead.
const int32_t kSamplerMapOrder[10] = {kSsMagFilter, kSsMinFilter, kSsAddressU, kSsAddressV,
                                      kSsMipFilter, kSsMinMip,    kSsMaxMip,   kSsMipBias,
                                      kSsMaxAniso,  kSsMipEnable};

// Finds the text key and the value kind for a state id by a linear search. Each id in
// kSamplerMapOrder needs an entry in the key table, since an id not found there takes the first
// entry, and its values would be listed under that entry's name.
const GpuStateKey& SamplerKey(int32_t id) {
    for (const GpuStateKey& k : kGpuSamplerStateKeys)
        if (k.id == id) return k;
    return kGpuSamplerStateKeys[0];
}

// Kind 1 marks float states, whose bits must be reinterpreted. Other kinds are unsigned integers,
// and a double holds every 32-bit value exactly.
double StateReal(uint32_t bits, int32_t kind) {
    return kind == 1 ? RenderStateFloat(bits) : static_cast<double>(bits);
}

D3D_BUILTIN(F_GetState) {
    // The strings live in keys and the pairs only point to them, so keys[i] and pairs[i] must stay
    // side by side: each push to one goes with a push to the other.
    std::vector<std::string> keys;
    std::vector<DsMapPair> pairs;
    // The 80 covers ten sampler keys for eight stages each. This only saves reallocations; nothing
    // below depends on the number being right.
    keys.reserve(18 + 80);
    for (const GpuStateKey& k : kGpuRenderStateKeys) {
        keys.emplace_back(k.key);
        // The key pointer stays null for now and is filled in once all strings have been added.
        pairs.push_back({nullptr, StateReal(Render(k.id), k.kind), nullptr});
    }
    for (int32_t id : kSamplerMapOrder) {
        const GpuStateKey& k = SamplerKey(id);
        for (int32_t s = 0; s < kTextureStages; ++s) {
            // The stage number is added to the key text, so each sampler state gives eight entries
            // ending in 0 to 7. SetStateFromEntry splits them up again.
            keys.push_back(std::string(k.key) + std::to_string(s));
            pairs.push_back({nullptr, StateReal(Rs().GetSamplerState(s, id), k.kind), nullptr});
        }
    }
    // The pointers are taken only after the last push. Growing the vector may move the strings,
    // and a c_str pointer taken earlier could then be invalid.
    for (size_t i = 0; i < pairs.size(); ++i) pairs[i].key = keys[i].c_str();
    result = RValue::Real(CreateDsMapFromPairs(pairs.data(), static_cast<int32_t>(pairs.size())));
}

// The reverse of StateReal, with the same meaning of kind, so a value from gpu_get_state gets back
// into the form in which the state is stored.
uint32_t StateValue(RValue* value, int32_t kind) {
    return kind == 1 ? RenderStateBits(GetArgFloat(value, 0))
                     : static_cast<uint32_t>(GetArgInt32(value, 0));
}

// One map entry: a render-state key, or a sampler key followed by a stage
// number read as atoi reads it.
void SetStateFromEntry(const char* key, RValue* value) {
    // Render keys must match in full and are tried first, so sampler prefixes are considered only
    // for text that is no render key.
    for (const GpuStateKey& k : kGpuRenderStateKeys) {
        if (std::strcmp(key, k.key) == 0) {
            SetRender(k.id, StateValue(value, k.kind));
            return;
        }
    }
    for (const GpuStateKey& k : kGpuSamplerStateKeys) {
        const size_t n = std::strlen(k.key);
        // Only the start of the text is compared, and the first key that fits ends the search,
        // even if the stage then proves bad. If one key were the beginning of another, the longer
        // one would have to stand first in the table.
        if (std::strncmp(key, k.key, n) != 0) continue;
        // What follows the prefix is the stage: a key followed by 3 sets stage 3, and one followed
        // by 9 is ignored. atoi gives 0 when there are no digits, so a bare sampler key sets stage
        // 0.
        const int32_t stage = std::atoi(key + n);
        if (StageOk(stage)) Rs().SetSamplerState(stage, k.id, StateValue(value, k.kind));
        return;
    }
}

D3D_BUILTIN(F_SetState) {
    result = RValue::Real(-1);
    if (!CountIs(argc, 1, "gpu_set_state() - wrong number of arguments - should take ds_map"))
        return;
    // Declared before the lookup and held to the end of the function, so the map stays locked
    // while its nodes are walked. It is released on the early return as well.
    DsLock lock;
    CDS_Map* map = GetDsMapLocked(GetArgInt32(args, 0));
    if (!map) {
        RaiseError("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    // Only states named in the map are changed, so a map with a few keys works as a partial
    // update. Keys that match nothing are passed over without a message.
    for (const DsMapNode* node = map->First(); node; node = map->Next(node)) {
        // Script maps may have keys of other kinds; only strings with text behind them can name a
        // state.
        if (node->key.Kind() != VALUE_STRING || !node->key.pString) continue;
        // The node is const while the argument readers take a pointer to a non-const RValue, so
        // they are given a local copy and the map entry stays as it is.
        RValue value = node->value;
        SetStateFromEntry(node->key.pString->Text(), &value);
    }
}

// [flushes] --------------------------------------------------------------------

D3D_BUILTIN(F_EnableAlphaBlend) {
    // Writes the same state as gpu_set_blendenable, so either call overrides the other. It checks
    // no count and leaves the result alone.
    SetRender(kRsBlendEnable, static_cast<uint32_t>(GetArgInt32(args, 0)));
}

D3D_BUILTIN(F_DrawFlush) {
    // Sends out the drawing collected so far; the result is 0, not the -1 of the setters.
    GR_Batch_Flush();
    result = RValue::Real(0);
}

D3D_BUILTIN(F_DrawTextureFlush) {
    // The batch goes first, so drawing already collected is submitted before the textures it may
    // use are flushed.
    GR_Batch_Flush();
    GR_Texture_Flush(false);
    // The marker for the debugger is added only when the header check reports the second
    // generation; the flush itself is the same for both.
    if (Header_IsSecondGeneration()) Debug_AddTag(4, "Flushed all textures");
    result = RValue::Real(0);
}

// [blocks] ---------------------------------------------------------------------

const D3DEntry kAlphaBlendEntries[] = {
    {"Zeko_EnableAlphaBlend", F_EnableAlphaBlend, 1, false},
    {"draw_enable_alphablend", F_EnableAlphaBlend, 1, false},
};

// Kept apart from the gpu_ names so that the flushes can be registered without them.
const D3DEntry kFlushEntries[] = {
    {"draw_texture_flush", F_DrawTextureFlush, 0, false},
    {"draw_flush", F_DrawFlush, 0, false},
};

// The number is the argument count, with -1 for the setters that accept separate values or one
// array and sort this out in ArgsOrArray. Both spellings of colour, and texfilter beside
// tex_filter, lead to the same functions, so a change to one affects each of its names.
const D3DEntry kGpuEntries[] = {
    {"gpu_set_blendenable", F_SetBlendEnable, 1},
    {"gpu_set_ztestenable", F_SetZTestEnable, 1},
    {"gpu_set_zfunc", F_SetZFunc, 1},
    {"gpu_set_zwriteenable", F_SetZWriteEnable, 1},
    {"gpu_set_fog", F_SetFog, -1},
    {"gpu_set_cullmode", F_SetCullMode, 1},
    {"gpu_set_blendmode", F_SetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_SetBlendModeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_SetBlendModeExtSepAlpha, -1},
    {"gpu_set_colorwriteenable", F_SetColourWriteEnable, -1},
    {"gpu_set_colourwriteenable", F_SetColourWriteEnable, -1},
    {"gpu_set_alphatestenable", F_SetAlphaTestEnable, 1},
    {"gpu_set_alphatestref", F_SetAlphaTestRef, 1},
    {"gpu_set_alphatestfunc", F_SetAlphaTestFunc, 1},
    {"gpu_set_texfilter", F_SetTexFilter, 1},
    {"gpu_set_texfilter_ext", F_SetTexFilterExt, 2},
    {"gpu_set_texrepeat", F_SetTexRepeat, 1},
    {"gpu_set_texrepeat_ext", F_SetTexRepeatExt, 2},
    {"gpu_set_tex_filter", F_SetTexFilter, 1},
    {"gpu_set_tex_filter_ext", F_SetTexFilterExt, 2},
    {"gpu_set_tex_repeat", F_SetTexRepeat, 1},
    {"gpu_set_tex_repeat_ext", F_SetTexRepeatExt, 2},
    {"gpu_set_tex_mip_filter", F_SetMipFilter, 1},
    {"gpu_set_tex_mip_filter_ext", F_SetMipFilterExt, 2},
    {"gpu_set_tex_mip_bias", F_SetMipBias, 1},
    {"gpu_set_tex_mip_bias_ext", F_SetMipBiasExt, 2},
    {"gpu_set_tex_min_mip", F_SetMinMip, 1},
    {"gpu_set_tex_min_mip_ext", F_SetMinMipExt, 2},
    {"gpu_set_tex_max_mip", F_SetMaxMip, 1},
    {"gpu_set_tex_max_mip_ext", F_SetMaxMipExt, 2},
    {"gpu_set_tex_max_aniso", F_SetMaxAniso, 1},
    {"gpu_set_tex_max_aniso_ext", F_SetMaxAnisoExt, 2},
    {"gpu_set_tex_mip_enable", F_SetMipEnable, 1},
    {"gpu_set_tex_mip_enable_ext", F_SetMipEnableExt, 2},
    {"gpu_get_blendenable", F_GetBlendEnable, 0},
    {"gpu_get_ztestenable", F_GetZTestEnable, 0},
    {"gpu_get_zfunc", F_GetZFunc, 0},
    {"gpu_get_zwriteenable", F_GetZWriteEnable, 0},
    {"gpu_get_fog", F_GetFog, 0},
    {"gpu_get_cullmode", F_GetCullMode, 0},
    {"gpu_get_blendmode", F_GetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GetBlendSrc, 0},
    {"gpu_get_blendmode_dest", F_GetBlendDest, 0},
    {"gpu_get_blendmode_srcalpha", F_GetBlendSrcAlpha, 0},
    {"gpu_get_blendmode_destalpha", F_GetBlendDestAlpha, 0},
    {"gpu_get_colorwriteenable", F_GetColourWriteEnable, 0},
    {"gpu_get_colourwriteenable", F_GetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", F_GetAlphaTestEnable, 0},
    {"gpu_get_alphatestref", F_GetAlphaTestRef, 0},
    {"gpu_get_alphatestfunc", F_GetAlphaTestFunc, 0},
    {"gpu_get_texfilter", F_GetTexFilter, 0},
    {"gpu_get_texfilter_ext", F_GetTexFilterExt, 1},
    {"gpu_get_texrepeat", F_GetTexRepeat, 0},
    {"gpu_get_texrepeat_ext", F_GetTexRepeatExt, 1},
    {"gpu_get_tex_filter", F_GetTexFilter, 0},
    {"gpu_get_tex_filter_ext", F_GetTexFilterExt, 1},
    {"gpu_get_tex_repeat", F_GetTexRepeat, 0},
    {"gpu_get_tex_repeat_ext", F_GetTexRepeatExt, 1},
    {"gpu_get_tex_mip_filter", F_GetMipFilter, 0},
    {"gpu_get_tex_mip_filter_ext", F_GetMipFilterExt, 1},
    {"gpu_get_tex_mip_bias", F_GetMipBias, 0},
    {"gpu_get_tex_mip_bias_ext", F_GetMipBiasExt, 1},
    {"gpu_get_tex_min_mip", F_GetMinMip, 0},
    {"gpu_get_tex_min_mip_ext", F_GetMinMipExt, 1},
    {"gpu_get_tex_max_mip", F_GetMaxMip, 0},
    {"gpu_get_tex_max_mip_ext", F_GetMaxMipExt, 1},
    {"gpu_get_tex_max_aniso", F_GetMaxAniso, 0},
    {"gpu_get_tex_max_aniso_ext", F_GetMaxAnisoExt, 1},
    {"gpu_get_tex_mip_enable", F_GetMipEnable, 0},
    {"gpu_get_tex_mip_enable_ext", F_GetMipEnableExt, 1},
    {"gpu_push_state", F_PushState, 0},
    {"gpu_pop_state", F_PopState, 0},
    {"gpu_get_state", F_GetState, 0},
    {"gpu_set_state", F_SetState, 1},
};

}  // namespace

// The tables are local to this source, and these three functions hand them out. Each block is
// separate, so the code that registers them can choose which to use and in what order.
D3DBlock D3DAlphaBlendBlock() {
    return MakeD3DBlock(kAlphaBlendEntries);
}
D3DBlock D3DFlushBlock() {
    return MakeD3DBlock(kFlushEntries);
}
D3DBlock D3DGpuBlock() {
    return MakeD3DBlock(kGpuEntries);
}
