// gamedump FILE: prints the chunk list, the header, the options and the
// records of every chunk it knows. The file is first loaded the way the
// runner loads it; a file the loader rejects is reported with the loader's
// message and exit status 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/data/runner_load.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/file_reader.h"
#include "tools/gamedump/dump.h"

namespace {

struct Section {
    const char* tag;
    void (*dump)(Dumper&, const ChunkSpan&);
};
// clang-format off
const Section kSections[] = {
    {"GEN8", DumpHeader},      {"GEN7", DumpHeader},      {"GENL", DumpHeader},
    {"OPTN", DumpOptions},     {"SOND", DumpSounds},      {"AGRP", DumpAudioGroups},
    {"SPRT", DumpSprites},     {"BGND", DumpBackgrounds}, {"PATH", DumpPaths},
    {"SCPT", DumpScripts},     {"GLOB", DumpGlobalInitialisers},
    {"FONT", DumpFonts},       {"TMLN", DumpTimelines},   {"OBJT", DumpObjects},
    {"ROOM", DumpRooms},       {"TPAG", DumpPageEntries}, {"TXTR", DumpTextures},
    {"CODE", DumpCode},        {"VARI", DumpVariables},   {"FUNC", DumpFunctions},
    {"STRG", DumpStrings},     {"AUDO", DumpAudio},       {"EMBI", DumpEmbeddedImages},
};
// clang-format on

int Usage() {
    std::fprintf(stderr, "usage: gamedump FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) return Usage();
    std::vector<uint8_t> bytes;
    std::string readError;
    if (!File_ReadBytes(argv[1], FileKind::GameData, &bytes, &readError)) {
        std::fprintf(stderr, "gamedump: %s\n", readError.c_str());
        return 1;
    }

    // The loader's own checks first, with the engine wired as the runner wires
    // it; its log lines stay quiet.
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    const bool loaded = LoadGameFromMemory(bytes.data(), bytes.size());
    if (!loaded) {
        Console_SetSilent(false);
        std::fprintf(stderr, "gamedump: %s: %s\n", argv[1], LoadGame_Error().c_str());
        return 1;
    }
    // The modules' shutdown lines stay quiet too.
    Modules_Free(Engine_Modules());
    Console_SetSilent(false);

    std::vector<ChunkSpan> chunks;
    std::string error;
    Chunk_ReadDirectory(bytes.data(), bytes.size(), &chunks, &error);
    std::printf("%zu bytes, %zu chunks\n", bytes.size(), chunks.size());
    for (const ChunkSpan& c : chunks) std::printf("  %s  length %u\n", c.tag, c.length);

    Dumper d(bytes.data(), bytes.size(), stdout);
    d.Prepare(chunks);
    for (const ChunkSpan& c : chunks) {
        for (const Section& s : kSections) {
            if (c.tagWord != ChunkTagWord(s.tag) || c.length == 0) continue;
            std::printf("\n[%s]\n", c.tag);
            d.Enter(c);
            s.dump(d, c);
            if (d.Failed()) {
                std::fprintf(stderr, "gamedump: %s: %s\n", argv[1], d.v.Error().c_str());
                return 1;
            }
        }
    }
    // A dump that did not reach its destination (a full disk) is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "gamedump: writing the dump failed: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
