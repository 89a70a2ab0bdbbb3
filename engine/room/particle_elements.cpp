// A particle system is drawn in a room built from layers through an element
// of type 6 on one of the current room's layers. Elements are taken from the
// layer pools and given back when deleted; a dynamic layer made for one goes
// when its last element does.
#include "engine/room/particle_elements.h"

#include "engine/effects/particles.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"

namespace {

CLayerParticleElement* NewElement(int32_t system) {
    CLayerParticleElement* e = Layer_NewParticleElement();
    if (e) e->m_system = system;
    return e;
}

int32_t AddAtDepth(int32_t system, int32_t depth) {
    CRoom* room = RunRooms.current;
    CLayerParticleElement* e = room ? NewElement(system) : nullptr;
    if (!e) return -1;
    const int32_t id = Layer_AddElementAtDepth(room, depth, e, true, true);
    if (id == -1) Layer_ReleaseElement(e);
    return id;
}

int32_t FindLayer(int32_t layer) {
    CRoom* target = Layer_GetTargetRoom();
    if (!target || !Layer_FindById(target, layer)) return 0;
    return target == RunRooms.current ? 1 : 2;
}

int32_t AddToLayer(int32_t system, int32_t layerId, int32_t* depth) {
    CRoom* room = RunRooms.current;
    CLayer* layer = room ? Layer_FindById(room, layerId) : nullptr;
    CLayerParticleElement* e = layer ? NewElement(system) : nullptr;
    if (!e) return -1;
    const int32_t id = Layer_AddElement(room, layer, e, true);
    if (id == -1) {
        Layer_ReleaseElement(e);
        return -1;
    }
    *depth = layer->m_depth;
    return id;
}

void DeleteElement(int32_t element) {
    if (RunRooms.current) Layer_DeleteElement(RunRooms.current, element, true, false);
}

void RoomSize(int32_t* width, int32_t* height) {
    const CRoom* room = RunRooms.current;
    *width = room ? room->m_width : 0;
    *height = room ? room->m_height : 0;
}

}  // namespace

void ParticleElements_Install() {
    CParticleHooks& h = Particles.hooks;
    h.addAtDepth = AddAtDepth;
    h.findLayer = FindLayer;
    h.addToLayer = AddToLayer;
    h.deleteElement = DeleteElement;
    h.roomSize = RoomSize;
}
