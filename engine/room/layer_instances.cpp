// Instances on layers: elements built while their room runs, room start and
// end, instances placed on, moved between and taken off layers, the template
// copy, and the per-frame layer animation.
#include <cmath>

#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/runtime/chash.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/console.h"

namespace {

// A negative id gives null without a lookup.
CInstance* FindInstance(int32_t id) {
    return id < 0 ? nullptr : InstanceIdMap().Find(id);
}

// The map hands back a pointer to its stored entry, which is null when the id is absent, so it is
// tested before it is followed.
CLayerInstanceElement* ElementOf(CRoom* room, int32_t instanceId) {
    CLayerInstanceElement* const* found = room->m_Layers.instanceElements->Find(instanceId);
    return found ? *found : nullptr;
}

// The instance is on a layer: its element points to it and is built.
void Attach(CLayer* layer, CLayerInstanceElement* e, CInstance* instance) {
    e->m_instance = instance;
    e->m_built = true;
    instance->i_layer = layer->m_id;
    instance->i_onlayer = true;
}

// Binds an element to the live instance whose id it carries. When no such instance exists the
// element stays unbuilt, so a later Layer_BuildElement can try again.
void BuildInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* e) {
    CInstance* instance = FindInstance(e->m_instanceId);
    if (!instance) return;
    if (instance->i_onlayer && instance->i_layer != -1) {
        // The instance's element on another layer goes; the maps must then
        // name this element, the one being built.
        CLayer* other = nullptr;
        for (CLayer* l = room->m_Layers.first; l && !other; l = l->m_next) {
            if (l->m_id == instance->i_layer) other = l;
        }
        // The search compares instance pointers and skips the element being built, so only an
        // element already bound to this instance is taken. When the layer was not found, the loop
        // does not run.
        for (CLayerElementBase* o = other ? other->m_last : nullptr; o; o = o->m_prev) {
            if (o == e || o->m_type != LAYER_ELEMENT_INSTANCE ||
                static_cast<CLayerInstanceElement*>(o)->m_instance != instance)
                continue;
            RoomLayerState& s = room->m_Layers;
            // The id map, the cache and the list all hold pointers to the element, so each lets go
            // of it before it is released.
            s.elementIds->Delete(o->m_id);
            if (s.cache == o) s.cache = nullptr;
            Layer_UnlinkElement(other, o);
            --other->m_count;
            Layer_ReleaseElement(o);
            break;
        }
        room->m_Layers.instanceElements->Insert(e->m_instanceId, e);
    }
    Attach(layer, e, instance);
}

// Moves every element of a deactivated instance to the front, keeping order.
void DeactivatedFirst(CLayer* layer) {
    CLayerElementBase* e = layer->m_first;
    while (e) {
        // The successor is read first because relinking changes the element's own links. Each
        // moved element goes ahead of those moved before it: with A and C deactivated, A B C
        // becomes C A B, and active elements keep their order among themselves.
        CLayerElementBase* next = e->m_next;
        if (e->m_type == LAYER_ELEMENT_INSTANCE) {
            CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
            if (i && i->i_deactivated) {
                Layer_UnlinkElement(layer, e);
                Layer_LinkElementAtFront(layer, e);
            }
        }
        e = next;
    }
}

