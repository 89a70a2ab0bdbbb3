// Draw events over the room's instances, deepest first: a room without layers
// walks its active list from the last entry; a room with layers walks its
// layers from the deepest, each inside its shader and its begin and end
// scripts, and each layer's elements from the most recently added (or, for
// an event only one instance can run, that instance's layer alone).
#include <cstdint>

#include "engine/graphics/camera.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/shader_assets.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_state.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "engine/script/scripts.h"

namespace {

void StoreBounds(const RoomDrawRect& rect) {
    Viewport.bounds = {static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top),
                       static_cast<int32_t>(rect.right), static_cast<int32_t>(rect.bottom)};
    GR_D3D_Invalidate_View_Bounds();
}

bool Performs(const CInstance* i, int32_t type, int32_t subtype) {
    return !i->i_marked && !i->i_deactivated && i->i_visible && i->i_object &&
           Object_HasEvent(i->i_object, type, subtype);
}

// The event for every instance that has it, with a clear of the target before
// the first one (clearFirst) or before the first code of any kind
// (clearBeforeCode) when asked. Whether it cleared.
struct EventWalk {
    int32_t type, subtype;
    bool clearFirst;
    bool clearBeforeCode = false;
    bool cleared = false;

    void Clear() {
        if (cleared) return;
        GR_Draw_Clear(WindowState.colour);
        cleared = true;
    }
    // Before a layer's shader or script.
    void BeforeCode() {
        if (clearBeforeCode) Clear();
    }
    void Visit(CInstance* i) {
        if (!Performs(i, type, subtype)) return;
        if (clearFirst || clearBeforeCode) Clear();
        PerformInstanceEvent(i, i, type, subtype);
    }
};

void WalkLayer(const CLayer& layer, EventWalk& walk) {
    for (CLayerElementBase* e = layer.m_last; e; e = e->m_prev) {
        if (e->m_type != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
        if (!i) continue;
        // A deactivated instance ends the layer's walk: what lies before it
        // in the list was filed while it was active.
        if (i->i_deactivated) break;
        walk.Visit(i);
    }
}

// One layer's part of a walk, inside its shader and its begin and end
// scripts; visit is the layer's instance walk.
template <typename Visit>
void VisitLayer(const CLayer& layer, EventWalk& walk, Visit visit) {
    if (layer.m_shader != -1 || layer.m_beginScript != -1 || layer.m_endScript != -1)
        walk.BeforeCode();
    if (layer.m_shader != -1) shader_set_direct(layer.m_shader);
    Layer_RunScript(layer.m_id, layer.m_beginScript, walk.type, walk.subtype);
    visit();
    Layer_RunScript(layer.m_id, layer.m_endScript, walk.type, walk.subtype);
    if (layer.m_shader != -1) shader_reset_direct();
}

// The shortcut of a layer room whose layers run no scripts: when the objects
// listed for the event have no instance at all, nothing is visited; when one
// object is listed and has one instance, only that instance's layer. True
// when the shortcut took the walk.
bool WalkSingleInstance(CRoom& room, EventWalk& walk) {
    if (Layer_ScriptInstance()) return false;
    const int32_t count = Object_EventListCount(walk.type, walk.subtype);
    const int32_t* objects = Object_EventListItems(walk.type, walk.subtype);
    bool anyInstance = false;
    for (int32_t k = 0; k < count && !anyInstance; ++k) {
        const CObject* object = Object_Data(objects[k]);
        anyInstance = object && object->m_Instances.count > 0;
    }
    if (!anyInstance) return true;
    if (count != 1) return false;
    const CObject* object = Object_Data(objects[0]);
    if (object->m_Instances.count != 1) return false;
    CInstance* i = object->m_Instances.head->instance;
    // An instance on no layer is left to the general walk, which reaches
    // only instances on layers.
    CLayer* layer = i->i_onlayer ? Layer_FindById(&room, i->i_layer) : nullptr;
    if (!layer) return false;
    if (layer->m_visible) VisitLayer(*layer, walk, [&] { walk.Visit(i); });
    return true;
}

bool Walk(const RoomDrawRect& rect, EventWalk& walk, bool singleInstance) {
    StoreBounds(rect);
    CRoom* room = RunRooms.current;
    if (!room) return false;
    if (!room->m_Layers.first) {
        for (CInstance* i = room->m_ActiveLast; i;) {
            CInstance* const previous = i->i_roomprev;
            walk.Visit(i);
            i = previous;
        }
        return walk.cleared;
    }
    if (singleInstance && WalkSingleInstance(*room, walk)) return walk.cleared;
    for (CLayer* layer = room->m_Layers.last; layer; layer = layer->m_prev) {
        if (!layer->m_visible) continue;
        VisitLayer(*layer, walk, [&] { WalkLayer(*layer, walk); });
    }
    return walk.cleared;
}

}  // namespace

void Room_PerformDrawEvent(const RoomDrawRect& rect, int32_t type, int32_t subtype) {
    EventWalk walk{type, subtype, false};
    Walk(rect, walk, true);
}

bool Room_PerformPreDrawEvent(const RoomDrawRect& rect, int32_t type, int32_t subtype,
                              bool clearFirst) {
    EventWalk walk{type, subtype, clearFirst};
    return Walk(rect, walk, false);
}

void Room_PerformPostDrawEvent(const RoomDrawRect& rect, int32_t type, int32_t subtype,
                               bool clearBeforeCode) {
    EventWalk walk{type, subtype, false, clearBeforeCode};
    Walk(rect, walk, true);
}

void Layer_RunScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype) {
    if (script == -1) return;
    // With the script object runtime on, layer scripts run on the global
    // object; otherwise on the shared layer script instance, when one exists.
    CInstance* self = ScriptObjects.on && g_pGlobal ? reinterpret_cast<CInstance*>(g_pGlobal)
                                                    : Layer_ScriptInstance();
    if (!self) return;
    const CurrentEventInfo saved = EventState.current;
    EventState.current = {layerId, type, subtype};
    RValue result;
    Script_Perform(script, self, self, 0, &result, nullptr);
    result.Free();
    EventState.current = saved;
}
