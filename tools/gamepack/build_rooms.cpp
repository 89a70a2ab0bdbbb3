// Rooms: their settings, background slots, views, placed instances, tiles and
// creation code.
#include "tools/gamepack/builder.h"

namespace gamepack {

namespace {

// Turns the "rooms" entries of the description into RoomDesc records, each stored at its entry's
// index in m_file.rooms. Rooms reads a room's own settings, then passes the nested lists to
// RoomBackgrounds, Views, Instances and Tiles, which append to the same record. Names become
// indexes through m_backgrounds and m_objects, and tiles are checked against m_backgroundSizes, so
// those tables must be filled first. m_placedIds and m_lastTileId run on from room to room, which
// keeps instance and tile ids distinct across the game.
constexpr int32_t kMaxPlacedNumber = INT32_MAX - vtwriter::kPlacedInstanceIdBase;
// The error texts in Views and RoomBackgrounds spell out the number 8, so change them together
// with these limits.
constexpr size_t kMaxViews = 8;
constexpr size_t kMaxBackgrounds = 8;

// A pair of numbers given as a list of 2 (whole or not).
std::vector<double> NumberPair(Fields& f, const char* key, std::vector<double> fallback) {
    // The by-value fallback doubles as the result: an absent key returns it untouched, and a valid
    // list overwrites both elements. "scale": [2, 0.5] gives 2.0 and 0.5.
    json_object* v = f.Raw(key);
    if (!v) return fallback;
    const std::string wanted = std::string("\"") + key + "\" must be a list of 2 numbers";
    // The type test has to come first, since json-c's length call is meant for arrays only.
    if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != 2) {
        f.Error(wanted);
        return fallback;
    }
    for (size_t k = 0; k < 2; ++k) {
        json_object* c = json_object_array_get_idx(v, k);
        // Whole numbers are accepted as well, because json_object_get_double converts them.
        if (!json_object_is_type(c, json_type_int) && !json_object_is_type(c, json_type_double)) {
            f.Error(wanted);
            return fallback;
        }
        fallback[k] = json_object_get_double(c);
    }
    return fallback;
}

}  // namespace

void Builder::Rooms() {
    const std::vector<Entry> entries = Indexed("rooms", "a room", m_rooms, true);
    // Resize takes the length from the last entry, so the entries must end with the highest index.
    // Rooms 0 and 3 give four slots, of which 1 and 2 stay empty optionals.
    Resize(m_file.rooms, entries);
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        f.CheckKeys({"index", "name", "size", "speed", "persistent", "colour", "show_colour",
                     "caption", "creation_code", "views_enabled", "clear_view_background",
                     "clear_display_buffer", "views", "backgrounds", "instances", "tiles"},
                    {"layers", "physics"});
        // A fresh record for each room: its initial values are the fallbacks for size and speed,
        // and nothing carries over from the room before.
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
        // The code's name is derived from the room's: rm_start expects "vtl_Room_rm_start_Create".
        if (json_object* code = f.Raw("creation_code"))
            r.creationCode = CreationCode(f, code, "vtl_Room_" + e.name + "_Create");
        r.viewsEnabled = f.Bool("views_enabled", false);
        r.clearViewBackground = f.Bool("clear_view_background", false);
        r.clearDisplayBuffer = f.Bool("clear_display_buffer", true);
        if (json_object* list = f.Array("backgrounds")) RoomBackgrounds(f, list, &r);
        if (json_object* views = f.Array("views")) Views(f, views, &r);
        if (json_object* instances = f.Array("instances")) Instances(e, instances, &r);
        if (json_object* tiles = f.Array("tiles")) Tiles(e, tiles, &r);
        // Moved only after the nested lists have been added, since the helpers write through a
        // pointer to the local record.
        m_file.rooms[static_cast<size_t>(e.index)] = std::move(r);
    }
}