// Makes an unbuilt, unlinked copy with the same id and name. The caller links it, sets its layer
// and registers it; the result is null when no element of that type can be made.
CLayerElementBase* CopyElement(const CLayerElementBase* from) {
    CLayerElementBase* to = Layer_NewElement(from->m_type);
    if (!to) return nullptr;
    switch (from->m_type) {
        case LAYER_ELEMENT_BACKGROUND: {
            const auto* f = static_cast<const CLayerBackgroundElement*>(from);
            // The data block is duplicated, so scrolling through images or changing the copy in a
            // running room leaves the template's background as it was.
            if (f->m_data)
                static_cast<CLayerBackgroundElement*>(to)->m_data =
                    std::make_unique<CLayerBackgroundData>(*f->m_data);
            break;
        }
        // Only the id is carried over; the instance pointer is filled in when the element is
        // built.
        case LAYER_ELEMENT_INSTANCE:
            static_cast<CLayerInstanceElement*>(to)->m_instanceId =
                static_cast<const CLayerInstanceElement*>(from)->m_instanceId;
            break;
        case LAYER_ELEMENT_SPRITE:
            *static_cast<CLayerSpriteElement*>(to) = *static_cast<const CLayerSpriteElement*>(from);
            break;
        case LAYER_ELEMENT_TILEMAP: {
            const auto* f = static_cast<const CLayerTilemapElement*>(from);
            auto* t = static_cast<CLayerTilemapElement*>(to);
            t->m_tileset = f->m_tileset;
            t->m_x = f->m_x;
            t->m_y = f->m_y;
            t->m_width = f->m_width;
            t->m_height = f->m_height;
            t->m_frame = f->m_frame;
            t->m_cells = f->m_cells;
            break;
        }
        // Both elements name the same particle system afterwards; the system itself is not
        // duplicated.
        case LAYER_ELEMENT_PARTICLES:
            static_cast<CLayerParticleElement*>(to)->m_system =
                static_cast<const CLayerParticleElement*>(from)->m_system;
            break;
        case LAYER_ELEMENT_TILE:
            *static_cast<CLayerTileElement*>(to) = *static_cast<const CLayerTileElement*>(from);
            break;
        default: break;
    }
    to->m_id = from->m_id;
    to->m_name = from->m_name;
    // The whole-struct assignments for sprites and tiles also copied the source's built flag and
    // neighbours, so these are reset for every type. Otherwise the copy would point into the
    // template's list.
    to->m_built = false;
    to->m_prev = to->m_next = nullptr;
    return to;
}

// Advances an image index by its speed and wraps it once into [0, frames).
float Advance(float index, float speed, int32_t speedType, double fps, int32_t sprite) {
    // Type 1 adds the speed on each call; other types treat it as images per second, so 15 at 60
    // fps adds 0.25. With an fps of 0 the latter stand still.
    if (speedType == 1) {
        index += speed;
    } else if (fps != 0.0) {
        index += static_cast<float>(speed / fps);
    }
    // The count stays 0 for a sprite that does not exist, and the wrap below then adds or
    // subtracts nothing.
    int32_t frames = 0;
    if (CSprite* s = Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr)
        frames = s->m_kind == SPRITE_KIND_SKELETON ? 1 : s->GetCount();
    const auto n = static_cast<float>(frames);
    // With 4 images, 4.25 becomes 0.25 and -0.5 becomes 3.5. Only one length is taken off per
    // call, so 9 becomes 5 and is still outside the range.
    if (index >= n) {
        index -= n;
    } else if (index < 0.0f) {
        index += n;
    }
    return index;
}

}  // namespace

// [elements] ----------------------------------------------------------------------------

void Layer_BuildElement(CRoom* room, CLayer* layer, CLayerElementBase* e) {
    // The built flag makes repeated calls do nothing, so an element already bound is not bound
    // again.
    if (!room || !layer || !e || e->m_built) return;
    if (e->m_type == LAYER_ELEMENT_INSTANCE) {
        BuildInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(e));
    } else {
        e->m_built = true;
    }
}

void Layer_CleanElement(CLayerElementBase* e) {
    if (e->m_type == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        // Only a built element holds its instance: an unbuilt one (a template's)
        // leaves the instance of that id, which lives in another room, alone.
        CInstance* instance = ie->m_built ? FindInstance(ie->m_instanceId) : nullptr;
        // An instance that outlives the room carries no layer id onward, so the next
        // Layer_AddInstance chooses its layer by depth.
        if (instance) {
            instance->i_onlayer = false;
            instance->i_layer = -1;
        }
        ie->m_instance = nullptr;
    }
    // The element stays linked and registered; clearing the flag lets Layer_BuildElement bind it
    // again.
    e->m_built = false;
}

// [room start and end] ------------------------------------------------------------------

