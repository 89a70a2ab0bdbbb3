/*
 * Reads an optional debug file beside the game file and remembers where its useful chunks start.
 * Loading fills a local record and moves it into the one global only after the container check and
 * the chunk walk, so the getters see either a complete companion or an empty one. They return
 * offsets into the kept image, which a new load or a free makes stale.
 */
#include "engine/data/debug_companion.h"

#include <vector>

#include "engine/data/chunk_container.h"
#include "engine/runtime/console.h"
#include "engine/support/file_reader.h"

namespace {

struct Companion {
    std::vector<uint8_t> image;
    size_t debugInfo = 0, instanceNames = 0, scriptInfo = 0;
    int32_t instanceNameCount = 0;
};
Companion g_companion;

// Assembles the word byte by byte, lowest first, so neither alignment nor the host's byte order
// matters: 02 01 00 00 gives 258.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// A dot before the last separator belongs to a directory: "maps/game.bin" gives
// "maps/game.zkdebug", but "maps.v2/game" gives "".
std::string DebugCompanion_Name(const std::string& gameFile) {
    const size_t slash = gameFile.find_last_of("/\\");
    const size_t dot = gameFile.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return gameFile.substr(0, dot) + ".zkdebug";
}

bool DebugCompanion_Load(const std::string& path) {
    // The old companion goes first, so a failed load leaves none rather than the previous game's.
    DebugCompanion_Free();
    Companion c;
    std::string error;
    if (!File_ReadBytes(path.c_str(), FileKind::DebugCompanion, &c.image, &error)) {
        ErrorConsole.Output("Debug file not used: %s\n", error.c_str());
        return false;
    }
    if (!Chunk_CheckContainer(c.image.data(), c.image.size(), &error)) {
        DebugConsole.Output("Debug file %s not used: %s\n", path.c_str(), error.c_str());
        return false;
    }
    ChunkCursor cursor(c.image.data(), c.image.size());
    for (ChunkSpan chunk; cursor.Next(&chunk);) {
        DebugConsole.Output("Process Chunk: %s   %d\n", chunk.tag,
                            static_cast<int32_t>(chunk.length));
        if (chunk.length < 4) continue;  // every kept chunk starts with a word
        // The offset skips the chunk's first word. It counts from the start of the image, so a
        // chunk that was found never has offset 0, the value for absent. If a tag repeats, the
        // last chunk wins.
        if (chunk.tagWord == ChunkTag("DBGI")) {
            c.debugInfo = chunk.data + 4;
        } else if (chunk.tagWord == ChunkTag("INST")) {
            c.instanceNameCount = static_cast<int32_t>(ReadU32(c.image.data() + chunk.data));
            c.instanceNames = chunk.data + 4;
        } else if (chunk.tagWord == ChunkTag("SCPT")) {
            c.scriptInfo = chunk.data + 4;
        }
    }
    g_companion = std::move(c);
    return true;
}

void DebugCompanion_Free() {
    g_companion = Companion{};
}

const uint8_t* DebugCompanion_Image() {
    return g_companion.image.empty() ? nullptr : g_companion.image.data();
}
size_t DebugCompanion_Size() {
    return g_companion.image.size();
}
size_t DebugCompanion_DebugInfo() {
    return g_companion.debugInfo;
}
size_t DebugCompanion_InstanceNames() {
    return g_companion.instanceNames;
}
int32_t DebugCompanion_InstanceNameCount() {
    return g_companion.instanceNameCount;
}
size_t DebugCompanion_ScriptInfo() {
    return g_companion.scriptInfo;
}
