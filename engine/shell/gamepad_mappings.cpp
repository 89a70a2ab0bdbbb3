// Sections: [values] [lines] [texts and files] [lookup and listing]
#include "engine/shell/gamepad_mappings.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/support_various.h"
#include "engine/support/save_area.h"

// The list linked through next owns the entries; newest only points into it. Code that frees an
// entry must therefore also drop its index key, which is why GamepadMappings_Clear empties both
// together.
CGamepadMappingDatabase GamepadMappings;

// A name's position is its index in an entry's bindings: ControlOf returns that position when a
// line is parsed, and GamepadMappings_Text uses it to name a binding again. Moving a name moves
// its binding slot with it.
const char* const kGamepadControlNames[kGamepadControls] = {
    "a",
    "b",
    "x",
    "y",
    "leftshoulder",
    "rightshoulder",
    "lefttrigger",
    "righttrigger",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "leftx",
    "lefty",
    "rightx",
    "righty",
    "back",
};

namespace {

constexpr char kEnvVariable[] = "SDL_GAMECONTROLLERCONFIG";
constexpr char kMappingFile[] = "gamecontrollerdb.txt";
// The platform this system reports to games (os_type), which lookups match.
constexpr int32_t kLookupPlatform = MAPPING_PLATFORM_MACOS;

// ASCII letters only, with no use of the locale, so the same text gives the same key on every
// system; other bytes pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The one place that forms a key of newest, so that storing and looking up agree. A GUID of
// "030000004C05..." on Mac OS X gives "030000004c05.../1". A line that names no platform is stored
// under "/-1", which FindFromGUID does not ask for.
std::string IndexKey(const std::string& guid, int32_t platform) {
    std::string key;
    key.reserve(guid.size() + 4);
    for (char c : guid) key.push_back(Lower(c));
    key.push_back('/');
    key += std::to_string(platform);
    return key;
}

// [values] --------------------------------------------------------------------

// Decimal digits from at up to end, with an optional sign when signed; false
// beyond 32 bits. Reading stops at the first other character; no digits
// read 0.
bool ReadNumber(std::string_view text, size_t at, bool allowSign, int32_t* out) {
    bool negative = false;
    if (allowSign && at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // The limit is checked after each digit, so the 64-bit value stays far from overflowing
    // however many digits follow. The check comes before the sign is applied: "-2147483647" is
    // read, "-2147483648" is refused.
    int64_t value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT32_MAX) return false;
    }
    *out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

}  // namespace

// The first letter picks the form. "b13" becomes button 13 with hatMask -1; "h0.8" becomes hat 0
// with mask 8. Numbers are read into locals and the members are set only after a successful read,
// which is what keeps a refused value from disturbing an earlier binding.
bool SGamepadEntry::FromString(const char* value, size_t len) {
    const std::string_view v(value, len);
    int32_t index = 0, mask = 0;
    bool ok = false;
    if (!v.empty() && (v[0] == 'b' || v[0] == 'a')) {
        ok = ReadNumber(v, 1, true, &index);
        if (ok) {
            kind = v[0] == 'b' ? MAPPING_BUTTON : MAPPING_AXIS;
            // Resets the mask, since the same control may have been bound to a hat by an earlier
            // field of the line.
            hatMask = -1;
        }
    } else if (!v.empty() && v[0] == 'h') {
        // h, one hat digit, ".", then the mask's digits: nothing shorter.
        ok = v.size() >= 4 && IsDigit(v[1]) && v[2] == '.' && IsDigit(v[3]) &&
             ReadNumber(v, 3, false, &mask);
        if (ok) {
            kind = MAPPING_HAT;
            index = v[1] - '0';
            hatMask = mask;
        }
    }
    if (!ok) {
        // The value is a slice of a longer line with no zero at its end, so the length has to be
        // passed with it.
        ReleaseConsole.Output("Unable to parse gamepad mapping value - %.*s\n", static_cast<int>(len),
                              value);
        return false;
    }
    this->index = index;
    return true;
}

// [lines] ---------------------------------------------------------------------

SGamepadMapping::SGamepadMapping(std::string guidText, std::string nameText)
    : guid(std::move(guidText)), name(std::move(nameText)) {}