void Layer_RoomStart(CRoom* room) {
    if (!room || !Layer_RuntimeOn()) return;
    for (CLayer* l = room->m_Layers.first; l; l = l->m_next) {
        // Layer_CopyFromTemplate lists the elements in reverse, so walking from the last one back
        // builds them in the template's order.
        for (CLayerElementBase* e = l->m_last; e;) {
            CLayerElementBase* prev = e->m_prev;
            Layer_BuildElement(room, l, e);
            e = prev;
        }
    }
    // Runs after the elements are built, so instances they placed are already marked as on a layer
    // and are skipped. The rest get a layer from their layer id or their depth.
    InstanceIdMap().ForEach([room](int32_t, CInstance* i) { Layer_AddInstance(room, i); });
    // This comes last because building leaves an element at its place in the list, even when its
    // instance is deactivated. DrawElements and the animation walk both stop at the first
    // deactivated instance they meet, so any active element in front of it would be missed.
    for (CLayer* l = room->m_Layers.first; l; l = l->m_next) DeactivatedFirst(l);
}

void Layer_RoomEnd(CRoom* room) {
    if (!room || !Layer_RuntimeOn()) return;
    for (CLayer* l = room->m_Layers.first; l; l = l->m_next) {
        for (CLayerElementBase* e = l->m_first; e; e = e->m_next) Layer_CleanElement(e);
    }
    Layer_FreeScriptInstance();
}

// [instances on layers] ------------------------------------------------------------------

void Layer_AddInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || instance->i_onlayer || !Layer_RuntimeOn()) return;
    // A layer id set beforehand wins over the depth, provided that layer exists in this room.
    CLayer* layer = instance->i_layer != -1 ? Layer_FindById(room, instance->i_layer) : nullptr;
    if (!layer) {
        // Truncation goes toward zero: 100.7 gives 100 and -0.5 gives 0.
        const auto depth = static_cast<int32_t>(std::trunc(instance->i_depth));
        // The loop stops at the first layer deeper than wanted, which is correct only while the
        // list is in ascending depth. Just dynamic layers qualify; an ordinary layer of the same
        // depth is passed over, and a dynamic one is created if none is found.
        for (CLayer* l = room->m_Layers.first; l && l->m_depth <= depth; l = l->m_next) {
            if (l->m_depth == depth && l->m_dynamic) {
                layer = l;
                break;
            }
        }
        if (!layer) layer = Layer_CreateDynamic(room, depth);
    }
    Layer_AddInstanceToLayer(room, layer, instance);
}

// Places an instance that is on no layer yet. It either binds the element already registered for
// the id, such as one copied from a template and not yet built, or makes and registers a new one.
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || instance->i_onlayer) return;
    CLayerInstanceElement* e = ElementOf(room, instance->i_id);
    if (e && e->m_instance) {
        DebugConsole.Output("Attempting to add instance %d multiple times to a layer\n",
                            instance->i_id);
        return;
    }
    const bool reused = e != nullptr;
    if (!e) {
        e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        e->m_id = Layer_NextElementId();
        e->m_instanceId = instance->i_id;
    }
    Attach(layer, e, instance);
    // The instance takes the layer's depth, so a depth of 100.7 placed on layer 100 becomes 100.
    instance->i_depth = static_cast<float>(layer->m_depth);
    // A reused element is already linked, counted and registered. Doing so again would corrupt the
    // list and the count, so only its place is adjusted for a deactivated instance.
    if (reused) {
        if (instance->i_deactivated) Layer_UpdateInstanceOrder(room, instance);
        return;
    }
    // Deactivated instances go to the front, which keeps them behind the active elements for walks
    // that start at the end.
    if (instance->i_deactivated) {
        Layer_LinkElementAtFront(layer, e);
    } else {
        Layer_LinkElementAtEnd(layer, e);
    }
    ++layer->m_count;
    e->m_layer = layer;
    Layer_RegisterElement(room, e);
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || !instance->i_onlayer) return;
    if (CLayer* layer = Layer_FindById(room, instance->i_layer)) {
        Layer_RemoveInstanceFromLayer(room, layer, instance);
    } else {
        // The layer is gone, so there is no element to take off; only the instance's own record is
        // cleared.
        instance->i_onlayer = false;
        instance->i_layer = -1;
    }
}

