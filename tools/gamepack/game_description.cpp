#include "tools/gamepack/game_description.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/gamepack/json_fields.h"

namespace gamepack {

namespace {

// Object indices share the instance-target space below 100000 with nothing
// else; rooms use the same bound.
constexpr int32_t kMaxResourceIndex = 99999;
constexpr int32_t kMaxPlacedNumber = INT32_MAX - vtwriter::kPlacedInstanceIdBase;
constexpr int32_t kMaxSpriteSide = 4096;
constexpr size_t kMaxViews = 8;
constexpr int32_t kMaxAlarm = 11;
constexpr int32_t kMaxKey = 255;

bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

int EventTypeFromName(const std::string& name) {
    for (int t = 0; t < vtwriter::kEventTypeCount; ++t)
        if (name == vtwriter::EventTypeName(t)) return t;
    return -1;
}

// "#RRGGBB" or a whole number 0 .. 0xFFFFFF, both given as the colour word
// the file stores (blue in the high byte, red in the low one).
bool ParseColour(json_object* v, uint32_t* bgr) {
    if (json_object_is_type(v, json_type_int)) {
        const int64_t n = json_object_get_int64(v);
        if (n < 0 || n > 0xFFFFFF) return false;
        *bgr = static_cast<uint32_t>(n);
        return true;
    }
    if (!json_object_is_type(v, json_type_string)) return false;
    const std::string s = json_object_get_string(v);
    if (s.size() != 7 || s[0] != '#' ||
        !std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(c) != 0; }))
        return false;
    const uint32_t rgb = static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
    *bgr = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
    return true;
}

// [red, green, blue] (opaque) or [red, green, blue, alpha], each 0 .. 255.
bool SpriteColour(json_object* v, std::vector<int32_t>* rgba) {
    if (!json_object_is_type(v, json_type_array)) return false;
    const size_t n = json_object_array_length(v);
    if (n != 3 && n != 4) return false;
    std::vector<int32_t> out{0, 0, 0, 255};
    for (size_t i = 0; i < n; ++i) {
        json_object* c = json_object_array_get_idx(v, i);
        if (!json_object_is_type(c, json_type_int)) return false;
        const int64_t x = json_object_get_int64(c);
        if (x < 0 || x > 255) return false;
        out[i] = static_cast<int32_t>(x);
    }
    *rgba = out;
    return true;
}

struct Entry {
    json_object* json = nullptr;
    std::string where;
    int32_t index = -1;
    std::string name;
};

class Builder {
public:
    Builder(vtwriter::DataFile& file, Messages& messages) : m_file(file), m_messages(messages) {}

    void Run(json_object* root) {
        Fields top(root, "", m_messages);
        if (!top.IsObject()) return;
        top.CheckKeys({"game", "sprites", "scripts", "objects", "rooms", "room_order"},
                      {"sounds", "backgrounds", "fonts", "paths", "timelines", "shaders"});
        m_file.header.formatVersion = 15;
        m_file.header.projectGeneration = 1;
        if (json_object* game = top.Object("game")) Game(game);
        if (json_object* list = top.Array("sprites")) Sprites(list);
        if (json_object* list = top.Array("scripts")) Scripts(list);
        std::vector<Entry> objects, rooms;
        if (json_object* list = top.Array("objects"))
            objects = Indexed(list, "objects", "an object", m_objects);
        if (json_object* list = top.Array("rooms"))
            rooms = Indexed(list, "rooms", "a room", m_rooms);
        Objects(objects);
        Rooms(rooms);
        if (m_rooms.empty()) top.Error("the game has no rooms");
        if (json_object* list = top.Array("room_order")) RoomOrder(list);
    }

private:
    // A resource name: an identifier not used by any other resource.
    bool ClaimName(Fields& f, const std::string& name, const char* kind) {
        if (!IsIdentifier(name)) {
            f.Error("name \"" + name + "\" is not an identifier (letters, digits and _)");
            return false;
        }
        const auto [it, fresh] = m_names.emplace(name, kind);
        if (!fresh) {
            f.Error("name \"" + name + "\" is already used by " + it->second);
            return false;
        }
        return true;
    }

    int AddCode(Fields& f, const std::string& name) {
        if (!m_codes.insert(name).second) {
            f.Error("code \"" + name + "\" is given twice");
            return -1;
        }
        return m_file.AddCode(name);
    }

