// The general-information header ("GEN8", also "GEN7" and "GENL") and the
// process-wide values derived from it.
//
// Header record (offsets from the chunk data):
//   0 u8 debug-off flag (bit 0 clear = debug mode); 1 u8 data format version;
//   4 game file name; 8 configuration name (strings); 12 last instance id;
//   16 last tile id; 20 game id; 24 16-byte identifier; 40 project name;
//   44 project generation (> 1: second generation);
//   format >= 8: 60 window width; 64 window height; 68 info flags;
//   72..99 kept as they are;
//   100 tail, each field present from the format named: >= 10 display name,
//   >= 11 8 unused bytes, >= 12 u64 feature mask (else all ones), >= 13 Steam
//   application id, >= 14 debugger port;
//   then the room order {count, count room indices}; >= 14: then, when the
//   chunk holds it, the game speed (f64 frames per second).
// Below format 8 the room-order count stands at 44, the same word that is
// tested as the project generation, and the window fields are absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDataView;

// Info-flag bits the loader itself consults.
constexpr uint32_t kInfoFullScreen = 1u << 0;
constexpr uint32_t kInfoExternalCallsOff = 1u << 12;
constexpr uint32_t kInfoScriptObjects = 1u << 15;

struct GameHeaderInfo {
    bool present = false;       // a header chunk was read
    uint32_t recordOffset = 0;  // image offset of the header record
    uint8_t debugOff = 1;
    int32_t formatVersion = 0;
    std::string gameFileName;
    std::string configName;
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint32_t gameId = 0;
    uint8_t identifier[16] = {};
    std::string projectName;
    int32_t projectGeneration = 0;
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 2;
    uint8_t reserved72[28] = {};
    std::string displayName = "Made with Vantor: Kadmor";
    uint64_t featureMask = ~0ull;
    uint32_t steamAppId = 0;
    uint32_t debuggerPort = 6502;
    std::vector<int32_t> roomOrder;
    // Frames per second of the game-speed clock; 0 when none is given (the
    // field absent, or not a positive finite rate within an int32).
    double gameSpeed = 0.0;
};

// The switches derived from the header (second generation, bytecode format)
// are in header_flags.h; the pre-scan sets them.

// The header as last read (defaults before any).
const GameHeaderInfo& Header_Info();
// Back to the defaults before any header.
void Header_Reset();
// A loaded saved game puts back the game id it was saved with (game_id).
void Header_SetGameId(uint32_t id);

int32_t Header_FormatVersion();
// 800 after the pre-scan met a header; 700 once the main walk meets "GEN7"/"GENL".
int32_t Header_DataGeneration();
void Header_SetDataGeneration(int32_t generation);
// The 64-bit feature mask (every bit set for formats below 12).
uint64_t Header_FeatureMask();
bool Header_DebugMode();
bool Header_ExternalCallsOff();

// Position of the room-order count inside the header record for a format.
uint32_t Header_RoomOrderOffset(int32_t formatVersion);

// Reads a header record with every field checked against its chunk; false
// with the view's error when a field lies outside it.
bool Header_Parse(CDataView& view, GameHeaderInfo* out);

// The pre-scan's header step: reads the header, sets the derived values, hands
// a given game speed to the game-speed clock (before any chunk is loaded) and
// registers the built-in functions (once the second-generation flag is known).
bool Header_Scan(CDataView& view);
// The main walk's header step.
bool GEN8_Load(CDataView& view);