namespace {

// Takes the element of an instance id off the layer; false when nothing was
// registered there.
bool RemoveElementOf(CRoom* room, CLayer* layer, int32_t instanceId) {
    CLayerInstanceElement* e = ElementOf(room, instanceId);
    if (!e || !e->m_layer) return false;
    // On a mismatch nothing is changed: unlinking from the wrong layer would damage both the list
    // and the count.
    if (e->m_layer != layer) {
        DebugConsole.Output("Layer system integrity compromised, instance %d not on layer %d\n",
                            instanceId, layer->m_id);
        return false;
    }
    // Maps and cache drop the element before it is unlinked and released, so no lookup can return
    // a freed pointer.
    RoomLayerState& s = room->m_Layers;
    s.elementIds->Delete(e->m_id);
    s.instanceElements->Delete(instanceId);
    if (s.cache == e) s.cache = nullptr;
    Layer_UnlinkElement(layer, e);
    --layer->m_count;
    Layer_ReleaseElement(e);
    return true;
}

// Layers not marked dynamic stay even when empty. After this call the layer may no longer exist,
// so callers must not use the pointer again.
void DestroyIfEmptyDynamic(CRoom* room, CLayer* layer) {
    if (layer->m_dynamic && layer->m_count == 0) Layer_Destroy(room, layer->m_id);
}

}  // namespace

void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance,
                                   bool destroyEmptyDynamic) {
    if (!room || !layer || !instance || !instance->i_onlayer) return;
    // If the element could not be removed, the instance keeps its layer fields.
    if (!RemoveElementOf(room, layer, instance->i_id)) return;
    instance->i_onlayer = false;
    instance->i_layer = -1;
    if (destroyEmptyDynamic) DestroyIfEmptyDynamic(room, layer);
}

// Works from the id alone and leaves the instance's fields untouched, so it can also be used when
// there is no instance object at hand.
void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, int32_t instanceId) {
    if (!room || !layer || instanceId == -1) return;
    if (RemoveElementOf(room, layer, instanceId)) DestroyIfEmptyDynamic(room, layer);
}

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance) {
    if (!room || !instance || !instance->i_onlayer) return;
    CLayer* layer = Layer_FindById(room, instance->i_layer);
    const auto depth = static_cast<int32_t>(std::trunc(instance->i_depth));
    // Depths are compared after truncation: on layer 100, a change from 100.2 to 100.9 moves
    // nothing and the instance keeps its fraction.
    if (!layer || layer->m_depth == depth) return;
    // Placed on the layer of the new depth, the instance takes that layer's
    // whole depth.
    Layer_RemoveInstanceFromLayer(room, layer, instance);
    instance->i_layer = -1;
    // With the layer id at -1 the choice falls to the depth, which finds a dynamic layer or
    // creates one.
    Layer_AddInstance(room, instance);
}

void Layer_UpdateInstanceOrder(CRoom* room, CInstance* instance) {
    if (!room || !instance || !Layer_RuntimeOn() || !instance->i_onlayer) return;
    CLayer* layer = Layer_FindById(room, instance->i_layer);
    CLayerInstanceElement* e = ElementOf(room, instance->i_id);
    if (!layer || !e || !e->m_layer) return;
    // The element is relinked on the same layer, so count and maps stay as they are. A reactivated
    // instance goes to the end of the list, where DrawElements starts, and so is drawn before the
    // layer's other elements.
    Layer_UnlinkElement(layer, e);
    if (instance->i_deactivated) {
        Layer_LinkElementAtFront(layer, e);
    } else {
        Layer_LinkElementAtEnd(layer, e);
    }
}

// Returns -1 when there is no room, no element for the id, or an element that belongs to no layer.
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
    if (!room) return -1;
    const CLayerInstanceElement* e = ElementOf(room, instanceId);
    return e && e->m_layer ? e->m_layer->m_id : -1;
}

// [template copy] ------------------------------------------------------------------------

