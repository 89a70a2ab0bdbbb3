// The gamepad mapping database: for a controller identified by its GUID and
// operating system, which raw button, axis or hat direction plays each of the
// 21 standard controls. Filled at start-up from the built-in mapping text,
// then "gamecontrollerdb.txt" (save area, else bundle), then the variable
// SDL_GAMECONTROLLERCONFIG; scripts add lines and files later. The newest
// entry wins for a GUID and platform.
//
// Text format (one controller per line, the SDL game-controller format):
//   GUID,name,key:value,key:value,...
// keys: the control names below (any case) and "platform" ("Windows",
// "Mac OS X", "Linux", any case). Values: "b<n>" button, "a<n>" axis,
// "h<d>.<mask>" hat d's direction bits. Lines starting "#" are comments; any
// run of CR and LF ends a line.
//
// Bad input is refused piece by piece, never read past:
// - a line without two commas, or longer than kMappingLineLimit bytes, makes
//   no entry ("Unable to parse mapping string - %s\n", the line cut to the
//   limit);
// - a value that is not one of the three forms leaves its control unbound
//   ("Unable to parse gamepad mapping value - %s", no line break); a hat
//   value needs its digit, "." and at least one mask digit; an index or mask
//   beyond 32 bits is refused the same way;
// - a field without a colon ends the line's fields; the entry stays.
// A file larger than kMappingFileLimit is not read.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

constexpr int32_t kGamepadControls = 21;
constexpr size_t kMappingLineLimit = 4096;
constexpr int64_t kMappingFileLimit = 16 * 1024 * 1024;

// The control names, in binding order.
extern const char* const kGamepadControlNames[kGamepadControls];

enum : int32_t {
    MAPPING_UNBOUND = 0,
    MAPPING_AXIS = 1,
    MAPPING_BUTTON = 2,
    MAPPING_HAT = 3,
};

// The platform values (the os_ constants).
enum : int32_t {
    MAPPING_PLATFORM_NONE = -1,
    MAPPING_PLATFORM_WINDOWS = 0,
    MAPPING_PLATFORM_MACOS = 1,
    MAPPING_PLATFORM_LINUX = 6,
};

// One control's binding.
struct SGamepadEntry {
    int32_t kind = MAPPING_UNBOUND;
    int32_t index = -1;
    int32_t hatMask = -1;

    // Fills the binding from a value of len bytes; false (the binding as it
    // was, the value logged) when the value is none of the forms.
    bool FromString(const char* value, size_t len);
};

// One database entry.
struct SGamepadMapping {
    SGamepadMapping(std::string guid, std::string name);

    SGamepadMapping* next = nullptr;  // the next older entry
    std::string guid;
    std::string name;
    int32_t platform = MAPPING_PLATFORM_NONE;
    SGamepadEntry bindings[kGamepadControls];

    // One mapping line of len bytes (it need not end in a zero): the new
    // entry at the head of the database, or null (logged unless quiet).
    static SGamepadMapping* CreateFromString(const char* text, size_t len, bool quiet = false);
    // A whole mapping text; the number of entries made.
    static int32_t CreateFromFileAsString(const char* bytes, int64_t length);
    // A mapping file: the save area's, else the bundle's; 0 when neither
    // has it or it is too large.
    static int32_t CreateFromFile(const char* name);
    // The newest entry for the 16 GUID bytes on this platform (Mac OS X, the
    // platform games see), or null.
    static SGamepadMapping* FindFromGUID(const uint8_t guid[16]);
};

// The database's record: the entries, newest first, and an index of the
// newest entry per lower-case GUID and platform.
struct CGamepadMappingDatabase {
    SGamepadMapping* head = nullptr;
    int32_t count = 0;
    std::unordered_map<std::string, SGamepadMapping*> newest;

    ~CGamepadMappingDatabase();
};
extern CGamepadMappingDatabase GamepadMappings;

// A mapping file's text (save area, else bundle); false when neither has it
// or it is larger than kMappingFileLimit.
bool GamepadMappings_ReadFile(const char* name, std::string* text);
// Every entry freed (shutdown, tests).
void GamepadMappings_Clear();
// The start-up filling: the built-in text, the file, the variable.
void GamepadMappings_Fill();
// The whole database as mapping text, newest entry first.
std::string GamepadMappings_Text();
// The program's own mapping text: the Linux mappings of SDL's game controller
// database, written at build time from the installed SDL2.
const char* GamepadMappings_BuiltinText();