namespace {

void LogUnparsedLine(const char* text, size_t len) {
    const size_t shown = len < kMappingLineLimit ? len : kMappingLineLimit;
    ReleaseConsole.Output("Unable to parse mapping string - %.*s\n", static_cast<int>(shown), text);
}

// Whole names are compared, not parts of them. Any other value, even an empty one, counts as
// Windows; such an entry is listed but not found by FindFromGUID, which matches Mac OS X only.
int32_t PlatformOf(std::string_view value) {
    if (SameIgnoringCase(value, "mac os x")) return MAPPING_PLATFORM_MACOS;
    if (SameIgnoringCase(value, "linux")) return MAPPING_PLATFORM_LINUX;
    return MAPPING_PLATFORM_WINDOWS;
}

int32_t ControlOf(std::string_view key) {
    for (int32_t i = 0; i < kGamepadControls; ++i)
        if (SameIgnoringCase(key, kGamepadControlNames[i])) return i;
    return -1;
}

// The fields after the name: key:value pairs up to a field without a colon.
void ParseFields(SGamepadMapping* entry, std::string_view fields) {
    // For "a:b1,b:b0," the loop binds control 0 to button 1 and control 1 to button 0; the
    // trailing comma leaves at equal to the size and ends it. When a key is repeated, the last
    // value that parses wins.
    size_t at = 0;
    while (at < fields.size()) {
        size_t end = fields.find(',', at);
        if (end == std::string_view::npos) end = fields.size();
        const std::string_view field = fields.substr(at, end - at);
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view key = field.substr(0, colon);
        const std::string_view value = field.substr(colon + 1);
        if (SameIgnoringCase(key, "platform")) {
            entry->platform = PlatformOf(value);
        } else if (!value.empty()) {
            const int32_t control = ControlOf(key);
            // Unknown keys are passed over without a message. The result of FromString is not
            // needed: a refused value has been logged there, and the fields after it are still
            // read.
            if (control >= 0) entry->bindings[control].FromString(value.data(), value.size());
        }
        at = end + 1;
    }
}

}  // namespace

// Splits the line at its first two commas. With a 32-character GUID and the name "PS3 Controller",
// first is 32 and second is 47, so the name is the 14 characters from 33. Null text is treated as
// an empty line and refused. A line of exactly kMappingLineLimit bytes is still accepted.
SGamepadMapping* SGamepadMapping::CreateFromString(const char* text, size_t len, bool quiet) {
    const std::string_view line(text ? text : "", text ? len : 0);
    const size_t first = line.find(',');
    const size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
    if (second == std::string_view::npos || line.size() > kMappingLineLimit) {
        if (!quiet) LogUnparsedLine(line.data(), line.size());
        return nullptr;
    }
    // The entry joins the database before its fields are read: a line with
    // a GUID and a name makes an entry whatever its fields hold.
    auto* entry = new SGamepadMapping(std::string(line.substr(0, first)),
                                      std::string(line.substr(first + 1, second - first - 1)));
    // Put in front, so the list runs from newest to oldest. An older entry for the same GUID stays
    // in the list and in count; only the index moves on to the new one.
    entry->next = GamepadMappings.head;
    GamepadMappings.head = entry;
    ++GamepadMappings.count;
    ParseFields(entry, line.substr(second + 1));
    // Must follow ParseFields, because the key contains the platform and that is known only once
    // the fields are read.
    GamepadMappings.newest[IndexKey(entry->guid, entry->platform)] = entry;
    return entry;
}

// [texts and files] -----------------------------------------------------------

int32_t SGamepadMapping::CreateFromFileAsString(const char* bytes, int64_t length) {
    if (!bytes || length <= 0) return 0;
    const std::string_view text(bytes, static_cast<size_t>(length));
    int32_t made = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.empty() || line[0] != '#') {
            // A refused line is logged by CreateFromString and not counted, and reading goes on
            // with the next one.
            if (CreateFromString(line.data(), line.size())) ++made;
        }
        // A run of line breaks ends one line.
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string_view::npos) break;
    }
    return made;
}

namespace {

// The file at path, at most kMappingFileLimit bytes; false when it cannot
// be read or is larger.
bool ReadCapped(const char* path, std::string* out) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return false;
    // One byte more than the limit, so that a full read proves the file too large without asking
    // for its size first. The text is cut to the bytes really read afterwards.
    out->resize(static_cast<size_t>(kMappingFileLimit) + 1);
    const size_t got = std::fread(out->data(), 1, out->size(), file.get());
    if (got > static_cast<size_t>(kMappingFileLimit)) {
        ReleaseConsole.Output("Gamepad mapping file %s is larger than %lld bytes; not read\n", path,
                              static_cast<long long>(kMappingFileLimit));
        out->clear();
        return false;
    }
    out->resize(got);
    return true;
}

}  // namespace

