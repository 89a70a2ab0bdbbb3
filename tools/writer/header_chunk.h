// General-information header ("GEN8") and options ("OPTN") chunks.
//
// Header layout (offsets from the chunk data):
//   0 u8 debug-off flag; 1 u8 data format version; 2 u16 zero;
//   4 game file name (string); 8 configuration name (string);
//   12 last instance id; 16 last tile id; 20 game id; 24 16-byte identifier;
//   40 project name (string); 44 project generation;
//   48 12 zero bytes; 60 window width; 64 window height; 68 info flags;
//   72 28 bytes kept by the runner;
//   100 tail, each field present from the format named:
//       >= 10 display name (string); >= 11 8 zero bytes; >= 12 u64 feature
//       mask; >= 13 Steam app id; >= 14 debugger port;
//   then the room order {count, indices}; >= 14: then the game speed (f64,
//   when given), then any extra tail bytes.
// Formats below 8 end after offset 40: the room order count stands at 44, in
// the word that later formats use for the project generation.
//
// Options, new layout: 0 marker (negative); 4 layout version (2); 8 u64 flags;
// 16 number A; 20 window colour; 24..40 numbers B..F; 44 8 zero bytes;
// 52 data offset G; 56 switch H; 60 constant count; 64 {name, value} string
// pairs. Old layout: one word per option (see options writer).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

struct HeaderDesc {
    std::string tag = "GEN8";  // "GEN7" and "GENL" carry the same record
    uint8_t debugOff = 1;      // bit 0 clear = debug mode
    uint8_t formatVersion = 15;
    std::string gameFileName = "game";
    std::string configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    std::array<uint8_t, 16> identifier{};
    std::string projectName = "game";
    int32_t projectGeneration = 1;
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 2;
    std::array<uint8_t, 28> reserved72{};  // offsets 72..99
    std::string displayName = "game";
    uint64_t featureMask = ~0ull;
    uint32_t steamAppId = 0;
    uint32_t debuggerPort = 6502;
    std::vector<int32_t> roomOrder;
    // Frames per second of the game-speed clock; formats >= 14 only. 0 (or
    // any rate the runner cannot use) means none; nullopt leaves the field out.
    std::optional<double> gameSpeed = 0.0;
    std::vector<uint8_t> extraTail;  // after the game speed; formats >= 14 only
};

// The format switches other chunks follow for this header (the generation is
// the word at offset 44, which below format 8 is the room-order count).
FileFormat FormatOf(const HeaderDesc& header);

// File offset within the chunk data of the room-order count for a format.
uint32_t RoomOrderOffset(int formatVersion);

void WriteHeader(Context& c, const HeaderDesc& h);
Chunk HeaderChunk(HeaderDesc h);

// Option flag bits as the new layout packs them (bit n = option bit n).
namespace option_bit {
constexpr uint64_t kFullScreen = 1ull << 0;
constexpr uint64_t kAudioEngine = 1ull << 2;
constexpr uint64_t kCursorShown = 1ull << 4;
constexpr uint64_t kSetDisplayMode = 1ull << 7;
constexpr uint64_t kAbortOnError = 1ull << 21;
constexpr uint64_t kCollisionTree = 1ull << 26;
constexpr uint64_t kBoxRounding = 1ull << 27;
}  // namespace option_bit

// Defaults of a freshly reset runner: bits 4, 9..14, 16 and 18.
constexpr uint64_t kDefaultOptionFlags = (1ull << 4) | (0x3Full << 9) | (1ull << 16) | (1ull << 18);

struct OptionsDesc {
    bool newLayout = true;
    int32_t marker = -1;        // new layout: must be negative
    int32_t layoutVersion = 2;  // new layout: the runner reads only 2
    uint64_t flags = kDefaultOptionFlags;
    int32_t numberA = 100;
    int32_t windowColour = 0xffffff;
    int32_t numberB = 0, numberC = 0, numberD = 0, numberE = 0, numberF = 0;
    uint32_t dataOffsetG = 0;  // raw file offset, 0 = none
    int32_t switchH = 0;
    std::vector<std::pair<std::string, std::string>> constants;  // name, value text
};

void WriteOptions(Context& c, const OptionsDesc& o);
Chunk OptionsChunk(OptionsDesc o);

}  // namespace vtwriter
