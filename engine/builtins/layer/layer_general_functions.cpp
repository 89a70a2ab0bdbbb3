// layer_* built-ins on whole layers: finding, creating and destroying them,
// the instances on them, and their visibility, offsets, speeds, scripts and
// shader. Each stores its preset result before checking its argument count,
// so a wrong count returns the preset too.
//
// Sections: [lookups] [create and destroy] [instances] [fields]
#include <cstdint>
#include <vector>

#include "engine/builtins/layer/layer_builtin_args.h"
#include "engine/builtins/layer/layer_builtins.h"
#include "engine/room/room.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"

namespace {

// The layer of argument 0 after the preset and the count check; a missing
// layer prints notFound (when given) on the debug console.
CLayer* LayerOf(RValue& result, double preset, int argc, RValue* args, int wanted, const char* name,
                const char* notFound = nullptr) {
    // A null return has three causes: a wrong count, no target room or no such layer. The result
    // holds preset in all of them, so callers write to it only when they get a layer.
    result = RValue::Real(preset);
    if (!LayerArgCountIs(argc, wanted, name)) return nullptr;
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    // The text goes through "%s" so that a percent sign in it would not be read as a format.
    if (!layer && notFound) DebugConsole.Output("%s", notFound);
    return layer;
}

}  // namespace

// [lookups] -------------------------------------------------------------------------------

LAYER_BUILTIN(F_LayerGetId) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 1, "layer_get_id")) return;
    // Always a name: a number is looked up by its text.
    if (const CLayer* layer = Layer_FindByName(Layer_GetTargetRoom(), GetArgString(args, 0)))
        result = RValue::Real(layer->m_id);
}

LAYER_BUILTIN(F_LayerGetIdAtDepth) {
    // LayerArgCountIs is not used because failure here also has to produce an array.
    if (argc != 1) {
        ShowErrorMessage("layer_get_id_at_depth() - takes a single argument", false);
        LayerRealArrayResult(result, {-1.0});
        return;
    }
    const int32_t depth = GetArgInt32(args, 0);
    std::vector<double> ids;
    if (CRoom* room = Layer_GetTargetRoom()) {
        for (const CLayer* l = room->m_Layers.first; l; l = l->m_next) {
            // Dynamic layers are left out, and the ids keep the order of the room's list. With
            // ordinary layers 1, 2 and 3 at depths 100, 0 and 100, asking for 100 gives 1 and 3,
            // and asking for 50 gives the single entry -1.
            if (!l->m_dynamic && l->m_depth == depth) ids.push_back(l->m_id);
        }
    }
    if (ids.empty()) ids.push_back(-1.0);
    LayerRealArrayResult(result, ids);
}

LAYER_BUILTIN(F_LayerGetDepth) {
    // A layer whose depth is -1 gives the same number as a missing layer; only the console message
    // tells them apart.
    if (const CLayer* layer = LayerOf(result, -1.0, argc, args, 1, "layer_get_depth",
                                      "layer_get_depth() - layer not found in current room\n"))
        result = RValue::Real(layer->m_depth);
}

LAYER_BUILTIN(F_LayerExists) {
    // No notFound text is passed, so asking about a missing layer prints nothing.
    if (LayerOf(result, 0.0, argc, args, 1, "layer_exists")) result = RValue::Real(1.0);
}

// [create and destroy] ------------------------------------------------------------------