    std::optional<int32_t> Lookup(Fields& f, const char* key,
                                  const std::map<std::string, int32_t>& table, const char* kind) {
        const std::optional<std::string> name = f.String(key);
        if (!name) return std::nullopt;
        auto it = table.find(*name);
        if (it == table.end()) {
            f.Error(std::string("\"") + key + "\" names \"" + *name + "\", which is not " + kind);
            return std::nullopt;
        }
        return it->second;
    }

    void Game(json_object* json) {
        Fields f(json, "game", m_messages);
        f.CheckKeys({"name", "display_name", "window", "game_id"});
        vtwriter::HeaderDesc& h = m_file.header;
        if (auto name = f.String("name")) {
            if (IsIdentifier(*name))
                h.gameFileName = h.projectName = *name;
            else
                f.Error("name \"" + *name + "\" is not an identifier (letters, digits and _)");
        }
        if (auto display = f.String("display_name")) h.displayName = *display;
        const std::vector<int32_t> window = f.Int32Array(
            "window", {static_cast<int32_t>(h.windowWidth), static_cast<int32_t>(h.windowHeight)},
            1, 16384);
        h.windowWidth = static_cast<uint32_t>(window[0]);
        h.windowHeight = static_cast<uint32_t>(window[1]);
        h.gameId = static_cast<uint32_t>(f.Int32("game_id", 0, 0));
    }

