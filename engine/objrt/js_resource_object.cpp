// The resource object.
#include "engine/objrt/js_resource_object.h"

#include "engine/audio/audio_assets.h"
#include "engine/data/background.h"
#include "engine/data/font.h"
#include "engine/data/path.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/graphics/shader_assets.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/room/room_table.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"

namespace {

// Written straight into the object's storage: a name seen again takes the
// later index.
void Put(ZKObjectBase* o, const char* name, int32_t index) {
    // An asset without a name cannot be a property and is left out.
    if (!name) return;
    const int32_t slot = Object_FindOrAddSlot(o, name);
    RValue* cell = slot >= 0 ? o->LocateSlot(slot) : nullptr;
    if (!cell) return;
    // The cell may already hold the index of an earlier asset with the same name.
    cell->ReleaseAndClear();
    *cell = RValue::Real(index);
    // The assignment above replaces the whole value, so the flags come after it. Without the
    // writable attribute, JS_CanPut refuses script writes to the name.
    cell->flags = JS_ATTR_ENUMERABLE;
}

// Adds the existing entries of one asset table under their table indices. Gaps are skipped without
// renumbering: with count 3 and entry 1 missing, 0 and 2 are written. The name is asked for only
// after exists has accepted the index.
template <typename Exists, typename Name>
void PutFamily(ZKObjectBase* o, int32_t count, Exists exists, Name name) {
    for (int32_t i = 0; i < count; ++i)
        if (exists(i)) Put(o, name(i), i);
}

}  // namespace

void JS_CreateResourceObject() {
    ZKObjectBase* g = JSRuntime.global;
    if (!g) return;
    ZKObjectBase* o = JS_NewObject();
    GCContext_Push(g);
    // The global object is the GC context here because it is the one that receives the reference.
    // The later writes store only numbers, so they need no context of their own.
    g->AddObject("resource", o, JS_ATTR_ENUMERABLE);
    GCContext_Pop();
    // The order of the families matters: a room that shares its name with a sprite replaces the
    // sprite's index.
    PutFamily(o, Object_Count(), Object_Exists, Object_GetName);
    PutFamily(o, Sprite_Count(), Sprite_Exists, Sprite_GetName);
    PutFamily(
        o, SoundAssets_Count(), [](int32_t i) { return SoundAssets_Data(i) != nullptr; }, SoundAssets_GetName);
    const auto& audio = AudioAssets;
    PutFamily(
        o, static_cast<int32_t>(audio.sounds.size()),
        [&](int32_t i) {
            // Sounds and names are separate lists, so the bound on names is what lets the next
            // lambda index them.
            return audio.sounds[static_cast<size_t>(i)] != nullptr && static_cast<size_t>(i) < audio.names.size();
        },
        [&](int32_t i) { return audio.names[static_cast<size_t>(i)].c_str(); });
    PutFamily(o, Background_Count(), Background_Exists, Background_GetName);
    PutFamily(o, Path_Count(), Path_Exists, Path_GetName);
    PutFamily(o, Font_Count(), Font_Exists, Font_GetName);
    PutFamily(o, TimeLine_Count(), TimeLine_Exists, TimeLine_GetName);
    PutFamily(o, Script_Count(), Script_Exists, Script_GetName);
    PutFamily(o, Room_Count(), Room_Exists, Room_GetName);
    // Shaders are stored under their own id, not their position in the list, and being last they
    // win over equal names.
    for (const ShaderAsset& s : ShaderAssets.assets) Put(o, s.name.c_str(), s.id);
}
