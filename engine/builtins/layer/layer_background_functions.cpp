// layer_background_*: background elements, found by element id, that fill
// their layer with one sprite. Setters and getters act only on an element
// that is a background with its data block and say nothing otherwise.
//
// Sections: [lookups, create and destroy] [setters] [getters]
#include <cstdint>
#include <memory>

#include "engine/builtins/layer/layer_builtin_args.h"
#include "engine/builtins/layer/layer_builtins.h"
#include "engine/runtime/console.h"
#include "engine/script/builtin_args.h"

namespace {

CLayerBackgroundData* BackgroundData(CRoom* room, RValue* args) {
    auto* e = static_cast<CLayerBackgroundElement*>(
        LayerElementArg(room, args, LAYER_ELEMENT_BACKGROUND));
    return e ? e->m_data.get() : nullptr;
}

// The data block of argument 0 after the count check. The result holds
// wrongCount across the check and found's value is stored after it.
CLayerBackgroundData* DataOf(RValue& result, int argc, RValue* args, int wanted, const char* name,
                             double wrongCount, double notFound) {
    result = RValue::Real(wrongCount);
    if (!LayerArgCountIs(argc, wanted, name)) return nullptr;
    result = RValue::Real(notFound);
    return BackgroundData(Layer_GetTargetRoom(), args);
}

}  // namespace

// [lookups, create and destroy] ---------------------------------------------------------

LAYER_BUILTIN(F_LayerBackgroundGetId) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 1, "layer_background_get_id")) return;
    // The background built from a layer of the room data carries the layer's name.
    const CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    const CLayerElementBase* e = layer ? LayerNewestNamed(layer, layer->m_name) : nullptr;
    if (e && e->m_type == LAYER_ELEMENT_BACKGROUND) result = RValue::Real(e->m_id);
}

LAYER_BUILTIN(F_LayerBackgroundExists) {
    result = RValue::Real(0.0);
    if (!LayerArgCountIs(argc, 2, "layer_background_exists")) return;
    const CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const CLayerElementBase* e = LayerNewestWithId(layer, GetArgInt32(args, 1));
    if (e && e->m_type == LAYER_ELEMENT_BACKGROUND) result = RValue::Real(1.0);
}

LAYER_BUILTIN(F_LayerBackgroundCreate) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 2, "layer_background_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) {
        DebugConsole.Output(
            "layer_background_create() - could not find specified layer in current room");
        return;
    }
    auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    auto data = std::make_unique<CLayerBackgroundData>();
    data->visible = true;
    data->foreground = false;
    data->sprite = GetArgInt32(args, 1);
    data->blend = -1;  // opaque white
    data->alpha = 1.0f;
    data->imageIndex = 0.0f;
    data->imageSpeed = 1.0f;
    data->speedType = 0;
    e->m_data = std::move(data);
    result = RValue::Real(Layer_AddElement(room, layer, e, LayerRoomIsRunning(room)));
}

LAYER_BUILTIN(F_LayerBackgroundDestroy) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 1, "layer_background_destroy")) return;
    // Whatever the element's type; an instance element's instance stays alive.
    Layer_DeleteElement(Layer_GetTargetRoom(), GetArgInt32(args, 0), true, false);
}

// [setters] -------------------------------------------------------------------------------

namespace {

template <typename T, T CLayerBackgroundData::*Field>
void SetField(RValue& result, int argc, RValue* args, const char* name) {
    if (CLayerBackgroundData* d = DataOf(result, argc, args, 2, name, -1.0, -1.0))
        LayerReadArg(d->*Field, args, 1);
}

template <typename T, T CLayerBackgroundData::*Field>
void GetField(RValue& result, int argc, RValue* args, double notFound, const char* name) {
    if (const CLayerBackgroundData* d = DataOf(result, argc, args, 1, name, -1.0, notFound))
        result = RValue::Real(static_cast<double>(d->*Field));
}

}  // namespace

#define BACKGROUND_SETTER(fn, type, field, name)                                \
    LAYER_BUILTIN(fn) {                                                         \
        SetField<type, &CLayerBackgroundData::field>(result, argc, args, name); \
    }
#define BACKGROUND_GETTER(fn, type, field, notFound, name)                                \
    LAYER_BUILTIN(fn) {                                                                   \
        GetField<type, &CLayerBackgroundData::field>(result, argc, args, notFound, name); \
    }

BACKGROUND_SETTER(F_LayerBackgroundVisible, bool, visible, "layer_background_visible")
BACKGROUND_SETTER(F_LayerBackgroundHtiled, bool, htiled, "layer_background_htiled")
BACKGROUND_SETTER(F_LayerBackgroundVtiled, bool, vtiled, "layer_background_vtiled")
BACKGROUND_SETTER(F_LayerBackgroundStretch, bool, stretch, "layer_background_stretch")
BACKGROUND_SETTER(F_LayerBackgroundXscale, float, xscale, "layer_background_xscale")
BACKGROUND_SETTER(F_LayerBackgroundYscale, float, yscale, "layer_background_yscale")
BACKGROUND_SETTER(F_LayerBackgroundBlend, int32_t, blend, "layer_background_blend")
BACKGROUND_SETTER(F_LayerBackgroundAlpha, float, alpha, "layer_background_alpha")
BACKGROUND_SETTER(F_LayerBackgroundIndex, float, imageIndex, "layer_background_index")
// The speed type stays: the same value may count per second or per frame.
BACKGROUND_SETTER(F_LayerBackgroundSpeed, float, imageSpeed, "layer_background_speed")
BACKGROUND_SETTER(F_LayerBackgroundSprite, int32_t, sprite, "layer_background_sprite")

// [getters] -------------------------------------------------------------------------------

// visible and the scales read 1 for a missing element but -1 for a wrong count.
BACKGROUND_GETTER(F_LayerBackgroundGetVisible, bool, visible, 1.0, "layer_background_get_visible")
BACKGROUND_GETTER(F_LayerBackgroundGetSprite, int32_t, sprite, -1.0, "layer_background_get_sprite")
BACKGROUND_GETTER(F_LayerBackgroundGetHtiled, bool, htiled, -1.0, "layer_background_get_htiled")
BACKGROUND_GETTER(F_LayerBackgroundGetVtiled, bool, vtiled, -1.0, "layer_background_get_vtiled")
BACKGROUND_GETTER(F_LayerBackgroundGetXscale, float, xscale, 1.0, "layer_background_get_xscale")
BACKGROUND_GETTER(F_LayerBackgroundGetYscale, float, yscale, 1.0, "layer_background_get_yscale")
BACKGROUND_GETTER(F_LayerBackgroundGetStretch, bool, stretch, -1.0, "layer_background_get_stretch")
BACKGROUND_GETTER(F_LayerBackgroundGetBlend, int32_t, blend, -1.0, "layer_background_get_blend")
BACKGROUND_GETTER(F_LayerBackgroundGetAlpha, float, alpha, -1.0, "layer_background_get_alpha")
BACKGROUND_GETTER(F_LayerBackgroundGetIndex, float, imageIndex, -1.0, "layer_background_get_index")
BACKGROUND_GETTER(F_LayerBackgroundGetSpeed, float, imageSpeed, -1.0, "layer_background_get_speed")
