/*
 * Decodes the game's header record from its chunk into a GameHeaderInfo and keeps one process-wide
 * copy, with a few values derived from it. Header_Scan and GEN8_Load both have Header_Parse fill a
 * local struct and move it into the shared state only on success, so a failed read leaves the
 * earlier header in place. Header_Scan has to come first, because it sets the data generation and
 * the script-object switch that GEN8_Load uses without working them out again. The getters read
 * the shared copy and give the struct's defaults until a header is stored.
 */
#include "engine/data/game_header.h"

#include <cmath>
#include <cstring>

#include "engine/data/runner_load.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/script_objects.h"

namespace {

// The header as last read, and what the pre-scan derived from it: the data
// generation (800 after a header, 700 for "GEN7"/"GENL") and whether calls
// into extensions are off.
struct GameHeaderState {
    GameHeaderInfo info;
    int32_t dataGeneration = 0;
    bool externalCallsOff = false;
};
GameHeaderState g_header;

constexpr uint32_t kFixedPartSize = 100;  // formats 8 and later
constexpr uint32_t kOldRoomOrderAt = 44;  // formats below 8

// The word at this position is the offset of the string, not the string itself. A null result
// becomes an empty string, because a std::string must not be built from null.
std::string Text(CDataView& v, size_t at, const char* field) {
    const char* s = v.String(v.U32(at, field), field);
    return s ? s : "";
}

}  // namespace

const GameHeaderInfo& Header_Info() {
    return g_header.info;
}

// The id holds until the next stored header or Header_Reset, both of which replace the whole info
// struct.
void Header_SetGameId(uint32_t id) {
    g_header.info.gameId = id;
}

// The two switches in header_flags.h live outside g_header, so they are cleared here too;
// otherwise they would carry over from the last game.
void Header_Reset() {
    g_header.info = GameHeaderInfo{};
    g_header.dataGeneration = 0;
    g_header.externalCallsOff = false;
    Header_SetSecondGeneration(false);
    Header_SetBytecodeFormat(false);
}

int32_t Header_FormatVersion() {
    return g_header.info.formatVersion;
}
int32_t Header_DataGeneration() {
    return g_header.dataGeneration;
}
void Header_SetDataGeneration(int32_t generation) {
    g_header.dataGeneration = generation;
}
uint64_t Header_FeatureMask() {
    return g_header.info.featureMask;
}
// The bit is stored inverted. The default of 1 in debugOff means debug mode is off until a header
// says otherwise.
bool Header_DebugMode() {
    return (g_header.info.debugOff & 1) == 0;
}
bool Header_ExternalCallsOff() {
    return g_header.externalCallsOff;
}

// Adds up the optional tail fields in file order. Format 9 gives 100, format 12 gives 100 + 4 + 8
// + 8 = 120, and format 14 gives 128. Header_Parse steps through the same tail with its own
// position, so a field added in one must be added in the other.
uint32_t Header_RoomOrderOffset(int32_t format) {
    if (format < 8) return kOldRoomOrderAt;
    uint32_t at = kFixedPartSize;
    if (format >= 10) at += 4;  // display name
    if (format >= 11) at += 8;  // unused
    if (format >= 12) at += 8;  // feature mask
    if (format >= 13) at += 4;  // Steam application id
    if (format >= 14) at += 4;  // debugger port
    return at;
}