    void Sprites(json_object* list) {
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            Fields f(json_object_array_get_idx(list, i), ElementName("sprites", i), m_messages);
            if (!f.IsObject()) continue;
            f.CheckKeys({"name", "size", "colour", "origin"});
            const std::optional<std::string> name = f.String("name", true);
            if (!name || !ClaimName(f, *name, "a sprite")) continue;
            f.SetWhere(f.Where() + " (" + *name + ")");
            if (!f.Has("size")) f.Error("\"size\" is missing");
            const std::vector<int32_t> size = f.Int32Array("size", {1, 1}, 1, kMaxSpriteSide);
            std::vector<int32_t> colour{255, 255, 255, 255};
            if (json_object* c = f.Raw("colour"); c && !SpriteColour(c, &colour))
                f.Error(
                    "\"colour\" must be [red, green, blue] or [red, green, blue, alpha], "
                    "each from 0 to 255");
            const std::vector<int32_t> origin = f.Int32Array("origin", {0, 0});
            const int index = m_file.AddSolidSprite(
                *name, size[0], size[1], static_cast<uint8_t>(colour[0]),
                static_cast<uint8_t>(colour[1]), static_cast<uint8_t>(colour[2]),
                static_cast<uint8_t>(colour[3]));
            m_file.sprites[index]->xOrigin = origin[0];
            m_file.sprites[index]->yOrigin = origin[1];
            m_sprites[*name] = index;
        }
    }

    void Scripts(json_object* list) {
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            json_object* e = json_object_array_get_idx(list, i);
            Fields f(nullptr, ElementName("scripts", i), m_messages);
            if (!json_object_is_type(e, json_type_string)) {
                f.Error("must be a script name");
                continue;
            }
            const std::string name = json_object_get_string(e);
            if (!ClaimName(f, name, "a script")) continue;
            if (!m_codes.insert("vtl_Script_" + name).second) continue;
            m_file.AddScript(name);
        }
    }

    // Reads index and name of every element; duplicates and bad values are
    // reported and the element left out. Returns the entries by index.
    std::vector<Entry> Indexed(json_object* list, const char* where, const char* kind,
                               std::map<std::string, int32_t>& table) {
        std::vector<Entry> entries;
        std::map<int32_t, std::string> byIndex;
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            Entry e;
            e.json = json_object_array_get_idx(list, i);
            e.where = ElementName(where, i);
            Fields f(e.json, e.where, m_messages);
            if (!f.IsObject()) continue;
            const std::optional<int64_t> index = f.Integer("index", 0, kMaxResourceIndex, true);
            const std::optional<std::string> name = f.String("name", true);
            if (!index || !name) continue;
            if (!ClaimName(f, *name, kind)) continue;
            e.index = static_cast<int32_t>(*index);
            e.name = *name;
            e.where += " (" + e.name + ")";
            const auto [it, fresh] = byIndex.emplace(e.index, e.name);
            if (!fresh) {
                m_messages.Add(e.where, "index " + std::to_string(e.index) +
                                            " is already used by " + it->second);
                continue;
            }
            table[e.name] = e.index;
            entries.push_back(e);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.index < b.index; });
        return entries;
    }

    void Objects(const std::vector<Entry>& entries) {
        if (entries.empty()) return;
        m_file.objects.resize(static_cast<size_t>(entries.back().index) + 1);
        for (const Entry& e : entries) {
            Fields f(e.json, e.where, m_messages);
            f.CheckKeys({"index", "name", "parent", "sprite", "mask", "depth", "visible", "solid",
                         "persistent", "events"});
            vtwriter::ObjectDesc o;
            o.name = e.name;
            o.parent = Lookup(f, "parent", m_objects, "an object").value_or(-1);
            if (o.parent == e.index) {
                f.Error("an object cannot be its own parent");
                o.parent = -1;
            }
            o.sprite = Lookup(f, "sprite", m_sprites, "a sprite").value_or(-1);
            o.mask = Lookup(f, "mask", m_sprites, "a sprite").value_or(-1);
            o.depth = f.Int32("depth", 0);
            o.visible = f.Bool("visible", true);
            o.solid = f.Bool("solid", false);
            o.persistent = f.Bool("persistent", false);
            m_file.objects[static_cast<size_t>(e.index)] = std::move(o);
        }
        CheckParentChains(entries);
        for (const Entry& e : entries) {
            Fields f(e.json, e.where, m_messages);
            if (json_object* events = f.Array("events")) Events(f, e, events);
        }
    }

    void CheckParentChains(const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            std::set<int32_t> seen{e.index};
            for (int32_t p = m_file.objects[static_cast<size_t>(e.index)]->parent; p >= 0;
                 p = m_file.objects[static_cast<size_t>(p)]->parent) {
                if (!seen.insert(p).second) {
                    m_messages.Add(e.where, "its parent chain comes back to " +
                                                m_file.objects[static_cast<size_t>(p)]->name);
                    m_file.objects[static_cast<size_t>(e.index)]->parent = -1;
                    break;
                }
            }
        }
    }

    void Events(Fields& f, const Entry& e, json_object* list) {
        const std::string prefix = "vtl_Object_" + e.name + "_";
        std::set<std::pair<int, int32_t>> seen;
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            json_object* v = json_object_array_get_idx(list, i);
            const std::string where = "event " + std::to_string(i);
            if (!json_object_is_type(v, json_type_string)) {
                f.Error(where + " must be a text such as \"Step_0\"");
                continue;
            }
            const std::string text = json_object_get_string(v);
            std::string rest = text;
            if (text.compare(0, 11, "vtl_Object_") == 0) {
                if (text.compare(0, prefix.size(), prefix) != 0) {
                    f.Error(where + " \"" + text + "\" belongs to another object (expected " +
                            prefix + "...)");
                    continue;
                }
                rest = text.substr(prefix.size());
            }
            const size_t cut = rest.rfind('_');
            const int type = cut == std::string::npos ? -1 : EventTypeFromName(rest.substr(0, cut));
            const std::string subText = cut == std::string::npos ? "" : rest.substr(cut + 1);
            int32_t sub = -1;
            if (!subText.empty() && subText.size() <= 6 &&
                std::all_of(subText.begin(), subText.end(), [](char c) { return std::isdigit(c); }))
                sub = std::stoi(subText);
            if (type < 0 || sub < 0) {
                f.Error(where + " \"" + text + "\" is not <Event>_<sub-type>, such as Step_0");
                continue;
            }
            if (!CheckSubType(f, where + " \"" + text + "\"", type, sub)) continue;
            if (!seen.insert({type, sub}).second) {
                f.Error(where + " \"" + text + "\" is given twice");
                continue;
            }
            const std::string code =
                prefix + vtwriter::EventTypeName(type) + "_" + std::to_string(sub);
            if (!m_codes.insert(code).second) {
                f.Error("code \"" + code + "\" is given twice");
                continue;
            }
            m_file.AddEvent(e.index, type, sub);
        }
    }

    bool CheckSubType(Fields& f, const std::string& what, int type, int32_t sub) {
        const std::string name = vtwriter::EventTypeName(type);
        if (name == "Alarm" && sub > kMaxAlarm) {
            f.Error(what + ": alarms are numbered 0 to 11");
            return false;
        }
        if ((name == "Keyboard" || name == "KeyPress" || name == "KeyRelease") && sub > kMaxKey) {
            f.Error(what + ": keys are numbered 0 to 255");
            return false;
        }
        if (name == "Collision" && (static_cast<size_t>(sub) >= m_file.objects.size() ||
                                    !m_file.objects[static_cast<size_t>(sub)])) {
            f.Error(what + ": there is no object " + std::to_string(sub) + " to collide with");
            return false;
        }
        return true;
    }

    int32_t CreationCode(Fields& f, json_object* value, const std::string& expected) {
        if (json_object_is_type(value, json_type_boolean)) {
            return json_object_get_boolean(value) ? AddCode(f, expected) : -1;
        }
        if (json_object_is_type(value, json_type_string)) {
            const std::string name = json_object_get_string(value);
            if (name != expected) {
                f.Error("creation code \"" + name + "\" must be named " + expected);
                return -1;
            }
            return AddCode(f, expected);
        }
        f.Error("\"creation_code\" must be true, false or the code's name " + expected);
        return -1;
    }

    void Rooms(const std::vector<Entry>& entries) {
        if (entries.empty()) return;
        m_file.rooms.resize(static_cast<size_t>(entries.back().index) + 1);
        for (const Entry& e : entries) {
            Fields f(e.json, e.where, m_messages);
            f.CheckKeys({"index", "name", "size", "speed", "persistent", "colour", "show_colour",
                         "caption", "creation_code", "views_enabled", "views", "instances"},
                        {"backgrounds", "tiles", "layers", "physics"});
            vtwriter::RoomDesc r;
            r.name = e.name;
            const std::vector<int32_t> size = f.Int32Array("size", {r.width, r.height}, 1, 1 << 20);
            r.width = size[0];
            r.height = size[1];
            r.speed = f.Int32("speed", r.speed, 1, 1000);
            r.persistent = f.Bool("persistent", false);
            if (json_object* colour = f.Raw("colour"); colour && !ParseColour(colour, &r.colour))
                f.Error("\"colour\" must be \"#RRGGBB\" or a whole number from 0 to 16777215");
            r.showColour = f.Bool("show_colour", true);
            r.caption = f.String("caption");
            if (json_object* code = f.Raw("creation_code"))
                r.creationCode = CreationCode(f, code, "vtl_Room_" + e.name + "_Create");
            r.viewsEnabled = f.Bool("views_enabled", false);
            if (json_object* views = f.Array("views")) Views(f, views, &r);
            if (json_object* instances = f.Array("instances")) Instances(e, instances, &r);
            m_file.rooms[static_cast<size_t>(e.index)] = std::move(r);
        }
    }

    void Views(Fields& room, json_object* list, vtwriter::RoomDesc* r) {
        if (json_object_array_length(list) > kMaxViews) {
            room.Error("a room has at most 8 views");
            return;
        }
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            Fields f(json_object_array_get_idx(list, i),
                     room.Where() + " " + ElementName("views", i), m_messages);
            if (!f.IsObject()) continue;
            f.CheckKeys({"visible", "view", "port", "border", "speed", "follow"});
            vtwriter::RoomViewDesc v;
            v.visible = f.Bool("visible", false);
            const auto view = f.Int32Array("view", {v.viewX, v.viewY, v.viewWidth, v.viewHeight});
            v.viewX = view[0], v.viewY = view[1], v.viewWidth = view[2], v.viewHeight = view[3];
            const auto port = f.Int32Array("port", {v.portX, v.portY, v.portWidth, v.portHeight});
            v.portX = port[0], v.portY = port[1], v.portWidth = port[2], v.portHeight = port[3];
            const auto border = f.Int32Array("border", {v.horizontalBorder, v.verticalBorder}, 0);
            v.horizontalBorder = border[0], v.verticalBorder = border[1];
            const auto speed = f.Int32Array("speed", {v.horizontalSpeed, v.verticalSpeed}, -1);
            v.horizontalSpeed = speed[0], v.verticalSpeed = speed[1];
            v.followedObject = Lookup(f, "follow", m_objects, "an object").value_or(-1);
            r->views.push_back(v);
        }
    }

    void Instances(const Entry& room, json_object* list, vtwriter::RoomDesc* r) {
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            json_object* json = json_object_array_get_idx(list, i);
            Fields f(json, room.where + " " + ElementName("instances", i), m_messages);
            if (!f.IsObject()) continue;
            f.CheckKeys({"id", "object", "x", "y", "creation_code", "scale", "angle"});
            const std::optional<int64_t> n = f.Integer("id", 1, kMaxPlacedNumber, true);
            if (!f.Has("object")) f.Error("\"object\" is missing");
            const std::optional<int32_t> object = Lookup(f, "object", m_objects, "an object");
            if (!n || !object) continue;
            f.SetWhere(f.Where() + " (id " + std::to_string(*n) + ")");
            if (!m_placedIds.insert(static_cast<int32_t>(*n)).second) {
                f.Error("id " + std::to_string(*n) + " is already placed");
                continue;
            }
            vtwriter::RoomInstanceDesc d;
            d.id = vtwriter::kPlacedInstanceIdBase + static_cast<int32_t>(*n);
            d.object = *object;
            d.x = f.Int32("x", 0);
            d.y = f.Int32("y", 0);
            std::vector<double> scale{1.0, 1.0};
            if (json_object* s = f.Raw("scale")) {
                if (!json_object_is_type(s, json_type_array) || json_object_array_length(s) != 2) {
                    f.Error("\"scale\" must be a list of 2 numbers");
                } else {
                    for (size_t k = 0; k < 2; ++k) {
                        json_object* c = json_object_array_get_idx(s, k);
                        if (json_object_is_type(c, json_type_int) ||
                            json_object_is_type(c, json_type_double))
                            scale[k] = json_object_get_double(c);
                        else
                            f.Error("\"scale\" must be a list of 2 numbers");
                    }
                }
            }
            d.xScale = static_cast<float>(scale[0]);
            d.yScale = static_cast<float>(scale[1]);
            d.angle = static_cast<float>(f.Number("angle", 0.0));
            if (json_object* code = f.Raw("creation_code"))
                d.creationCode = CreationCode(
                    f, code, "vtl_RoomCC_" + room.name + "_" + std::to_string(*n) + "_Create");
            r->instances.push_back(d);
        }
    }

    void RoomOrder(json_object* list) {
        Fields f(nullptr, "room_order", m_messages);
        std::vector<int32_t> order;
        std::set<int32_t> seen;
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            json_object* v = json_object_array_get_idx(list, i);
            const std::string where = ElementName("room_order", i);
            if (!json_object_is_type(v, json_type_string)) {
                m_messages.Add(where, "must be a room name");
                continue;
            }
            const std::string name = json_object_get_string(v);
            auto it = m_rooms.find(name);
            if (it == m_rooms.end()) {
                m_messages.Add(where, "\"" + name + "\" is not a room");
            } else if (!seen.insert(it->second).second) {
                m_messages.Add(where, "\"" + name + "\" is listed twice");
            } else {
                order.push_back(it->second);
            }
        }
        if (order.empty()) f.Error("the room order is empty");
        m_file.autoRoomOrder = false;
        m_file.header.roomOrder = order;
    }

    vtwriter::DataFile& m_file;
    Messages& m_messages;
    std::map<std::string, std::string> m_names;  // resource name -> "a sprite", ...
    std::map<std::string, int32_t> m_sprites, m_objects, m_rooms;
    std::set<std::string> m_codes;
    std::set<int32_t> m_placedIds;
};

}  // namespace

