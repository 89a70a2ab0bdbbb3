// Scripts, global initialisers, timelines and objects with their events: the
// resources that own code entries.
#include <algorithm>
#include <cctype>

#include "tools/gamepack/builder.h"

namespace gamepack {

namespace {

// Builds the resources that run code and registers a name for the code behind them. Scripts,
// global initialisers and timeline moments go through AddCode(), which refuses a name already in
// m_codes; object events enter their names in the same set and are then added with AddEvent().
// Objects() works in two passes, storing all objects first and reading their events afterwards,
// because parents and collisions may refer to objects that come later. It looks sprites up by
// name, so Sprites() must have run before it.
constexpr int32_t kMaxAlarm = 11;
constexpr int32_t kMaxKey = 255;

// Compares the exact text, including case, with the name of each event type and returns the type's
// number, or -1 when none matches.
int EventTypeFromName(const std::string& name) {
    for (int t = 0; t < vtwriter::kEventTypeCount; ++t)
        if (name == vtwriter::EventTypeName(t)) return t;
    return -1;
}

// The limit of 6 digits keeps std::stoi() in Events() within range, the largest value being
// 999999. An empty text is refused, so "Step_" has no sub-type.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.size() <= 6 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(c) != 0; });
}

}  // namespace

void Builder::Scripts() {
    const std::vector<Entry> entries = Indexed("scripts", "a script", m_scripts, false);
    Resize(m_file.scripts, entries);
    for (const Entry& e : entries) {
        // A script may be given as a name alone, in which case e.json is a text and Fields gets
        // null instead of an object.
        Fields f(json_object_is_type(e.json, json_type_object) ? e.json : nullptr, e.where,
                 m_messages);
        f.CheckKeys({"index", "name"});
        // AddCode() gives -1 for a name already taken, and the script is then stored with that -1;
        // the error has been reported.
        m_file.scripts[static_cast<size_t>(e.index)] =
            vtwriter::ScriptDesc{e.name, AddCode(f, "vtl_Script_" + e.name)};
    }
}

// Each is a code entry "vtl_GlobalInit_<name>" that runs once with the
// global object as self before the first room.
void Builder::GlobalInitialisers() {
    // Initialisers are plain names without an index, so they do not pass through Indexed() or
    // ClaimName(): one may share its name with a resource. The same name given twice is caught by
    // AddCode(). They are listed in description order.
    for (const DescriptionEntry& d : m_description.Entries("global_initialisers")) {
        Fields f(nullptr, d.where, m_messages);
        if (!json_object_is_type(d.json, json_type_string)) {
            f.Error("must be a name");
            continue;
        }
        const std::string name = json_object_get_string(d.json);
        if (!IsIdentifier(name)) {
            f.Error("name \"" + name + "\" is not an identifier (letters, digits and _)");
            continue;
        }
        const int code = AddCode(f, "vtl_GlobalInit_" + name);
        if (code >= 0) m_file.globalInitialisers.push_back(code);
    }
}

// Moment k of timeline t is the code entry "Timeline_<t>_<k>".
void Builder::Timelines() {
    // The moments of a timeline are stored in the order given, which must be strictly ascending by
    // step.
    const std::vector<Entry> entries = Indexed("timelines", "a timeline", m_timelines, false);
    Resize(m_file.timelines, entries);
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys({"index", "name", "moments"});
        vtwriter::TimelineDesc t;
        t.name = e.name;
        json_object* moments = f.Array("moments");
        const size_t n = moments ? json_object_array_length(moments) : 0;
        for (size_t k = 0; k < n; ++k) {
            json_object* step = json_object_array_get_idx(moments, k);
            // A value that is not an integer becomes -1 and fails the range test below.
            const int64_t value =
                json_object_is_type(step, json_type_int) ? json_object_get_int64(step) : -1;
            // Compared with the last moment kept: 10, 20 passes, and 10, 10 is refused for the
            // second. A refused moment is not stored, so in 10, 5, 12 the 12 is compared with 10.
            if (value < 0 || value > INT32_MAX ||
                (!t.moments.empty() && value <= t.moments.back().step)) {
                f.Error("moment " + std::to_string(k) +
                        " must be a step number above the one before it");
                continue;
            }
            // The code is numbered by the moments kept so far, so its number is the position the
            // moment takes in t.moments. The push must come after this line.
            const int code =
                AddCode(f, "Timeline_" + e.name + "_" + std::to_string(t.moments.size()));
            t.moments.push_back(vtwriter::MomentDesc{static_cast<int32_t>(value), code});
        }
        m_file.timelines[static_cast<size_t>(e.index)] = std::move(t);
    }
}

