// The builder's order of work and its shared steps: names, indices,
// references between resources, files and code entries.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tools/gamepack/builder.h"

namespace gamepack {

namespace {

// Object, room and other resource indices share the instance-target space
// below 100000 with nothing else.
constexpr int32_t kMaxResourceIndex = 99999;

}  // namespace

// Accepts letters, digits and underscores, not starting with a digit; an empty name is refused.
// The cast to unsigned char is needed because the character tests are undefined for negative
// values.
bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool ParseColour(json_object* v, uint32_t* bgr) {
    // A number is taken as it stands, with blue in the high byte and red in the low one, and its
    // bytes are not swapped.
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
    // The text is red first, so its outer bytes are exchanged: "#FF8000" is read as 0xFF8000 and
    // becomes 0x0080FF.
    const uint32_t rgb = static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
    *bgr = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
    return true;
}

// Code entries come in this order: scripts, global initialisers, timeline
// moments, object events, room and instance creation code. Art goes onto the
// texture pages last, once every image is known.
void Builder::Run() {
    m_file.header.formatVersion = 15;
    m_file.header.projectGeneration = 1;
    // The order also carries dependencies: Sounds() reads the option flags, and Objects() resolves
    // names that Sprites() has entered.
    Game();
    Options();
    Sprites();
    Backgrounds();
    Fonts();
    Sounds();
    Paths();
    Shaders();
    Scripts();
    GlobalInitialisers();
    Timelines();
    Objects();
    Rooms();
    RoomOrder();
    Variables();
    std::string error;
    // Packing errors concern the pages as a whole, so they are reported under "texture pages" and
    // not under an entry.
    if (!m_packer.Pack(m_file, &error)) m_messages.Add("texture pages", error);
}

// Names are unique across all kinds that pass through here, so a sprite and an object cannot share
// one. The first owner keeps the name, and its kind is quoted in the error.
bool Builder::ClaimName(Fields& f, const std::string& name, const char* kind) {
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

// Reads one section in three steps: collect the valid entries, give free indices to those without
// one, then publish the names and sort. Bad entries are reported and left out, so the result may
// be shorter than the section.
std::vector<Builder::Entry> Builder::Indexed(const std::string& kind, const char* what,
                                             NameTable& table, bool indexRequired) {
    std::vector<Entry> entries;
    std::map<int32_t, std::string> byIndex;
    for (const DescriptionEntry& d : m_description.Entries(kind)) {
        Entry e;
        e.json = d.json;
        e.where = d.where;
        std::optional<std::string> name;
        std::optional<int64_t> index;
        Fields f(json_object_is_type(d.json, json_type_string) ? nullptr : d.json, e.where,
                 m_messages);
        if (json_object_is_type(d.json, json_type_string) && !indexRequired) {
            name = json_object_get_string(d.json);  // a name alone
        } else {
            if (!f.IsObject()) continue;
            // When the index is optional, an absent one leaves e.index unset, and the second step
            // recognises such an entry by its negative index.
            index = f.Integer("index", 0, kMaxResourceIndex, indexRequired);
            name = f.String("name", true);
            if (!name || (indexRequired && !index)) continue;
        }
        // The name is claimed before the index is tested, so an entry refused for a duplicate
        // index still keeps its name taken.
        if (!ClaimName(f, *name, what)) continue;
        e.name = *name;
        e.where += " (" + e.name + ")";
        if (index) {
            e.index = static_cast<int32_t>(*index);
            const auto [it, fresh] = byIndex.emplace(e.index, e.name);
            if (!fresh) {
                m_messages.Add(e.where, "index " + std::to_string(e.index) +
                                            " is already used by " + it->second);
                continue;
            }
        }
        entries.push_back(e);
    }
    // Entries without an index take the lowest free ones, in description order.
    int32_t next = 0;
    // This waits until all stated indices are known, so that a free one is not given away too
    // early. With 0 and 2 stated, two entries without an index get 1 and 3.
    for (Entry& e : entries) {
        if (e.index >= 0) continue;
        while (byIndex.count(next)) ++next;
        e.index = next;
        byIndex.emplace(next, e.name);
    }
    // The table is complete before the caller builds its first resource, which is what lets
    // entries refer to later ones by name. m_resources is filled before the sort and so keeps
    // description order.
    for (const Entry& e : entries) {
        table[e.name] = e.index;
        m_resources.push_back(ResourceName{e.name, e.index});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.index < b.index; });
    return entries;
}

// An absent key and an unknown name both give no value, but only the unknown name is reported
// here. Callers such as Objects() turn either into -1.
std::optional<int32_t> Builder::Lookup(Fields& f, const char* key, const NameTable& table,
                                       const char* what) {
    const std::optional<std::string> name = f.String(key);
    if (!name) return std::nullopt;
    const auto it = table.find(*name);
    if (it == table.end()) {
        f.Error(std::string("\"") + key + "\" names \"" + *name + "\", which is not " + what);
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string> Builder::FindFile(Fields& f, const char* key, bool required) {
    const std::optional<std::string> name = f.String(key, required);
    if (!name) return std::nullopt;
    return FindFileNamed(f, key, *name);
}

std::optional<std::string> Builder::FindFileNamed(Fields& f, const char* key,
                                                  const std::string& name) {
    namespace fs = std::filesystem;
    // A name is looked up inside the description's folder and the file
    // folders only: an absolute name or one that climbs out would let a
    // description pack any file of the machine.
    const fs::path given(name);
    // Normalising first exposes a climb hidden inside the name: "a/../../b" becomes "../b" and is
    // refused, while "a/../b" becomes "b" and passes.
    const fs::path normal = given.lexically_normal();
    if (given.is_absolute() || (!normal.empty() && *normal.begin() == "..")) {
        f.Error(std::string("\"") + key + "\" names \"" + name +
                "\", which is not a relative name inside its folder");
        return std::nullopt;
    }
    std::error_code ec;
    // The description's own folder comes first, then the file folders in their given order; the
    // first folder that has the file wins.
    std::vector<std::string> folders{m_description.BaseDirectory()};
    folders.insert(folders.end(), m_settings.fileDirectories.begin(),
                   m_settings.fileDirectories.end());
    std::string searched;
    for (const std::string& folder : folders) {
        const fs::path path = fs::path(folder) / name;
        // With the error code argument, a failing lookup counts as not found and the search goes
        // on, where the other form would throw.
        if (fs::is_regular_file(path, ec)) return path.string();
        searched += (searched.empty() ? "" : ", ") + folder;
    }
    f.Error(std::string("\"") + key + "\" names \"" + name + "\", which is in none of " + searched);
    return std::nullopt;
}

// Returns the page entry number from the packer, or -1 with an error when the image is larger than
// a page. An image with its own page is not held to that limit.
int Builder::AddImage(Fields& f, const vtwriter::RgbaImage& image, bool trim, bool ownPage) {
    if (!ownPage && !m_packer.Fits(image.width, image.height)) {
        const std::string side = std::to_string(m_packer.PageSide());
        f.Error("an image of " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " pixels does not fit on a " + side + " x " + side +
                " texture page");
        return -1;
    }
    return m_packer.Add(m_file, image, trim, ownPage);
}

// m_codes holds the code names of all kinds, object events included, so two code entries cannot
// share a name. Returns the number of the new entry, or -1 after reporting a duplicate.
int Builder::AddCode(Fields& f, const std::string& name) {
    if (!m_codes.insert(name).second) {
        f.Error("code \"" + name + "\" is given twice");
        return -1;
    }
    return m_file.AddCode(name);
}

}  // namespace gamepack