LAYER_BUILTIN(F_LayerCreate) {
    result = RValue::Real(-1.0);
    // Only a lower bound is checked; arguments after the second are ignored.
    if (argc < 1) {
        ShowErrorMessage("layer_create() - must have at least 1 argument", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const int32_t depth = GetArgInt32(args, 0);
    // args[1] is read only when it was passed; otherwise Layer_Create gets a null name.
    const char* name = argc >= 2 ? GetArgString(args, 1) : nullptr;
    result = RValue::Real(Layer_Create(room, depth, name)->m_id);
}

LAYER_BUILTIN(F_LayerDestroy) {
    // The result stays at the preset -1 whether or not a layer was destroyed.
    if (const CLayer* layer = LayerOf(result, -1.0, argc, args, 1, "layer_destroy",
                                      "layer_destroy() - layer not found in current room\n"))
        Layer_Destroy(Layer_GetTargetRoom(), layer->m_id);
}

LAYER_BUILTIN(F_LayerDestroyInstances) {
    result = RValue::Real(-1.0);
    if (argc != 1) {
        ShowErrorMessage("layer_destroy_instances() - takes one argument", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) {
        DebugConsole.Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // Destroy events may change the layer, so the elements are taken by id
    // and looked up again before each removal.
    std::vector<int32_t> ids;
    // Ids are gathered from newest to oldest, which is also the order of removal. Elements of
    // other types, such as backgrounds, are not collected.
    for (const CLayerElementBase* e = layer->m_last; e; e = e->m_prev) {
        if (e->m_type == LAYER_ELEMENT_INSTANCE) ids.push_back(e->m_id);
    }
    // Copied while the layer is known to exist, since the pointer may not outlive the first
    // removal.
    const int32_t layerId = layer->m_id;
    for (const int32_t id : ids) {
        CLayer* owner = Layer_FindById(room, layerId);
        CLayerElementBase* e = Layer_FindElement(room, id);
        // Once the layer itself is gone there is nothing left to empty, so the remaining ids are
        // dropped.
        if (!owner) break;
        // An earlier removal may have deleted this element or moved it to another layer. The owner
        // comparison keeps a moved one alive: if 7 and 8 were collected and removing 7 moves 8
        // elsewhere, 8 is skipped.
        if (e && e->m_layer == owner) Layer_RemoveElement(room, owner, e, true);
    }
}

// [instances] ---------------------------------------------------------------------------

namespace {

// Negative ids give null without a lookup.
CInstance* LiveInstance(int32_t id) {
    return id < 0 ? nullptr : Instance_FindById(id);
}

// In a room that is not running the instance is not looked up: an unbuilt
// element waits for an instance with that id in every live copy.
void AddToTemplate(CRoom* room, CLayer* layer, int32_t instanceId) {
    // Find gives a pointer to the stored element pointer, or null when no element holds this
    // instance id, hence the double dereference below.
    CLayerInstanceElement* const* held = room->m_Layers.instanceElements->Find(instanceId);
    if (held && (*held)->m_layer && (*held)->m_layer->m_id != -1) {
        CLayer* old = Layer_FindById(room, (*held)->m_layer->m_id);
        // The layer it joins must survive even when this empties it.
        if (old == layer) {
            // The false argument keeps the layer in place, since the new element is added to this
            // same layer below.
            Layer_RemoveElement(room, layer, *held, false);
        } else if (old) {
            Layer_RemoveInstanceElement(room, old, instanceId);
        }
    }
    // A fresh element is made even when the instance was already on this layer, so adding it again
    // moves it to the new element's place instead of leaving a duplicate.
    auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    // The id is set before the element is added, so the room never holds this element without its
    // instance id.
    e->m_instanceId = instanceId;
    Layer_AddElement(room, layer, e, false);
}

}  // namespace

LAYER_BUILTIN(F_LayerAddInstance) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 2, "layer_add_instance")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) {
        ShowErrorMessage("layer_add_instance() - could not find specified layer in current room",
                         false);
        return;
    }
    const int32_t id = GetArgInt32(args, 1);
    // This test comes before the instance lookup, because an id for a room that is not running
    // need not belong to a live instance.
    if (!LayerRoomIsRunning(room)) {
        AddToTemplate(room, layer, id);
        return;
    }
    CInstance* instance = LiveInstance(id);
    if (!instance) {
        ShowErrorMessage("layer_add_instance() - could not find specified instance", false);
        return;
    }
    if (instance->i_onlayer) {
        if (CLayer* old = Layer_FindById(room, instance->i_layer)) {
            // The layer it joins stays even when this empties it.
            Layer_RemoveInstanceFromLayer(room, old, instance, old != layer);
        } else {
            // The recorded layer no longer exists in this room, so there is nothing to remove; the
            // stale link is reset before the instance joins its new layer.
            instance->i_onlayer = false;
            instance->i_layer = -1;
        }
    }
    // Runs after the old link is gone, so the instance is not listed on two layers of the room at
    // once.
    Layer_AddInstanceToLayer(room, layer, instance);
}

LAYER_BUILTIN(F_LayerHasInstance) {
    const CLayer* layer =
        LayerOf(result, -1.0, argc, args, 2, "layer_has_instance",
                "layer_has_instance() - could not find specified layer in current room\n");
    if (!layer) return;
    // One number serves two kinds of question: 100003 asks about that single instance, while 12
    // asks whether an instance of object 12, or of an object that inherits from it, is on the
    // layer.
    const int32_t which = GetArgInt32(args, 1);
    // Instance ids start above the object indices.
    if (which > 99999) {
        const CInstance* instance = LiveInstance(which);
        if (!instance) {
            DebugConsole.Output("layer_has_instance() - could not find specified instance\n");
        } else if (instance->i_onlayer && instance->i_layer == layer->m_id) {
            result = RValue::Real(1.0);
        }
        return;
    }
    // The object question needs a walk over the elements, while the instance question above is
    // answered from the instance's own fields.
    for (const CLayerElementBase* e = layer->m_last; e; e = e->m_prev) {
        if (e->m_type != LAYER_ELEMENT_INSTANCE) continue;
        const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->m_instance;
        // m_instance can be null for an element that has not been built, so it is tested first.
        // The inheritance check runs only when the object index itself does not match.
        if (i && (i->i_objindex == which || Object_InheritsFrom(i->i_object, which))) {
            result = RValue::Real(1.0);
            return;
        }
    }
}

// [fields] --------------------------------------------------------------------------------

LAYER_BUILTIN(F_LayerSetVisible) {
    // The argument is read only after LayerOf has accepted the count and found the layer.
    if (CLayer* layer =
            LayerOf(result, -1.0, argc, args, 2, "layer_set_visible",
                    "layer_set_visible() - could not find specified layer in current room\n"))
        layer->m_visible = GetArgBool(args, 1);
}

LAYER_BUILTIN(F_LayerGetVisible) {
    if (const CLayer* layer =
            LayerOf(result, 0.0, argc, args, 1, "layer_get_visible",
                    "layer_get_visible() - could not find specified layer in current room\n"))
        result = RValue::Real(layer->m_visible ? 1.0 : 0.0);
}

namespace {

// The field is a template argument, so each setter is its own instantiation and LayerReadArg picks
// the conversion from T at compile time. No notFound text is given, so a missing layer is silent.
template <typename T, T CLayer::*Field>
void SetField(RValue& result, int argc, RValue* args, const char* name) {
    if (CLayer* layer = LayerOf(result, -1.0, argc, args, 2, name))
        LayerReadArg(layer->*Field, args, 1);
}

// The preset is a parameter because the neutral answer differs: 0 for offsets and speeds, -1 for
// scripts and the shader. A wrong count returns it as well.
template <typename T, T CLayer::*Field>
void GetField(RValue& result, int argc, RValue* args, double preset, const char* name) {
    if (const CLayer* layer = LayerOf(result, preset, argc, args, 1, name))
        result = RValue::Real(static_cast<double>(layer->*Field));
}

}  // namespace

// type must be exactly the declared type of the CLayer field; a pointer to a float member does not
// convert to a pointer to an int32_t member, so a mismatch fails to compile.
#define LAYER_SETTER(fn, type, field, name)                       \
    LAYER_BUILTIN(fn) {                                           \
        SetField<type, &CLayer::field>(result, argc, args, name); \
    }
#define LAYER_GETTER(fn, type, field, preset, name)                       \
    LAYER_BUILTIN(fn) {                                                   \
        GetField<type, &CLayer::field>(result, argc, args, preset, name); \
    }

LAYER_SETTER(F_LayerX, float, m_x, "layer_x")
LAYER_SETTER(F_LayerY, float, m_y, "layer_y")
LAYER_SETTER(F_LayerHspeed, float, m_hspeed, "layer_hspeed")
LAYER_SETTER(F_LayerVspeed, float, m_vspeed, "layer_vspeed")
// A script other than -1 makes the instance the layer's scripts run as.
LAYER_BUILTIN(F_LayerScriptBegin) {
    // The script is stored first, so that Layer_NoteScripts is called on a layer that already
    // holds the new value.
    SetField<int32_t, &CLayer::m_beginScript>(result, argc, args, "layer_script_begin");
    // SetField does not report failure, so the count is tested again before args is read a second
    // time.
    if (argc == 2) Layer_NoteScripts(LayerArg(Layer_GetTargetRoom(), args, 0));
}
LAYER_BUILTIN(F_LayerScriptEnd) {
    SetField<int32_t, &CLayer::m_endScript>(result, argc, args, "layer_script_end");
    if (argc == 2) Layer_NoteScripts(LayerArg(Layer_GetTargetRoom(), args, 0));
}
LAYER_SETTER(F_LayerShader, int32_t, m_shader, "layer_shader")
LAYER_GETTER(F_LayerGetX, float, m_x, 0.0, "layer_get_x")
LAYER_GETTER(F_LayerGetY, float, m_y, 0.0, "layer_get_y")
LAYER_GETTER(F_LayerGetHspeed, float, m_hspeed, 0.0, "layer_get_hspeed")
LAYER_GETTER(F_LayerGetVspeed, float, m_vspeed, 0.0, "layer_get_vspeed")
LAYER_GETTER(F_LayerGetScriptBegin, int32_t, m_beginScript, -1.0, "layer_get_script_begin")
LAYER_GETTER(F_LayerGetScriptEnd, int32_t, m_endScript, -1.0, "layer_get_script_end")
LAYER_GETTER(F_LayerGetShader, int32_t, m_shader, -1.0, "layer_get_shader")