int32_t Builder::CreationCode(Fields& f, json_object* value, const std::string& expected) {
    // The value can only switch the code on or off, not choose another: true and the exact
    // expected name both lead to AddCode with the expected name. The result -1 stands for no
    // creation code, and is also returned after an error.
    if (json_object_is_type(value, json_type_boolean))
        return json_object_get_boolean(value) ? AddCode(f, expected) : -1;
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

void Builder::RoomBackgrounds(Fields& room, json_object* list, vtwriter::RoomDesc* r) {
    // Too many elements drop the whole list, not just the surplus, and the rest of the room is
    // still read.
    if (json_object_array_length(list) > kMaxBackgrounds) {
        room.Error("a room has at most 8 backgrounds");
        return;
    }
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        Fields f(json_object_array_get_idx(list, i),
                 room.Where() + " " + ElementName("backgrounds", i), m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys({"background", "visible", "foreground", "x", "y", "tile_horizontally",
                     "tile_vertically", "hspeed", "vspeed", "stretch"});
        vtwriter::RoomBackgroundDesc b;
        // Without a resolved background the slot keeps -1. This must be read before "visible",
        // whose default is true only when a background was found.
        b.background = Lookup(f, "background", m_backgrounds, "a background").value_or(-1);
        b.visible = f.Bool("visible", b.background >= 0);
        b.foreground = f.Bool("foreground", false);
        b.x = f.Int32("x", 0);
        b.y = f.Int32("y", 0);
        b.tileHorizontally = f.Bool("tile_horizontally", true);
        b.tileVertically = f.Bool("tile_vertically", true);
        b.horizontalSpeed = f.Int32("hspeed", 0);
        b.verticalSpeed = f.Int32("vspeed", 0);
        b.stretch = f.Bool("stretch", false);
        r->backgrounds.push_back(b);
    }
}

void Builder::Views(Fields& room, json_object* list, vtwriter::RoomDesc* r) {
    if (json_object_array_length(list) > kMaxViews) {
        room.Error("a room has at most 8 views");
        return;
    }
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        Fields f(json_object_array_get_idx(list, i), room.Where() + " " + ElementName("views", i),
                 m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys({"visible", "view", "port", "border", "speed", "follow"});
        vtwriter::RoomViewDesc v;
        v.visible = f.Bool("visible", false);
        // The record's own initial values serve as fallbacks, in the order x, y, width, height.
        // "view": [0, 0, 640, 480] starts at the origin and is 640 wide.
        const auto view = f.Int32Array("view", {v.viewX, v.viewY, v.viewWidth, v.viewHeight});
        v.viewX = view[0], v.viewY = view[1], v.viewWidth = view[2], v.viewHeight = view[3];
        const auto port = f.Int32Array("port", {v.portX, v.portY, v.portWidth, v.portHeight});
        v.portX = port[0], v.portY = port[1], v.portWidth = port[2], v.portHeight = port[3];
        const auto border = f.Int32Array("border", {v.horizontalBorder, v.verticalBorder}, 0);
        v.horizontalBorder = border[0], v.verticalBorder = border[1];
        // The speeds may go down to -1, while the borders above start at 0.
        const auto speed = f.Int32Array("speed", {v.horizontalSpeed, v.verticalSpeed}, -1);
        v.horizontalSpeed = speed[0], v.verticalSpeed = speed[1];
        // A view that follows nothing, or names an unknown object, stores -1.
        v.followedObject = Lookup(f, "follow", m_objects, "an object").value_or(-1);
        r->views.push_back(v);
    }
}

void Builder::Instances(const Entry& room, json_object* list, vtwriter::RoomDesc* r) {
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        Fields f(json_object_array_get_idx(list, i), room.where + " " + ElementName("instances", i),
                 m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys({"id", "object", "x", "y", "creation_code", "scale", "angle"});
        // kMaxPlacedNumber is INT32_MAX less the id base, so adding the base below reaches
        // INT32_MAX at most and cannot overflow. It also makes the casts from 64 bits lossless.
        const std::optional<int64_t> n = f.Integer("id", 1, kMaxPlacedNumber, true);
        if (!f.Has("object")) f.Error("\"object\" is missing");
        const std::optional<int32_t> object = Lookup(f, "object", m_objects, "an object");
        // Tested only after both fields have been read, so one run reports a bad id and a bad
        // object together.
        if (!n || !object) continue;
        // From here on, messages about this instance also show its id.
        f.SetWhere(f.Where() + " (id " + std::to_string(*n) + ")");
        // The set belongs to the builder and is not cleared between rooms, so an id used in one
        // room cannot be used in another. An instance rejected above has not claimed its id.
        if (!m_placedIds.insert(static_cast<int32_t>(*n)).second) {
            f.Error("id " + std::to_string(*n) + " is already placed");
            continue;
        }
        vtwriter::RoomInstanceDesc d;
        // The file's id has the base added, while the creation code's name uses the plain number:
        // id 5 in rm_start expects "vtl_RoomCC_rm_start_5_Create".
        d.id = vtwriter::kPlacedInstanceIdBase + static_cast<int32_t>(*n);
        d.object = *object;
        d.x = f.Int32("x", 0);
        d.y = f.Int32("y", 0);
        const std::vector<double> scale = NumberPair(f, "scale", {1.0, 1.0});
        d.xScale = static_cast<float>(scale[0]);
        d.yScale = static_cast<float>(scale[1]);
        d.angle = static_cast<float>(f.Number("angle", 0.0));
        if (json_object* code = f.Raw("creation_code"))
            d.creationCode = CreationCode(
                f, code, "vtl_RoomCC_" + room.name + "_" + std::to_string(*n) + "_Create");
        r->instances.push_back(d);
    }
}

// Tiles are numbered after the header's first tile id, in description order.
void Builder::Tiles(const Entry& room, json_object* list, vtwriter::RoomDesc* r) {
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        Fields f(json_object_array_get_idx(list, i), room.where + " " + ElementName("tiles", i),
                 m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys({"background", "x", "y", "source", "depth", "scale", "colour", "alpha"});
        if (!f.Has("background")) f.Error("\"background\" is missing");
        const std::optional<int32_t> background =
            Lookup(f, "background", m_backgrounds, "a background");
        if (!background) continue;
        // Indexing the map with an unrecorded background inserts a size of 0 x 0, and then even a
        // 1 x 1 source fails the check below.
        const BackgroundSize size = m_backgroundSizes[*background];
        if (!f.Has("source")) f.Error("\"source\" is missing");
        // The lower bound of 0 applies to all four numbers, so a zero width or height has to be
        // caught separately below.
        const std::vector<int32_t> source = f.Int32Array("source", {0, 0, 1, 1}, 0);
        // The right and bottom edges may touch the border. On a 64 x 32 background, [48, 0, 16,
        // 32] ends at 64 and passes, while [49, 0, 16, 32] ends at 65 and is refused.
        if (source[2] < 1 || source[3] < 1 || source[0] + source[2] > size.width ||
            source[1] + source[3] > size.height) {
            f.Error("\"source\" [" + std::to_string(source[0]) + ", " + std::to_string(source[1]) +
                    ", " + std::to_string(source[2]) + ", " + std::to_string(source[3]) +
                    "] lies outside the " + std::to_string(size.width) + " x " +
                    std::to_string(size.height) + " background");
            continue;
        }
        vtwriter::RoomTileDesc t;
        t.background = *background;
        t.x = f.Int32("x", 0);
        t.y = f.Int32("y", 0);
        t.left = source[0], t.top = source[1], t.width = source[2], t.height = source[3];
        t.depth = f.Int32("depth", 1000000);
        // Incremented before use, so the first tile gets 10000001 and the member holds the last id
        // given. Tiles rejected above use up no number.
        t.id = ++m_lastTileId;
        const std::vector<double> scale = NumberPair(f, "scale", {1.0, 1.0});
        t.xScale = static_cast<float>(scale[0]);
        t.yScale = static_cast<float>(scale[1]);
        uint32_t colour = 0xFFFFFF;
        if (json_object* c = f.Raw("colour"); c && !ParseColour(c, &colour))
            f.Error("\"colour\" must be \"#RRGGBB\" or a whole number from 0 to 16777215");
        const double alpha = f.Number("alpha", 1.0);
        if (alpha < 0.0 || alpha > 1.0) f.Error("\"alpha\" must lie from 0 to 1");
        // The colour fills the low 24 bits and alpha the top byte, so the two cannot overlap.
        // Adding 0.5 rounds to nearest: alpha 0.5 gives 128, and with white the word is
        // 0x80FFFFFF.
        t.colour = colour | (static_cast<uint32_t>(alpha * 255.0 + 0.5) << 24);
        r->tiles.push_back(t);
    }
}

}  // namespace gamepack
