// The asset look-ups by name of asset_get_index and asset_get_type, through
// one name index over every asset table, so a look-up costs the same
// however many assets the game has.
//
// The index answers exactly what asking each table's own look-up in turn
// answers: each table's rule for a name held by several of its slots is kept
// (the lowest index for most tables, the highest for scripts and sounds of
// the sound engine, registry order for objects, list order for shaders), and
// an earlier kind of the precedence wins over a later one. Sprites keep a
// name map of their own and are asked directly.
//
// The index is made again on the first look-up after it went stale: when any
// table's slot count differs from when it was made, after a built-in of the
// family deleted, replaced or assigned an asset, and after each registration
// (every data load registers the family).
#include <array>
#include <string>
#include <unordered_map>

#include "engine/audio/audio_assets.h"
#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/data/background.h"
#include "engine/data/font.h"
#include "engine/data/path.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/graphics/shader_assets.h"
#include "engine/room/room_table.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"

namespace {

// Asset type numbers of asset_get_type.
enum : int32_t {
    ASSET_UNKNOWN = -1,
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_BACKGROUND = 4,
    ASSET_PATH = 5,
    ASSET_SCRIPT = 6,
    ASSET_FONT = 7,
    ASSET_TIMELINE = 8,
    ASSET_SHADER = 10,
};

using Counts = std::array<int64_t, 11>;

Counts TableCounts() {
    return {Sprite_Count(),
            SoundAssets_Count(),
            Object_Count(),
            static_cast<int64_t>(AudioAssets.sounds.size()),
            Background_Count(),
            Path_Count(),
            Font_Count(),
            TimeLine_Count(),
            Script_Count(),
            Room_Count(),
            static_cast<int64_t>(ShaderAssets.assets.size())};
}

struct AssetNameIndex {
    bool valid = false;
    Counts counts{};
    // Name -> the index asset_get_index finds among every kind but sprites.
    std::unordered_map<std::string, int32_t> index;
    // Name -> the type asset_get_type answers.
    std::unordered_map<std::string, int32_t> type;
};
AssetNameIndex g_names;

// What a kind's names map to: its own index for the index look-up, or the
// kind's type number for the type look-up.
constexpr int32_t kOwnIndex = -2;

// One kind's names as its own look-up finds them: every slot in the order
// whose last write is the slot the look-up answers.
template <typename Exists, typename Name>
void AddLowestFirst(std::unordered_map<std::string, int32_t>& map, int32_t count, Exists exists,
                    Name name, int32_t value) {
    for (int32_t i = count - 1; i >= 0; --i)
        if (exists(i)) map[name(i)] = value == kOwnIndex ? i : value;
}
template <typename Exists, typename Name>
void AddHighestFirst(std::unordered_map<std::string, int32_t>& map, int32_t count, Exists exists,
                     Name name, int32_t value) {
    for (int32_t i = 0; i < count; ++i)
        if (exists(i)) map[name(i)] = value == kOwnIndex ? i : value;
}

// The kinds, each adding its names with value (or its own index when value
// is kOwnIndex). Called from the last kind of a precedence to the first, so
// the earlier kinds overwrite.

void AddSounds(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    AddLowestFirst(
        m, SoundAssets_Count(), [](int32_t i) { return SoundAssets_Data(i) != nullptr; },
        SoundAssets_GetName, v);
}
void AddAudio(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    const int32_t n = static_cast<int32_t>(AudioAssets.sounds.size());
    AddHighestFirst(
        m, n,
        [](int32_t i) {
            return AudioAssets.sounds[static_cast<size_t>(i)] != nullptr &&
                   static_cast<size_t>(i) < AudioAssets.names.size();
        },
        [](int32_t i) { return AudioAssets.names[static_cast<size_t>(i)]; }, v);
}
// Registry order, the first definition of a name winning: collected in
// that order, then written last to first.
void AddObjects(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    std::vector<int32_t> order;
    Object_ForEach(
        [](CObject* o, void* context) {
            if (o->m_pName)
                static_cast<std::vector<int32_t>*>(context)->push_back(o->m_ObjectIndex);
        },
        &order);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        m[Object_GetName(*it)] = v == kOwnIndex ? *it : v;
}
void AddSprites(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    AddLowestFirst(m, Sprite_Count(), Sprite_Exists, Sprite_GetName, v);
}
void AddBackgrounds(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    AddLowestFirst(m, Background_Count(), Background_Exists, Background_GetName, v);
}
void AddPaths(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    AddLowestFirst(m, Path_Count(), Path_Exists, Path_GetName, v);
}
void AddFonts(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    AddLowestFirst(m, Font_Count(), Font_Exists, Font_GetName, v);
}
void AddTimelines(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    AddLowestFirst(m, TimeLine_Count(), TimeLine_Exists, TimeLine_GetName, v);
}
void AddScripts(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    AddHighestFirst(m, Script_Count(), Script_Exists, Script_GetName, v);
}
void AddRooms(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    AddLowestFirst(m, Room_Count(), Room_Exists, Room_GetName, v);
}
void AddShaders(std::unordered_map<std::string, int32_t>& m, int32_t v) {
    const auto& assets = ShaderAssets.assets;
    for (auto it = assets.rbegin(); it != assets.rend(); ++it)
        m[it->name] = v == kOwnIndex ? it->id : v;
}

void Rebuild() {
    g_names.index.clear();
    g_names.type.clear();
    // asset_get_index: sprite (asked directly), sound, object, audio,
    // background, path, font, timeline, script, room, shader.
    auto& index = g_names.index;
    AddShaders(index, kOwnIndex);
    AddRooms(index, kOwnIndex);
    AddScripts(index, kOwnIndex);
    AddTimelines(index, kOwnIndex);
    AddFonts(index, kOwnIndex);
    AddPaths(index, kOwnIndex);
    AddBackgrounds(index, kOwnIndex);
    AddAudio(index, kOwnIndex);
    AddObjects(index, kOwnIndex);
    AddSounds(index, kOwnIndex);
    // asset_get_type: object, sprite, sound (either system), background,
    // path, font, timeline, script, room, shader.
    auto& type = g_names.type;
    AddShaders(type, ASSET_SHADER);
    AddRooms(type, ASSET_ROOM);
    AddScripts(type, ASSET_SCRIPT);
    AddTimelines(type, ASSET_TIMELINE);
    AddFonts(type, ASSET_FONT);
    AddPaths(type, ASSET_PATH);
    AddBackgrounds(type, ASSET_BACKGROUND);
    AddAudio(type, ASSET_SOUND);
    AddSounds(type, ASSET_SOUND);
    AddSprites(type, ASSET_SPRITE);
    AddObjects(type, ASSET_OBJECT);
    g_names.counts = TableCounts();
    g_names.valid = true;
}

const AssetNameIndex& Names() {
    if (!g_names.valid || g_names.counts != TableCounts()) Rebuild();
    return g_names;
}

}  // namespace

void ResourceNames_Changed() {
    g_names.valid = false;
}

int32_t ResourceAsset_Index(const char* name) {
    if (!name) return -1;
    const int32_t sprite = Sprite_Find(name);
    if (sprite >= 0) return sprite;
    const auto& map = Names().index;
    const auto found = map.find(name);
    return found == map.end() ? -1 : found->second;
}

int32_t ResourceAsset_Type(const char* name) {
    if (!name) return ASSET_UNKNOWN;
    const auto& map = Names().type;
    const auto found = map.find(name);
    return found == map.end() ? ASSET_UNKNOWN : found->second;
}