void Layer_CopyFromTemplate(CRoom* room, const CRoom* source) {
    if (!room || !source) return;
    Layer_DestroyAll(room);
    RoomLayerState& s = room->m_Layers;
    // The old maps are replaced by empty ones of the same capacity, and the cache is cleared
    // because it may point to an element that was just destroyed.
    s.elementIds = std::make_unique<ElementIdMap>(s.elementIds->Capacity());
    s.instanceElements = std::make_unique<InstanceElementMap>(s.instanceElements->Capacity());
    s.cache = nullptr;
    for (const CLayer* from = source->m_Layers.first; from; from = from->m_next) {
        CLayer* layer = Layer_TakeLayer();
        layer->m_id = from->m_id;
        layer->m_depth = from->m_depth;
        layer->m_x = from->m_x;
        layer->m_y = from->m_y;
        layer->m_hspeed = from->m_hspeed;
        layer->m_vspeed = from->m_vspeed;
        layer->m_visible = from->m_visible;
        layer->m_beginScript = from->m_beginScript;
        layer->m_endScript = from->m_endScript;
        layer->m_shader = from->m_shader;
        Layer_NoteScripts(layer);
        // A name held in the source layer's own string must be copied, or the new layer would
        // point into memory the source owns. Any other name pointer is shared.
        if (from->m_name && from->m_name == from->m_ownedName.c_str()) {
            layer->SetOwnedName(from->m_name);
        } else {
            layer->m_name = from->m_name;
        }
        // Appending while walking back lists the copy's elements in reverse.
        for (const CLayerElementBase* e = from->m_last; e; e = e->m_prev) {
            CLayerElementBase* copy = CopyElement(e);
            if (!copy) continue;
            Layer_LinkElementAtEnd(layer, copy);
            ++layer->m_count;
            copy->m_layer = layer;
            Layer_RegisterElement(room, copy);
        }
        // Layers are appended in the source's order, which preserves the ascending depth order.
        // For the first layer there is no last one yet, so the list head is set instead.
        layer->m_prev = s.last;
        (s.last ? s.last->m_next : s.first) = layer;
        s.last = layer;
        ++s.count;
        s.layerIds->Insert(layer->m_id, layer);
    }
}

// [animation] ---------------------------------------------------------------------------

void Room_UpdateLayerAnimation(CRoom* room) {
    if (!room || !Layer_RuntimeOn()) return;
    for (CLayer* l = room->m_Layers.first; l; l = l->m_next) {
        // Without an fps hook the rate is 0, which stops time-based images and tile sets, while
        // layer scrolling and per-call speeds carry on.
        const double fps = LayerHooks.fps ? LayerHooks.fps() : 0.0;
        l->m_x += l->m_hspeed;
        l->m_y += l->m_vspeed;
        for (CLayerElementBase* e = l->m_last; e; e = e->m_prev) {
            if (e->m_type == LAYER_ELEMENT_BACKGROUND) {
                CLayerBackgroundData* d = static_cast<CLayerBackgroundElement*>(e)->m_data.get();
                if (d)
                    d->imageIndex =
                        Advance(d->imageIndex, d->imageSpeed, d->speedType, fps, d->sprite);
            } else if (e->m_type == LAYER_ELEMENT_SPRITE) {
                auto* sp = static_cast<CLayerSpriteElement*>(e);
                sp->m_imageIndex =
                    Advance(sp->m_imageIndex, sp->m_imageSpeed, sp->m_speedType, fps, sp->m_sprite);
            } else if (e->m_type == LAYER_ELEMENT_INSTANCE) {
                const CInstance* i = FindInstance(static_cast<CLayerInstanceElement*>(e)->m_instanceId);
                // This ends the walk for the layer, so elements nearer the front are not advanced,
                // just as DrawElements does not draw them.
                if (i && i->i_deactivated) break;
            } else if (e->m_type == LAYER_ELEMENT_TILEMAP) {
                auto* tm = static_cast<CLayerTilemapElement*>(e);
                const CBackground* set =
                    Background_Exists(tm->m_tileset) ? Background_Data(tm->m_tileset) : nullptr;
                // No step for a tile set without frames, frame time or clock.
                if (!set || set->m_framesPerTile <= 0 || set->m_frameTime <= 0 || fps <= 0.0)
                    continue;
                // A frame time of 100000 at 50 fps gives a step of 0.2, so a tile frame lasts five
                // calls.
                const double step = 1000000.0 / (static_cast<double>(set->m_frameTime) * fps);
                // Unlike Advance, the remainder removes any number of full rounds at once: 9.5
                // with 4 frames becomes 1.5. It keeps the sign, so a negative frame is set to 0
                // below.
                tm->m_frame = static_cast<float>(
                    std::fmod(static_cast<double>(tm->m_frame) + step, set->m_framesPerTile));
                if (tm->m_frame < 0.0f) tm->m_frame = 0.0f;
            }
        }
    }
}