void Builder::Objects() {
    // Unlike the other kinds here, objects must state their index, and a name alone is refused.
    // Indexed() fills m_objects before the loop, so "parent" may name an object that comes later
    // in the list.
    const std::vector<Entry> entries = Indexed("objects", "an object", m_objects, true);
    Resize(m_file.objects, entries);
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        f.CheckKeys({"index", "name", "parent", "sprite", "mask", "depth", "visible", "solid",
                     "persistent", "events"});
        vtwriter::ObjectDesc o;
        o.name = e.name;
        o.parent = Lookup(f, "parent", m_objects, "an object").value_or(-1);
        if (o.parent == e.index) {
            f.Error("an object cannot be its own parent");
            // Clearing it keeps CheckParentChains() from reporting the same object a second time.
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
    // Needs the descriptors of all objects, since it follows their parents through m_file.objects.
    CheckParentChains(entries);
    // The second pass: a collision event is valid only if its object is stored, which can be told
    // only once the first pass is complete.
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        if (json_object* events = f.Array("events")) Events(f, e, events);
    }
}

// Walks up from each object and stops at -1 or at an index already seen. If 0 has parent 1 and 1
// has parent 0, the walk from 0 sees 1, then 0 again: the error is added and the parent of 0
// becomes -1. The walk from 1 then ends at 0, so this loop is reported once. The slots can be
// dereferenced because "parent" was resolved through m_objects, whose objects have all been
// stored.
void Builder::CheckParentChains(const std::vector<Entry>& entries) {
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

// An event is "<Event>_<sub-type>" or the compiled function's whole name; a
// collision event may name the other object instead of its index.
void Builder::Events(Fields& f, const Entry& e, json_object* list) {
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
        // 11 is the length of "vtl_Object_". For the object Wall, "vtl_Object_Wall_Step_0" is cut
        // to "Step_0", and the short form is left as it is.
        if (text.compare(0, 11, "vtl_Object_") == 0) {
            if (text.compare(0, prefix.size(), prefix) != 0) {
                f.Error(where + " \"" + text + "\" belongs to another object (expected " + prefix +
                        "...)");
                continue;
            }
            rest = text.substr(prefix.size());
        }
        // Cut at the first underscore, so the name after "Collision_" may hold more of them:
        // "Collision_big_wall" gives "Collision" and "big_wall".
        const size_t cut = rest.find('_');
        const int type = cut == std::string::npos ? -1 : EventTypeFromName(rest.substr(0, cut));
        const std::string subText = cut == std::string::npos ? "" : rest.substr(cut + 1);
        int32_t sub = -1;
        // Digits are tried first. This cannot hide an object's name, since IsIdentifier() refuses
        // names that begin with a digit.
        if (AllDigits(subText)) {
            sub = std::stoi(subText);
        } else if (type >= 0 && std::string(vtwriter::EventTypeName(type)) == "Collision") {
            const auto it = m_objects.find(subText);
            if (it == m_objects.end()) {
                f.Error(where + " \"" + text + "\": \"" + subText + "\" is not an object");
                continue;
            }
            sub = it->second;
        }
        if (type < 0 || sub < 0) {
            f.Error(where + " \"" + text + "\" is not <Event>_<sub-type>, such as Step_0");
            continue;
        }
        if (!CheckSubType(f, where + " \"" + text + "\"", type, sub)) continue;
        // Compared by number, not by text: if Wall has index 3, "Collision_Wall" and "Collision_3"
        // are the same event and the second is refused.
        if (!seen.insert({type, sub}).second) {
            f.Error(where + " \"" + text + "\" is given twice");
            continue;
        }
        // The name is rebuilt from the numbers, so different spellings meet in one form: "Step_00"
        // becomes "Step_0", and a collision by name gets the index.
        const std::string code = prefix + vtwriter::EventTypeName(type) + "_" + std::to_string(sub);
        if (!m_codes.insert(code).second) {
            f.Error("code \"" + code + "\" is given twice");
            continue;
        }
        m_file.AddEvent(e.index, type, sub);
    }
}

// Limits the sub-type for alarms, the three keyboard events and collisions; other types pass with
// any number. Returns false with the error reported.
bool Builder::CheckSubType(Fields& f, const std::string& what, int type, int32_t sub) {
    const std::string name = vtwriter::EventTypeName(type);
    if (name == "Alarm" && sub > kMaxAlarm) {
        f.Error(what + ": alarms are numbered 0 to 11");
        return false;
    }
    if ((name == "Keyboard" || name == "KeyPress" || name == "KeyRelease") && sub > kMaxKey) {
        f.Error(what + ": keys are numbered 0 to 255");
        return false;
    }
    // Indices may have gaps, so the slot must be filled as well as in range: with objects 0 and 5
    // only, a collision with 3 is refused.
    if (name == "Collision" && (static_cast<size_t>(sub) >= m_file.objects.size() ||
                                !m_file.objects[static_cast<size_t>(sub)])) {
        f.Error(what + ": there is no object " + std::to_string(sub) + " to collide with");
        return false;
    }
    return true;
}

}  // namespace gamepack
