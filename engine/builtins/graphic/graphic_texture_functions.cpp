// Texture built-ins: the texture values of sprite frames, backgrounds and
// fonts and the texture coordinates of their regions on the pages; questions
// about texture handles; the texture-stage switches; the global texture
// scale. Values are made and validated by engine/graphics/texture_values.h:
// a value whose resource was deleted or replaced since is stale and names
// nothing.
#include <cmath>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/background.h"
#include "engine/data/font.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

void SetResultRealArray(RValue& result, int32_t count, const double* reals) {
    result.Free();
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pArray = CreateArray(&result);
    if (count <= 0) return;
    // The last element first allocates the row at its full length; the rest
    // of the new row (plain zero cells) then takes its reals in place.
    const RValue last = RValue::Real(reals[count - 1]);
    SetArrayElement(&result, &last, count - 1);
    RValue* row = result.pArray->m_Rows[0].m_Elements;
    for (int32_t i = 0; i < count - 1; ++i) row[i] = RValue::Real(reals[i]);
}

CTextureRef GraphicTextureArg(RValue* args, int n) {
    return GR_TextureValue_Resolve(GetArgPtrOrInt(args, n));
}

namespace {

// A texture value as scripts hold it: a pointer-kind value (-1 for none).
void SetTextureResult(RValue& result, int64_t value) {
    result.Free();
    result.kind = VALUE_PTR;
    result.flags = 0;
    result.v64 = value;
}

// The uvs array of a page entry (8 reals, or the first 4 for fonts): its
// region on the page, then its offsets and the fractions of the untrimmed
// image the region keeps. Without an entry (or its page) 0, 0, 1, 1, 0, 0,
// 1, 1.
void SetUVsResult(RValue& result, const ZKTPageEntry* entry, int32_t count) {
    double out[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    float uv[4];
    if (GR_TextureValue_EntryUVs(entry, uv)) {
        for (int i = 0; i < 4; ++i) out[i] = uv[i];
        out[4] = entry->xOffset;
        out[5] = entry->yOffset;
        out[6] = static_cast<double>(entry->width) / entry->originalWidth;
        out[7] = static_cast<double>(entry->height) / entry->originalHeight;
    }
    SetResultRealArray(result, count, out);
}

// A negative frame is the caller's image_index rounded down.
int32_t FrameArg(CInstance* self, RValue* args, int n) {
    const int32_t frame = GetArgInt32(args, n);
    if (frame >= 0 || !self) return frame;
    return static_cast<int32_t>(std::floor(self->i_imageindex));
}

CSprite* SpriteArg(RValue* args) {
    CSprite* s = Sprite_Data(GetArgInt32(args, 0));
    if (!s) RaiseError("Trying to get texture from non-existing sprite.", false);
    return s;
}

CBackground* BackgroundArg(RValue* args) {
    CBackground* b = Background_Data(GetArgInt32(args, 0));
    if (!b) RaiseError("Trying to get texture from non-existing background.", false);
    return b;
}

CFontVT* FontArg(RValue* args) {
    CFontVT* f = Font_Data(GetArgInt32(args, 0));
    if (!f) RaiseError("trying to get texture from non-existing font", false);
    return f;
}

// [texture values and uvs of resources] ---------------------------------------

GRAPHIC_BUILTIN(F_SpriteGetUVs) {
    CSprite* s = SpriteArg(args);
    if (!s) return;
    if (s->m_kind != SPRITE_KIND_BITMAP) {
        RaiseError("sprite_get_uvs: not supported for vector sprites", false);
        return;
    }
    SetUVsResult(result, s->GetFramePageEntry(FrameArg(self, args, 1)), 8);
}

GRAPHIC_BUILTIN(F_BackgroundGetUVs) {
    if (const CBackground* b = BackgroundArg(args)) SetUVsResult(result, b->GetPageEntry(), 8);
}

GRAPHIC_BUILTIN(F_FontGetUVs) {
    if (const CFontVT* f = FontArg(args)) SetUVsResult(result, f->GetPageEntry(), 4);
}

GRAPHIC_BUILTIN(F_SpriteGetTexture) {
    CSprite* s = SpriteArg(args);
    if (!s) return;
    if (s->m_kind != SPRITE_KIND_BITMAP) {
        SetTextureResult(result, -1);
        RaiseError(s->m_kind == SPRITE_KIND_VECTOR
                       ? "sprite_get_texture: not supported for vector sprites"
                       : "sprite_get_texture: not supported for skeleton based sprites",
                   false);
        return;
    }
    const int32_t frame = FrameArg(self, args, 1);
    const ZKTPageEntry* entry = s->GetFramePageEntry(frame);
    SetTextureResult(result,
                     GR_TextureValue_Make(s, entry, entry ? -1 : s->GetFrameTexture(frame)));
}

GRAPHIC_BUILTIN(F_BackgroundGetTexture) {
    if (const CBackground* b = BackgroundArg(args))
        SetTextureResult(result, GR_TextureValue_Make(b, b->GetPageEntry(), b->GetTextureId()));
}

GRAPHIC_BUILTIN(F_FontGetTexture) {
    if (const CFontVT* f = FontArg(args))
        SetTextureResult(result, GR_TextureValue_Make(f, f->GetPageEntry(), f->GlyphTexture()));
}

// [texture handles] -------------------------------------------------------------
// A region of a page is not a handle: it counts as not live here.

int32_t LiveHandleArg(RValue* args) {
    const CTextureRef ref = GraphicTextureArg(args, 0);
    return ref.kind == TextureValueKind::Handle ? ref.handle : -1;
}

GRAPHIC_BUILTIN(F_TextureExists) {
    result = RValue::Real(LiveHandleArg(args) >= 0 ? 1.0 : 0.0);
}

GRAPHIC_BUILTIN(F_TextureGetWidth) {
    result = RValue::Real(GR_Texture_Get_Width(LiveHandleArg(args)));
}

GRAPHIC_BUILTIN(F_TextureGetHeight) {
    result = RValue::Real(GR_Texture_Get_Height(LiveHandleArg(args)));
}

GRAPHIC_BUILTIN(F_TexturePreload) {}

GRAPHIC_BUILTIN(F_TextureSetPriority) {}

GRAPHIC_BUILTIN(F_TextureGetUVs) {
    const CTextureRef ref = GraphicTextureArg(args, 0);
    SetUVsResult(result, ref.kind == TextureValueKind::Entry ? ref.entry : nullptr, 8);
}

// [texture stages] ----------------------------------------------------------------

GRAPHIC_BUILTIN(F_TextureSetInterpolation) {
    GR_Texture_Set_Interpolation(GetArgBool(args, 0));
}

GRAPHIC_BUILTIN(F_TextureSetInterpolationExt) {
    GR_Texture_Set_Interpolation_Ext(GetArgInt32(args, 0), GetArgBool(args, 1));
}

GRAPHIC_BUILTIN(F_TextureSetBlending) {
    GR_Texture_Set_Blending(GetArgBool(args, 0));
}

GRAPHIC_BUILTIN(F_TextureSetRepeat) {
    GR_Texture_Set_Repeat(GetArgBool(args, 0));
}

GRAPHIC_BUILTIN(F_TextureSetRepeatExt) {
    GR_Texture_Set_Repeat_Ext(GetArgInt32(args, 0), GetArgBool(args, 1));
}

// The scale is kept even after the error (when errors let the game go on);
// the decoder halves only for scales above 1.
GRAPHIC_BUILTIN(F_TextureGlobalScale) {
    const int32_t scale = GetArgInt32(args, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0)
        RaiseError(
            "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, "
            "8....)",
            true);
    PngState.globalTextureScale = scale;
}

constexpr GraphicEntry kTextureEntries[] = {
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"background_get_uvs", F_BackgroundGetUVs, 2},
    {"font_get_uvs", F_FontGetUVs, 2},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"background_get_texture", F_BackgroundGetTexture, 1},
    {"font_get_texture", F_FontGetTexture, 1},
    {"texture_exists", F_TextureExists, 1},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1},
    {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2},
    {"texture_set_blending", F_TextureSetBlending, 1},
    {"texture_set_repeat", F_TextureSetRepeat, 1},
    {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"texture_global_scale", F_TextureGlobalScale, 1},
    {"texture_get_uvs", F_TextureGetUVs, 1},
};

}  // namespace

void RegisterGraphicTextureFunctions() {
    RegisterGraphicEntries(kTextureEntries);
}
