// layer_sprite_*: sprite elements, which place one animated sprite on a
// layer without an instance. Every member answers -1 to a wrong count;
// setters and getters ignore an id that names no sprite element, setters
// storing what they are given without range checks.
//
// Sections: [lookups, create and destroy] [setters] [getters]
#include <cstdint>

#include "engine/builtins/layer/layer_builtin_args.h"
#include "engine/builtins/layer/layer_builtins.h"
#include "engine/runtime/console.h"
#include "engine/script/builtin_args.h"

namespace {

// The sprite element of argument 0 after the count check; a missing one
// leaves the result at notFound.
CLayerSpriteElement* SpriteOf(RValue& result, int argc, RValue* args, int wanted, const char* name,
                              double notFound) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, wanted, name)) return nullptr;
    // With the count right, a failed lookup answers notFound: -1 for the setters, the getter's own
    // default otherwise. The order of these two assignments is what keeps -1 for a wrong count.
    result = RValue::Real(notFound);
    // Asking for LAYER_ELEMENT_SPRITE is what makes the downcast valid, and a null result stays
    // null through it, so callers need one test.
    return static_cast<CLayerSpriteElement*>(
        LayerElementArg(Layer_GetTargetRoom(), args, LAYER_ELEMENT_SPRITE));
}

}  // namespace

// [lookups, create and destroy] ---------------------------------------------------------

LAYER_BUILTIN(F_LayerSpriteGetId) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 2, "layer_sprite_get_id")) return;
    const CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    // The newest element of that name decides, whatever its type.
    const CLayerElementBase* e = layer ? LayerNewestNamed(layer, GetArgString(args, 1)) : nullptr;
    // An older sprite of the same name is not looked for: when the newest element so named is of
    // another type, the answer stays -1.
    if (e && e->m_type == LAYER_ELEMENT_SPRITE) result = RValue::Real(e->m_id);
}

// Answers 1 only for a sprite element on the layer of argument 0. An unknown layer, an id that is
// not on that layer and an element of another type give 0.
LAYER_BUILTIN(F_LayerSpriteExists) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 2, "layer_sprite_exists")) return;
    result = RValue::Real(0.0);
    const CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const CLayerElementBase* e = LayerNewestWithId(layer, GetArgInt32(args, 1));
    if (e && e->m_type == LAYER_ELEMENT_SPRITE) result = RValue::Real(1.0);
}

LAYER_BUILTIN(F_LayerSpriteCreate) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 4, "layer_sprite_create")) return;
    // The room is fetched once, so the layer lookup and the later Layer_AddElement act on the same
    // one.
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    // The layer is checked before Layer_NewElement runs, so this return leaves no element behind
    // to release.
    if (!layer) {
        DebugConsole.Output(
            "layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
    // The script passes layer, x, y, sprite, hence argument 3 here and 1 and 2 below. The other
    // fields keep what Layer_NewElement gave them.
    e->m_sprite = GetArgInt32(args, 3);
    e->m_x = GetArgFloat(args, 1);
    e->m_y = GetArgFloat(args, 2);
    // The sprite and position are filled in before the element joins the layer. What
    // Layer_AddElement returns is the script's result.
    result = RValue::Real(Layer_AddElement(room, layer, e, LayerRoomIsRunning(room)));
}

// The result is -1 after a deletion as well, so a script learns nothing from it.
LAYER_BUILTIN(F_LayerSpriteDestroy) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 1, "layer_sprite_destroy")) return;
    Layer_DeleteElement(Layer_GetTargetRoom(), GetArgInt32(args, 0), true, false);
}

// [setters] -------------------------------------------------------------------------------

