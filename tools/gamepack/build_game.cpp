// The game's header, options, room order and variable names.
#include "tools/gamepack/builder.h"

namespace gamepack {

// Copies the game-wide parts of a description into m_file: header fields, option flags and
// constants, an explicit room order and the user variable names. Game, Options and RoomOrder each
// read one optional entry and write nothing to m_file when it is absent, while Variables takes its
// names from the build settings. RoomOrder turns names into indexes through m_rooms, so that table
// must be filled before it runs. A wrong value adds a message and the remaining fields are still
// read.
void Builder::Game() {
    const DescriptionEntry* game = m_description.Single("game");
    if (!game) return;
    Fields f(game->json, game->where, m_messages);
    f.CheckKeys({"name", "display_name", "window", "game_id", "debug", "resizable", "keep_aspect",
                 "full_screen_switching"});
    vtwriter::HeaderDesc& h = m_file.header;
    if (auto name = f.String("name")) {
        // Both header names change together or not at all: a rejected name leaves them as they
        // were.
        if (IsIdentifier(*name))
            h.gameFileName = h.projectName = *name;
        else
            f.Error("name \"" + *name + "\" is not an identifier (letters, digits and _)");
    }
    if (auto display = f.String("display_name")) h.displayName = *display;
    // The header's present size is the fallback. The two reads below rely on getting exactly two
    // numbers back.
    const std::vector<int32_t> size = f.Int32Array(
        "window", {static_cast<int32_t>(h.windowWidth), static_cast<int32_t>(h.windowHeight)}, 1,
        16384);
    h.windowWidth = static_cast<uint32_t>(size[0]);
    h.windowHeight = static_cast<uint32_t>(size[1]);
    // The lower bound of 0 matters for the cast: a negative id would wrap to a huge unsigned
    // number.
    h.gameId = static_cast<uint32_t>(f.Int32("game_id", 0, 0));
    // Bit 0 clear is debug mode.
    h.debugOff = f.Bool("debug", false) ? 0 : 1;
    // The window's switches in the info flags.
    const struct {
        const char* key;
        uint32_t bit;
    } window[] = {{"keep_aspect", 1u << 4}, {"resizable", 1u << 6}, {"full_screen_switching", 1u << 7}};
    // Each bit is set or cleared, so an absent key switches it off whatever infoFlags held, and
    // the other bits stay. With 0x50 on entry and only "resizable" true, bit 4 goes and 0x40
    // remains.
    for (const auto& w : window) {
        if (f.Bool(w.key, false))
            h.infoFlags |= w.bit;
        else
            h.infoFlags &= ~w.bit;
    }
}

void Builder::Options() {
    const DescriptionEntry* options = m_description.Single("options");
    if (!options) return;
    Fields f(options->json, options->where, m_messages);
    f.CheckKeys({"full_screen", "audio_engine", "cursor", "set_display_mode", "abort_on_error",
                 "collision_tree", "box_rounding", "window_colour", "constants"});
    vtwriter::OptionsDesc& o = m_file.options;
    namespace bit = vtwriter::option_bit;
    const struct {
        const char* key;
        uint64_t bit;
    } switches[] = {
        {"full_screen", bit::kFullScreen},      {"audio_engine", bit::kAudioEngine},
        {"cursor", bit::kCursorShown},          {"set_display_mode", bit::kSetDisplayMode},
        {"abort_on_error", bit::kAbortOnError}, {"collision_tree", bit::kCollisionTree},
        {"box_rounding", bit::kBoxRounding},
    };
    // Unlike the window switches in Game, an absent key keeps the present flag, because the bit's
    // current state is the fallback.
    for (const auto& s : switches) {
        const bool on = f.Bool(s.key, (o.flags & s.bit) != 0);
        o.flags = on ? (o.flags | s.bit) : (o.flags & ~s.bit);
    }
    // ParseColour yields red in the low byte, so "#FF8000" becomes 0x0080FF, which is 33023. The
    // value fits in 24 bits, so the signed cast cannot change it.
    if (json_object* colour = f.Raw("window_colour")) {
        uint32_t bgr = 0;
        if (ParseColour(colour, &bgr))
            o.windowColour = static_cast<int32_t>(bgr);
        else
            f.Error("\"window_colour\" must be \"#RRGGBB\" or a whole number from 0 to 16777215");
    }
    if (json_object* constants = f.Object("constants")) {
        // json-c keeps the keys in the order of the text.
        json_object_object_foreach(constants, key, value) {
            // Numbers are stored as their JSON text, so 10 becomes "10". Booleans, null, lists and
            // objects are refused.
            if (json_object_is_type(value, json_type_string) ||
                json_object_is_type(value, json_type_int) ||
                json_object_is_type(value, json_type_double))
                o.constants.emplace_back(key, json_object_get_string(value));
            else
                f.Error(std::string("constant \"") + key + "\" must be a text or a number");
        }
    }
}

void Builder::RoomOrder() {
    // Tested before the early return, so a game without rooms is reported even when it gives no
    // order.
    if (m_rooms.empty()) m_messages.Add(m_description.Source(), "the game has no rooms");
    const DescriptionEntry* order = m_description.Single("room_order");
    if (!order) return;  // every room, by index
    // The entry is a list, not an object with keys, so this Fields has no JSON and only places the
    // errors.
    Fields f(nullptr, order->where, m_messages);
    if (!json_object_is_type(order->json, json_type_array)) {
        f.Error("must be a list of room names");
        return;
    }
    std::vector<int32_t> rooms;
    // Holds room indexes already accepted. For ["rm_a", "rm_b", "rm_a"] the third insert fails, so
    // element 2 is reported and two rooms remain.
    std::set<int32_t> seen;
    for (size_t i = 0; i < json_object_array_length(order->json); ++i) {
        json_object* v = json_object_array_get_idx(order->json, i);
        const std::string where = ElementName(order->where, i);
        if (!json_object_is_type(v, json_type_string)) {
            m_messages.Add(where, "must be a room name");
            continue;
        }
        const std::string name = json_object_get_string(v);
        const auto it = m_rooms.find(name);
        if (it == m_rooms.end()) {
            m_messages.Add(where, "\"" + name + "\" is not a room");
        } else if (!seen.insert(it->second).second) {
            m_messages.Add(where, "\"" + name + "\" is listed twice");
        } else {
            rooms.push_back(it->second);
        }
    }
    if (rooms.empty()) f.Error("the room order is empty");
    m_file.autoRoomOrder = false;
    m_file.header.roomOrder = rooms;
}

// The compiled game numbers its user variables 0, 1, 2 ... in one list valid
// for the global object and every instance; "VARI" names them the same way.
void Builder::Variables() {
    const auto count = static_cast<uint32_t>(m_settings.userVariables.size());
    if (count == 0) return;
    m_file.variables.globalCount = count;
    m_file.variables.instanceCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        vtwriter::VariableDesc v;
        v.name = m_settings.userVariables[i];
        v.scope = -1;
        // The id is the position in userVariables and has to match the numbering in the compiled
        // code, so this list must not be sorted or filtered here. Three names get ids 0, 1 and 2,
        // and both counts are 3.
        v.id = static_cast<int32_t>(i);
        m_file.variables.variables.push_back(v);
    }
}

}  // namespace gamepack