bool GamepadMappings_ReadFile(const char* name, std::string* text) {
    if (!name || !*name) return false;
    char path[4096];
    // The save area is asked first, so a file there hides the bundle's one completely; the two are
    // not merged. The bundle is also tried when the save area path cannot be formed.
    bool found = SaveFileExists(name) && MakeSaveAreaPath(path, sizeof path, name);
    if (!found) found = BundleFileExists(name) && MakeBundlePath(path, sizeof path, name);
    return found && ReadCapped(path, text);
}

int32_t SGamepadMapping::CreateFromFile(const char* name) {
    std::string text;
    if (!GamepadMappings_ReadFile(name, &text)) return 0;
    return CreateFromFileAsString(text.data(), static_cast<int64_t>(text.size()));
}

void GamepadMappings_Fill() {
    // The order sets the precedence: each later source puts its entries in front and takes over
    // the index keys it shares with earlier ones.
    const char* builtin = GamepadMappings_BuiltinText();
    SGamepadMapping::CreateFromFileAsString(
        builtin, static_cast<int64_t>(std::char_traits<char>::length(builtin)));
    SGamepadMapping::CreateFromFile(kMappingFile);
    // The variable's whole value is one line, and says nothing when it fails.
    if (char* env = Support_GetEnv(kEnvVariable)) {
        // Line breaks inside the value do not split it, unlike in a file. The string belongs to
        // this function, which frees it after the entry has copied what it needs.
        SGamepadMapping::CreateFromString(env, std::char_traits<char>::length(env), true);
        VT_FREE(env);
    }
}

// [lookup and listing] --------------------------------------------------------

SGamepadMapping* SGamepadMapping::FindFromGUID(const uint8_t guid[16]) {
    // Each byte becomes two lower-case digits, high half first, in the order of the bytes: 0x03,
    // 0x00 gives "0300". The 32 characters then have the form that the GUIDs of mapping lines
    // have.
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        text.push_back(kHex[guid[i] >> 4]);
        text.push_back(kHex[guid[i] & 15]);
    }
    const auto found = GamepadMappings.newest.find(IndexKey(text, kLookupPlatform));
    return found == GamepadMappings.newest.end() ? nullptr : found->second;
}

std::string GamepadMappings_Text() {
    std::string text;
    // Walks the list, not the index, so entries that a newer one has replaced are written too.
    // Each binding is written in the form FromString reads, such as "a0", "b13" or "h0.4".
    for (const SGamepadMapping* e = GamepadMappings.head; e; e = e->next) {
        text += e->guid;
        text += ',';
        text += e->name;
        text += ",platform:";
        text += e->platform == MAPPING_PLATFORM_MACOS   ? "Mac OS X"
                : e->platform == MAPPING_PLATFORM_LINUX ? "linux"
                                                        : "Windows";
        text += ',';
        for (int32_t i = 0; i < kGamepadControls; ++i) {
            const SGamepadEntry& b = e->bindings[i];
            if (b.kind == MAPPING_UNBOUND) continue;
            text += kGamepadControlNames[i];
            text += ':';
            if (b.kind == MAPPING_AXIS) text += 'a' + std::to_string(b.index);
            if (b.kind == MAPPING_BUTTON) text += 'b' + std::to_string(b.index);
            if (b.kind == MAPPING_HAT)
                text += 'h' + std::to_string(b.index) + '.' + std::to_string(b.hatMask);
            text += ',';
        }
        text += '\n';
    }
    return text;
}

void GamepadMappings_Clear() {
    // Freed one by one: a long list must not recurse.
    for (SGamepadMapping* e = GamepadMappings.head; e;) {
        // Taken before the delete, as the entry's own next is gone after it.
        SGamepadMapping* next = e->next;
        delete e;
        e = next;
    }
    GamepadMappings.head = nullptr;
    GamepadMappings.count = 0;
    GamepadMappings.newest.clear();
}

CGamepadMappingDatabase::~CGamepadMappingDatabase() {
    // Only the entries need freeing here; the index is destroyed after this body and does not
    // touch the pointers it holds.
    for (SGamepadMapping* e = head; e;) {
        SGamepadMapping* next = e->next;
        delete e;
        e = next;
    }
}
