// The layer built-ins of no one element type: the target room, activating
// a layer's instances, listing layers and elements, names and depths,
// element lookups and moves, the forced draw depth, and the instance of an
// instance element.
//
// Sections: [target room] [activation] [lists and names] [depth]
//           [elements] [forced depth]
#include <cstdint>
#include <vector>

#include "engine/builtins/layer/layer_builtin_args.h"
#include "engine/builtins/layer/layer_builtins.h"
#include "engine/room/room.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/instance_queue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

// [target room] ---------------------------------------------------------------------------

// These three check no count; a call without the room index changes nothing.
LAYER_BUILTIN(F_LayerSetTargetRoom) {
    if (argc >= 1) Layer_SetTargetRoom(GetArgInt32(args, 0));
}

LAYER_BUILTIN(F_LayerGetTargetRoom) {
    result = RValue::Real(Layer_GetTargetRoomIndex());
}

LAYER_BUILTIN(F_LayerResetTargetRoom) {
    Layer_SetTargetRoom(-1);
}

// [activation] ----------------------------------------------------------------------------

namespace {

// Deactivated instances' elements sit at the oldest end of a layer and active
// ones at the newest, so activation walks from the oldest and deactivation
// from the newest, each stopping at the first instance already in the state
// it sets. Changing the state moves the element to the other end, so the
// next element is taken first.
void SetLayerActive(RValue& result, int argc, RValue* args, bool active, const char* name) {
    result = RValue::Real(0.0);
    if (!LayerArgCountIs(argc, 1, name)) return;
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    CLayerElementBase* e = active ? layer->m_first : layer->m_last;
    while (e) {
        CLayerElementBase* next = active ? e->m_next : e->m_prev;
        CInstance* i = e->m_type == LAYER_ELEMENT_INSTANCE
                           ? static_cast<CLayerInstanceElement*>(e)->m_instance
                           : nullptr;
        if (i) {
            if (i->i_deactivated != active) break;
            i->SetDeactivated(!active);
            Instance_Queue(Instances.activationQueue, i);
        }
        e = next;
    }
}

}  // namespace

LAYER_BUILTIN(F_InstanceActivateLayer) {
    SetLayerActive(result, argc, args, true, "instance_activate_layer");
}

LAYER_BUILTIN(F_InstanceDeactivateLayer) {
    SetLayerActive(result, argc, args, false, "instance_deactivate_layer");
}

// [lists and names] -----------------------------------------------------------------------

LAYER_BUILTIN(F_LayerGetAll) {
    result = RValue::Real(-1.0);
    if (argc != 0) {
        ShowErrorMessage("layer_get_all() - doesn't take any arguments", false);
        return;
    }
    const CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    // Layers made for instance depths are the runtime's own.
    std::vector<double> ids;
    for (const CLayer* l = room->m_Layers.first; l; l = l->m_next) {
        if (!l->m_dynamic) ids.push_back(l->m_id);
    }
    LayerRealArrayResult(result, ids);
}

LAYER_BUILTIN(F_LayerGetAllElements) {
    result = RValue::Real(-1.0);
    if (argc != 1) {
        ShowErrorMessage("layer_get_all_elements() - takes one argument", false);
        return;
    }
    const CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        DebugConsole.Output("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<double> ids;
    for (const CLayerElementBase* e = layer->m_last; e; e = e->m_prev) ids.push_back(e->m_id);
    LayerRealArrayResult(result, ids);
}

LAYER_BUILTIN(F_LayerGetName) {
    result = RValue::Real(-1.0);
    if (argc != 1) {
        ShowErrorMessage("layer_get_name() - takes a layer name or ID", false);
        return;
    }
    const CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        DebugConsole.Output("layer_get_name() - can't find specified layer\n");
        return;
    }
    result = RValue::Text(layer->m_name ? layer->m_name : "");
}

// [depth] ---------------------------------------------------------------------------------

LAYER_BUILTIN(F_LayerDepth) {
    result = RValue::Real(-1.0);
    if (argc != 2) {
        ShowErrorMessage("layer_depth() - wrong number of parameters", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) {
        DebugConsole.Output("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = GetArgInt32(args, 1);
    if (depth == layer->m_depth) return;
    Layer_SetDepth(room, layer, depth);
    // The instances take the depth and are filed again after the event phase.
    for (const CLayerElementBase* e = layer->m_last; e; e = e->m_prev) {
        if (e->m_type != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* i = static_cast<const CLayerInstanceElement*>(e)->m_instance;
        if (!i) continue;
        i->i_depth = static_cast<float>(depth);
        Instance_Queue(Instances.depthChangeQueue, i);
    }
}

// [elements] ------------------------------------------------------------------------------

namespace {

// The element of argument 0 after the count check, or null after the
// console line that says why.
CLayerElementBase* ElementOf(RValue& result, int argc, RValue* args, int wanted,
                             const char* countText, const char* name) {
    result = RValue::Real(-1.0);
    if (argc != wanted) {
        ShowErrorMessage(countText, false);
        return nullptr;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        DebugConsole.Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElementBase* e = Layer_FindElement(room, GetArgInt32(args, 0));
    if (!e) DebugConsole.Output("%s() - can't find specified element\n", name);
    return e;
}

}  // namespace

LAYER_BUILTIN(F_LayerGetElementLayer) {
    const CLayerElementBase* e =
        ElementOf(result, argc, args, 1, "layer_get_element_layer() - takes a single parameter",
                  "layer_get_element_layer");
    if (!e) return;
    if (!e->m_layer) {
        DebugConsole.Output("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    result = RValue::Real(e->m_layer->m_id);
}

LAYER_BUILTIN(F_LayerGetElementType) {
    if (const CLayerElementBase* e =
            ElementOf(result, argc, args, 1, "layer_get_element_type() - takes a single parameter",
                      "layer_get_element_type"))
        result = RValue::Real(e->m_type);
}

LAYER_BUILTIN(F_LayerElementMove) {
    CLayerElementBase* e = ElementOf(
        result, argc, args, 2, "layer_element_move() - takes two parameters", "layer_element_move");
    if (!e) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* target = Layer_FindById(room, GetArgInt32(args, 1));
    if (!target) {
        DebugConsole.Output("layer_element_move() - can't find target layer\n");
        return;
    }
    Layer_MoveElement(room, e, target);
}

LAYER_BUILTIN(F_LayerInstanceGetInstance) {
    result = RValue::Real(-4.0);
    if (!LayerArgCountIs(argc, 1, "layer_instance_get_instance")) return;
    if (const auto* e = static_cast<const CLayerInstanceElement*>(
            LayerElementArg(Layer_GetTargetRoom(), args, LAYER_ELEMENT_INSTANCE)))
        result = RValue::Real(e->m_instanceId);
}

// [forced depth] --------------------------------------------------------------------------

LAYER_BUILTIN(F_LayerForceDrawDepth) {
    if (argc != 2) {
        ShowErrorMessage("layer_force_draw_depth() - takes two parameters", false);
        return;
    }
    Layer_ForceDrawDepth(GetArgBool(args, 0), GetArgInt32(args, 1));
}

LAYER_BUILTIN(F_LayerIsDrawDepthForced) {
    result = RValue::Real(Layer_IsDrawDepthForced() ? 1.0 : 0.0);
}

LAYER_BUILTIN(F_LayerGetForcedDepth) {
    result = RValue::Real(Layer_GetForcedDrawDepth());
}
