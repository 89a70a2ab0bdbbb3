// A whole data file described in one place, with short helpers for the common
// fixture shapes ("these objects, scripts and rooms"), built into bytes in
// memory or written to a path.
//
//   vtwriter::DataFile f;
//   int player = f.AddObject("obj_player");
//   f.AddEvent(player, 3, 0);               // step event, code entry made
//   f.AddScript("scr_move");
//   int room = f.AddRoom("rm_test");
//   f.Place(room, player, 32, 48);          // instance id 100001
//   std::vector<uint8_t> bytes = f.Build();
//
// Chunk order: "GEN8", "OPTN", the extra chunks, "SOND", "AGRP", "SPRT",
// "BGND", "PATH", "SCPT", "GLOB", "SHDR" (only with shaders), "FONT", "TMLN",
// "OBJT", "ROOM", "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR", "AUDO",
// "EMBI" ("OPTN" before the sound chunks and "TPAG" before "TXTR", as the
// reader needs). Every chunk is written, empty lists included, unless its
// tag is in `omit`.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/writer/asset_chunks.h"
#include "tools/writer/chunk_list.h"
#include "tools/writer/code_chunks.h"
#include "tools/writer/header_chunk.h"
#include "tools/writer/object_chunk.h"
#include "tools/writer/room_chunk.h"
#include "tools/writer/shader_chunk.h"
#include "tools/writer/sound_chunks.h"
#include "tools/writer/sprite_chunk.h"
#include "tools/writer/sprite_masks.h"
#include "tools/writer/texture_chunks.h"

namespace vtwriter {

// Event type names used in compiled function names ("vtl_Object_obj_player_Create_0").
const char* EventTypeName(int type);

class DataFile {
public:
    HeaderDesc header;
    // Build() fills the room order with every room in index order, and raises
    // the last instance and tile ids to the highest placed ones.
    bool autoRoomOrder = true;
    OptionsDesc options;
    std::vector<Chunk> extraChunks;  // chunks other subsystems own, after "OPTN"
    std::vector<std::optional<SoundDesc>> sounds;
    std::vector<std::string> audioGroups;
    std::vector<std::optional<SpriteDesc>> sprites;
    std::vector<std::optional<BackgroundDesc>> backgrounds;
    std::vector<std::optional<PathDesc>> paths;
    std::vector<std::optional<ScriptDesc>> scripts;
    std::vector<int32_t> globalInitialisers;
    std::vector<std::optional<ShaderDesc>> shaders;
    FontsDesc fonts;
    std::vector<std::optional<TimelineDesc>> timelines;
    std::vector<std::optional<ObjectDesc>> objects;
    std::vector<std::optional<RoomDesc>> rooms;
    std::vector<PageEntryDesc> pageEntries;
    std::vector<CodeDesc> codes;
    VariablesDesc variables;
    FunctionsDesc functions;
    std::vector<std::string> stringConstants;  // first in "STRG", in this order
    std::vector<TextureDesc> textures;
    std::vector<std::vector<uint8_t>> audio;
    std::vector<EmbeddedImageDesc> embeddedImages;
    std::set<std::string> omit;

    // Each returns the index of what it added.
    int AddCode(std::string name);
    int AddScript(const std::string& name);  // code "vtl_Script_<name>"
    int AddObject(const std::string& name, int parent = -1, int sprite = -1);
    // Code "vtl_Object_<object>_<Event>_<subType>" attached to the object.
    int AddEvent(int object, int type, int subType);
    int AddRoom(const std::string& name, int width = 640, int height = 480);
    int AddRoomCreationCode(int room);  // code "vtl_Room_<room>_Create"
    // Places an instance with the next id 100000 + N; with creation code, the
    // code "vtl_RoomCC_<room>_<N>_Create" is made for it. Returns the id.
    int32_t Place(int room, int object, int32_t x, int32_t y, bool withCreationCode = false);
    // A timeline whose moments get codes "Timeline_<name>_<k>".
    int AddTimeline(const std::string& name, const std::vector<int32_t>& steps);
    int AddTexture(std::vector<uint8_t> image, uint32_t flags = 0);
    int AddPageEntry(const PageEntryDesc& entry);
    // A one-frame sprite of one colour on a texture page of its own.
    int AddSolidSprite(const std::string& name, int width, int height, uint8_t r, uint8_t g,
                       uint8_t b, uint8_t a = 255);
    // A sprite of the frames (one size), its box and masks computed from them
    // (sprite_masks.h), collision kind 1 (precise) or 0; its frames are
    // trimmed onto texture pages of their own.
    int AddImageSprite(const std::string& name, const std::vector<RgbaImage>& frames,
                       int32_t xOrigin = 0, int32_t yOrigin = 0,
                       const SpriteMaskOptions& masks = {}, bool precise = false);
    // A skeleton sprite of the JSON and atlas texts and the atlas's one page
    // image (PNG bytes of that size).
    int AddSkeletonSprite(const std::string& name, const std::string& json,
                          const std::string& atlas, const std::vector<uint8_t>& page,
                          int32_t pageWidth, int32_t pageHeight);
    // A background showing the image, on a texture page of its own.
    int AddImageBackground(const std::string& name, const RgbaImage& image);

    ChunkList Chunks() const;
    std::vector<uint8_t> Build() const;  // aborts with a message on a broken description
    bool Build(std::vector<uint8_t>* file, std::string* error) const;
    bool WriteTo(const std::string& path, std::string* error = nullptr) const;

private:
    int32_t m_lastPlaced = 0;
};

}  // namespace vtwriter