bool Header_Parse(CDataView& v, GameHeaderInfo* h) {
    const size_t base = v.ChunkBegin();
    *h = GameHeaderInfo{};
    h->recordOffset = static_cast<uint32_t>(base);
    // Two bytes are checked first because the format byte decides how long the rest of the record
    // must be.
    if (!v.CheckInChunk(base, 2, "header record")) return false;
    h->debugOff = v.U8(base, "debug flag");
    h->formatVersion = v.U8(base + 1, "format version");
    const int32_t format = h->formatVersion;
    // Every fixed field up to the room-order count must lie in the chunk.
    const uint32_t roomOrderAt = Header_RoomOrderOffset(format);
    // The extra 4 bytes cover the count word itself: format 14 needs 132 bytes, formats below 8
    // need 48.
    if (!v.CheckInChunk(base, roomOrderAt + 4, "header record")) return false;
    h->gameFileName = Text(v, base + 4, "game file name");
    h->configName = Text(v, base + 8, "configuration name");
    h->lastInstanceId = v.U32(base + 12, "last instance id");
    h->lastTileId = v.U32(base + 16, "last tile id");
    h->gameId = v.U32(base + 20, "game id");
    if (const uint8_t* id = v.Bytes(base + 24, 16, "identifier"))
        std::memcpy(h->identifier, id, 16);
    h->projectName = Text(v, base + 40, "project name");
    // Below format 8 this same word is read again further down as the room count.
    h->projectGeneration = v.I32(base + 44, "project generation");

    // Older formats skip this block and keep the struct's defaults, such as an 800 x 480 window
    // and info flags of 2.
    if (format >= 8) {
        h->windowWidth = v.U32(base + 60, "window width");
        h->windowHeight = v.U32(base + 64, "window height");
        h->infoFlags = v.U32(base + 68, "info flags");
        if (const uint8_t* r = v.Bytes(base + 72, 28, "reserved words"))
            std::memcpy(h->reserved72, r, 28);
        size_t at = base + kFixedPartSize;
        if (format >= 10) {
            h->displayName = Text(v, at, "display name");
            at += 4;
        }
        if (format >= 11) at += 8;
        if (format >= 12) {
            h->featureMask = v.U64(at, "feature mask");
            at += 8;
        }
        if (format >= 13) {
            h->steamAppId = v.U32(at, "Steam application id");
            at += 4;
        }
        if (format >= 14) h->debuggerPort = v.U32(at, "debugger port");
    }
    const uint32_t count = v.ListCount(base + roomOrderAt, 4, "room order");
    h->roomOrder.reserve(count);
    for (uint32_t i = 0; i < count && !v.Failed(); ++i)
        h->roomOrder.push_back(v.I32(base + roomOrderAt + 4 + 4 * size_t{i}, "room order"));
    if (format >= 14) {
        // The game speed follows the room order where the chunk still holds it.
        const size_t at = base + roomOrderAt + 4 + 4 * size_t{count};
        // With format 14 and 3 rooms the speed would start at base + 128 + 4 + 12 = base + 144, so
        // the chunk must reach base + 152. A missing or rejected speed is no error; gameSpeed just
        // stays 0.
        if (at + 8 <= v.ChunkEnd()) {
            const double speed = v.F64(at, "game speed");
            if (std::isfinite(speed) && speed > 0.0 && speed <= 2147483647.0) h->gameSpeed = speed;
        }
    }
    // The reads above are not tested one by one; this single check catches a failure in any of
    // them before the record counts as present.
    if (v.Failed()) return false;
    // Done in the parser so that the scan and the main walk both see the full-screen bit cleared.
    if (CommandLine_Settings().inAWindow) h->infoFlags &= ~kInfoFullScreen;
    h->present = true;
    return true;
}

bool Header_Scan(CDataView& v) {
    DebugConsole.Output("Get Header Information\n");
    GameHeaderInfo h;
    if (!Header_Parse(v, &h)) return false;
    g_header.info = std::move(h);
    ScriptObjects.on = (g_header.info.infoFlags & kInfoScriptObjects) != 0;
    // Any one of the three is enough: the header's flag, a launched game, or the Steam setting.
    g_header.externalCallsOff = (g_header.info.infoFlags & kInfoExternalCallsOff) != 0 ||
                                RuntimeErrors.launchedGame || CommandLine_Settings().steam;
    // Format 14 is the last without bytecode. VARI_Load and FuncChunk_Load choose their record
    // layout by this flag, so it must be set before they run.
    Header_SetBytecodeFormat(g_header.info.formatVersion > 14);
    g_header.dataGeneration = 800;
    if (g_header.info.gameSpeed > 0.0 && DataLoadHooks.setGameSpeed)
        DataLoadHooks.setGameSpeed(g_header.info.gameSpeed);
    DebugConsole.Output("InitVTLFunctions\n");
    Header_SetSecondGeneration(g_header.info.projectGeneration > 1);
    if (DataLoadHooks.registerBuiltins) DataLoadHooks.registerBuiltins();
    return true;
}

bool GEN8_Load(CDataView& v) {
    GameHeaderInfo h;
    if (!Header_Parse(v, &h)) return false;
    // The pre-scan has set the derived switches; the walk takes the record again
    // (a second load may bring another header) and hands the room data on.
    const int32_t generation = g_header.dataGeneration;
    g_header.info = std::move(h);
    g_header.dataGeneration = generation;
    // Called after the new header is stored, so a hook that uses the getters sees the same values
    // as its argument.
    if (DataLoadHooks.headerRead) DataLoadHooks.headerRead(g_header.info);
    if (ScriptObjects.on && DataLoadHooks.initScriptObjects) DataLoadHooks.initScriptObjects();
    return true;
}