bool BuildDataFile(const std::string& jsonText, const std::string& source, vtwriter::DataFile* file,
                   std::vector<std::string>* errors) {
    Messages messages;
    JsonDocument doc;
    std::string why;
    if (!doc.Parse(jsonText, &why)) {
        messages.Add(source, why);
    } else if (!json_object_is_type(doc.Root(), json_type_object)) {
        messages.Add(source, "the description must be a JSON object");
    } else {
        Builder(*file, messages).Run(doc.Root());
        for (std::string& m : messages.list) m = source + ": " + m;
    }
    if (errors) errors->insert(errors->end(), messages.list.begin(), messages.list.end());
    return messages.list.empty();
}

bool PackFile(const std::string& input, const std::string& output,
              std::vector<std::string>* errors) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        if (errors) errors->push_back(input + ": cannot be read");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    vtwriter::DataFile file;
    if (!BuildDataFile(text.str(), input, &file, errors)) return false;

    std::vector<uint8_t> bytes;
    std::string why;
    if (!file.Build(&bytes, &why)) {
        if (errors) errors->push_back(input + ": " + why);
        return false;
    }
    // Written beside the target and renamed, so that a failed run never leaves
    // a partial file that looks up to date.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(output);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const fs::path temporary = target.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            if (errors) errors->push_back(output + ": cannot be written");
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        if (errors) errors->push_back(output + ": cannot be written (" + ec.message() + ")");
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace gamepack