namespace {

// The field is a template argument, so one body serves the setters below. LayerReadArg is handed
// the field itself to fill from argument 1. The result stays -1 after a successful store too.
template <typename T, T CLayerSpriteElement::*Field>
void SetField(RValue& result, int argc, RValue* args, const char* name) {
    if (CLayerSpriteElement* e = SpriteOf(result, argc, args, 2, name, -1.0))
        LayerReadArg(e->*Field, args, 1);
}

// The cast to double is exact for the int32_t, uint32_t and float fields used here. A blend of
// 0xFFFFFFFF therefore reads as 4294967295, not -1.
template <typename T, T CLayerSpriteElement::*Field>
void GetField(RValue& result, int argc, RValue* args, double notFound, const char* name) {
    if (const CLayerSpriteElement* e = SpriteOf(result, argc, args, 1, name, notFound))
        result = RValue::Real(static_cast<double>(e->*Field));
}

}  // namespace

// Each use defines a whole built-in and takes no semicolon after it. The type given must be the
// declared type of the field, or the member pointer does not match the template and the line fails
// to compile.
#define SPRITE_SETTER(fn, type, field, name)                                   \
    LAYER_BUILTIN(fn) {                                                        \
        SetField<type, &CLayerSpriteElement::field>(result, argc, args, name); \
    }
// notFound applies only when the count is right but no sprite element has the id; a wrong count
// still gives -1 through SpriteOf.
#define SPRITE_GETTER(fn, type, field, notFound, name)                                   \
    LAYER_BUILTIN(fn) {                                                                  \
        GetField<type, &CLayerSpriteElement::field>(result, argc, args, notFound, name); \
    }

// The first argument of these is the element id, the second the new value: layer_sprite_x(id,
// 12.5) leaves 12.5 in m_x.
SPRITE_SETTER(F_LayerSpriteChange, int32_t, m_sprite, "layer_sprite_change")
SPRITE_SETTER(F_LayerSpriteIndex, float, m_imageIndex, "layer_sprite_index")
SPRITE_SETTER(F_LayerSpriteSpeed, float, m_imageSpeed, "layer_sprite_speed")
SPRITE_SETTER(F_LayerSpriteXscale, float, m_xscale, "layer_sprite_xscale")
SPRITE_SETTER(F_LayerSpriteYscale, float, m_yscale, "layer_sprite_yscale")
SPRITE_SETTER(F_LayerSpriteAngle, float, m_angle, "layer_sprite_angle")
SPRITE_SETTER(F_LayerSpriteBlend, uint32_t, m_blend, "layer_sprite_blend")
SPRITE_SETTER(F_LayerSpriteAlpha, float, m_alpha, "layer_sprite_alpha")
SPRITE_SETTER(F_LayerSpriteX, float, m_x, "layer_sprite_x")
SPRITE_SETTER(F_LayerSpriteY, float, m_y, "layer_sprite_y")

// [getters] -------------------------------------------------------------------------------

SPRITE_GETTER(F_LayerSpriteGetSprite, int32_t, m_sprite, -1.0, "layer_sprite_get_sprite")
SPRITE_GETTER(F_LayerSpriteGetIndex, float, m_imageIndex, -1.0, "layer_sprite_get_index")
SPRITE_GETTER(F_LayerSpriteGetSpeed, float, m_imageSpeed, 0.0, "layer_sprite_get_speed")
SPRITE_GETTER(F_LayerSpriteGetXscale, float, m_xscale, 1.0, "layer_sprite_get_xscale")
SPRITE_GETTER(F_LayerSpriteGetYscale, float, m_yscale, 1.0, "layer_sprite_get_yscale")
SPRITE_GETTER(F_LayerSpriteGetAngle, float, m_angle, 0.0, "layer_sprite_get_angle")
SPRITE_GETTER(F_LayerSpriteGetBlend, uint32_t, m_blend, 0.0, "layer_sprite_get_blend")
SPRITE_GETTER(F_LayerSpriteGetAlpha, float, m_alpha, 0.0, "layer_sprite_get_alpha")
SPRITE_GETTER(F_LayerSpriteGetX, float, m_x, 0.0, "layer_sprite_get_x")
SPRITE_GETTER(F_LayerSpriteGetY, float, m_y, 0.0, "layer_sprite_get_y")
