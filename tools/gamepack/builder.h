// Internal header: the builder that turns a Description into a data file,
// shared by the build_*.cpp files of gamepack.
//
// Every problem is reported with where it was found (file, entry, field) and
// the build goes on, so that one run lists them all. The data file is only
// usable when no message was added.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/gamepack/description.h"
#include "tools/gamepack/game_description.h"
#include "tools/gamepack/json_fields.h"
#include "tools/writer/data_file.h"
#include "tools/writer/texture_packer.h"

namespace gamepack {

class Builder {
public:
    Builder(const Description& description, const BuildSettings& settings, vtwriter::DataFile& file,
            Messages& messages)
        : m_description(description), m_settings(settings), m_file(file), m_messages(messages) {}

    void Run();
    // Every named resource and its index, in the order they were read.
    const std::vector<ResourceName>& Resources() const { return m_resources; }

private:
    // An entry of a list kind with its index (given, or the next free one).
    struct Entry {
        json_object* json = nullptr;
        std::string where;  // "file: objects[2] (obj_player)"
        int32_t index = -1;
        std::string name;
    };
    using NameTable = std::map<std::string, int32_t>;

    // build_common.cpp
    bool ClaimName(Fields& f, const std::string& name, const char* kind);
    std::vector<Entry> Indexed(const std::string& kind, const char* what, NameTable& table,
                               bool indexRequired);
    std::optional<int32_t> Lookup(Fields& f, const char* key, const NameTable& table,
                                  const char* what);
    // The path of a file named by the key: the description's folder first,
    // then the file folders. Reported when absent or not found.
    std::optional<std::string> FindFile(Fields& f, const char* key, bool required = true);
    std::optional<std::string> FindFileNamed(Fields& f, const char* key, const std::string& name);
    int AddCode(Fields& f, const std::string& name);
    // The image's page entry, or -1 (reported) when it is larger than a page.
    int AddImage(Fields& f, const vtwriter::RgbaImage& image, bool trim, bool ownPage = false);
    template <class T>
    void Resize(std::vector<std::optional<T>>& list, const std::vector<Entry>& entries) {
        if (!entries.empty()) list.resize(static_cast<size_t>(entries.back().index) + 1);
    }

    // build_game.cpp: header, options, room order, variables.
    void Game();
    void Options();
    void RoomOrder();
    void Variables();

    // build_art.cpp: sprites, backgrounds and fonts onto texture pages.
    void Sprites();
    void SkeletonSprite(Fields& f, const Entry& e);
    void Backgrounds();
    void Fonts();

    // build_assets.cpp: sounds, paths and shaders.
    void Sounds();
    void Paths();
    void Shaders();

    // build_code.cpp: scripts, global initialisers, timelines, objects.
    void Scripts();
    void GlobalInitialisers();
    void Timelines();
    void Objects();
    void CheckParentChains(const std::vector<Entry>& entries);
    void Events(Fields& f, const Entry& e, json_object* list);
    bool CheckSubType(Fields& f, const std::string& what, int type, int32_t sub);

    // build_rooms.cpp
    void Rooms();
    int32_t CreationCode(Fields& f, json_object* value, const std::string& expected);
    void RoomBackgrounds(Fields& room, json_object* list, vtwriter::RoomDesc* r);
    void Views(Fields& room, json_object* list, vtwriter::RoomDesc* r);
    void Instances(const Entry& room, json_object* list, vtwriter::RoomDesc* r);
    void Tiles(const Entry& room, json_object* list, vtwriter::RoomDesc* r);

    const Description& m_description;
    const BuildSettings& m_settings;
    vtwriter::DataFile& m_file;
    Messages& m_messages;
    vtwriter::TexturePacker m_packer;
    std::map<std::string, std::string> m_names;  // resource name -> "a sprite", ...
    NameTable m_sprites, m_backgrounds, m_sounds, m_fonts, m_paths, m_shaders, m_timelines,
        m_scripts, m_objects, m_rooms;
    std::set<std::string> m_codes;
    std::set<int32_t> m_placedIds;
    struct BackgroundSize {
        int width = 0, height = 0;
    };
    std::map<int32_t, BackgroundSize> m_backgroundSizes;  // by background index
    int32_t m_lastTileId = 10000000;
    std::vector<ResourceName> m_resources;
};

// "#RRGGBB" or a whole number 0 .. 0xFFFFFF, as the colour word the file
// stores (blue in the high byte, red in the low one).
bool ParseColour(json_object* v, uint32_t* bgr);
bool IsIdentifier(const std::string& s);

}  // namespace gamepack
