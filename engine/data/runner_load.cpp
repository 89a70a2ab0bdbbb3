// RunnerLoadGame, ScanGameHeader, LoadGameData, GraphicsInit_Step and what
// the loader keeps.
#include "engine/data/runner_load.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/background.h"
#include "engine/data/chunk_container.h"
#include "engine/data/chunk_walk.h"
#include "engine/data/code_chunks.h"
#include "engine/data/data_image.h"
#include "engine/data/debug_companion.h"
#include "engine/data/font.h"
#include "engine/data/game_header.h"
#include "engine/data/options.h"
#include "engine/data/options_ini.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/graphics/device.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"
#include "engine/support/save_area.h"

namespace {

// What one load leaves for the next step and for the accessors below. LoadGame_Free clears most of
// it but keeps firstFileName and the working directory; LoadGame_Reset clears those as well.
struct LoadState {
    CompiledGameLink* link = nullptr;  // memory-manager block
    std::string fileName;
    std::string firstFileName;
    // The reason for the latest failure. The scan and the chunk load write it only while it is
    // empty, so the earliest cause is the one reported.
    std::string error;
    // Set by a failed ScanGameHeader; LoadGameData then refuses to walk the chunks.
    bool scanFailed = false;
    std::unique_ptr<COptionsIni> optionsFile;
    // The game file's folder, ending in a separator, as working_directory
    // reads it; known once computed.
    std::string workingDirectory;
    bool workingDirectoryKnown = false;
};
LoadState g_load;

// "a/b/game" gives "a/b"; a bare file name gives an empty string, which the caller turns into ".".
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A fatal start-up failure: the launched game ends, or the process does
// (tests record the error and carry on).
void StartupFatal(const char* text) {
    Error_ShowWindow(text);
    RuntimeError_EndGame();
}

// Looks for options.ini beside the game file. A path without any separator has no folder to look
// in, so nothing is read.
void ReadOptionsFile(const std::string& gameFile) {
    const size_t slash = gameFile.find_last_of('/') != std::string::npos
                             ? gameFile.find_last_of('/')
                             : gameFile.find_last_of('\\');
    if (slash == std::string::npos) return;
    const std::string path = gameFile.substr(0, slash) + "/options.ini";
    DebugConsole.Output("Checking if INIFile exists at %s\n", path.c_str());
    if (!File_IsRegular(path)) return;
    if (g_load.optionsFile && RuntimeErrors.launchedGame) return;  // the first file stays
    DebugConsole.Output("INIFile %s Exists, loading....\n", path.c_str());
    // Loaded into a local object first, so a file that fails to load leaves the options already
    // held in place.
    auto ini = std::make_unique<COptionsIni>();
    if (!ini->LoadFile(path)) return;
    g_load.optionsFile = std::move(ini);
    if (DataLoadHooks.readVirtualButtons) DataLoadHooks.readVirtualButtons(path.c_str());
    RunnerLoadGame_ReadMacInfo(*g_load.optionsFile);
    RunnerLoadGame_ReadMacSection(*g_load.optionsFile);
}

// Where the data file comes from.
enum class Source { AsGiven, Bundle, SaveArea };

}  // namespace

// Picks the game's data source, records its name and folder, reads the side files and puts the
// bytes into the data image. Returns 0 on success and -1 when no image results. No chunk is parsed
// here: ScanGameHeader and then LoadGameData do that on the image.
int RunnerLoadGame(CompiledGame_GetLinkFn getLink) {
    CommandLineSettings& sw = CommandLine_Settings();
    DebugConsole.Output("RunnerLoadGame: %s\n", sw.gameFile.c_str());
    g_load.error.clear();
    g_load.scanFailed = false;

    // Allocated once and reused by later calls until LoadGame_Free releases it.
    if (!g_load.link)
        g_load.link = static_cast<CompiledGameLink*>(
            MemoryManager::Alloc(sizeof(CompiledGameLink), __FILE__, __LINE__, true));
    if (getLink) getLink(g_load.link);
    CompiledGame_ReceiveLink(g_load.link);

    Source source = Source::AsGiven;
    std::string path;
    // Embedded data wins over any file name. The executable's path then serves for messages, the
    // recorded name and the folder searched for options.ini; the bytes come from the link.
    if (g_load.link->embeddedData) {
        path = GetExecutablePath();
    } else if (!sw.gameFile.empty()) {
        char mapped[4096];
        // A named file is tried as given, then in the bundle, then in the save area. Only the
        // first case moves the bundle directory, to the folder of the file itself.
        if (File_IsRegular(sw.gameFile)) {
            path = sw.gameFile;
            const std::string dir = DirectoryOf(path);
            Bundle_SetDirectory(dir.empty() ? "." : dir.c_str());
        } else if (BundleFileExists(sw.gameFile.c_str()) &&
                   MakeBundlePath(mapped, sizeof mapped, sw.gameFile.c_str())) {
            path = mapped;
            source = Source::Bundle;
        } else if (MakeSaveAreaPath(mapped, sizeof mapped, sw.gameFile.c_str())) {
            path = mapped;
            source = Source::SaveArea;
        } else {
            path = sw.gameFile;
        }
        DebugConsole.Output("RunnerLoadGame() - %s\n", path.c_str());
    } else if (!sw.headless && BundleFileExists("game.ios")) {
        char mapped[4096];
        if (MakeBundlePath(mapped, sizeof mapped, "game.ios")) path = mapped;
        source = Source::Bundle;
    }
    // Reached, for example, in a headless run that names no game file, since the default
    // "game.ios" is looked up only when not headless.
    if (path.empty()) {
        StartupFatal("Unable to find game!!: ");
        g_load.error = "no game file";
        return -1;
    }
    g_load.fileName = path;
    // Must follow the assignment of fileName, from which the folder is derived.
    InitWorkingDirectory();

    ReleaseConsole.Output("ZKG Game launching. Game file: %s\n", path.c_str());
    ReadOptionsFile(path);
    const std::string companion = DebugCompanion_Name(path);
    if (!companion.empty() && File_IsRegular(companion)) DebugCompanion_Load(companion);

    DebugConsole.Output("Reading File %s\n", path.c_str());
    if (g_load.link->embeddedData) {
        // The sign is tested before the cast, because a negative size would turn into a huge
        // size_t.
        if (g_load.link->embeddedSize < 0 ||
            !DataImage_CopyFrom(g_load.link->embeddedData,
                                static_cast<size_t>(g_load.link->embeddedSize)))
            DataImage_Release();
    } else {
        MemoryManager::PushContext("WAD file");
        int64_t length = 0;
        void* block = nullptr;
        // The save-area read takes the name from the command line rather than the mapped path; the
        // other two sources read the path itself.
        if (source == Source::AsGiven || source == Source::Bundle)
            block = ReadFileAsGiven(path.c_str(), &length);
        else
            block = ReadSaveFile(sw.gameFile.c_str(), &length);
        MemoryManager::PopContext();
        if (block) {
            DataImage_Adopt(block, static_cast<size_t>(length));
            DebugConsole.Output("Loaded File %s(%d)\n", path.c_str(), static_cast<int32_t>(length));
        } else {
            DataImage_Release();
            ErrorConsole.Output("FAILED to load File %s\n", path.c_str());
        }
    }
    if (Chunk_HasFormMagic(DataImage_Start(), DataImage_Size()))
        DebugConsole.Output("IFF wad found\n");
    // Both a failed copy of embedded data and an unreadable file release the image, so this one
    // test covers them.
    if (!DataImage_Start()) {
        char text[1024];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", path.c_str());
        g_load.error = text;
        StartupFatal(text);
        return -1;
    }
    // Only the first successful load sets this, so later games do not overwrite it.
    if (g_load.firstFileName.empty()) g_load.firstFileName = path;
    return 0;
}

// Checks the container and reads the chunks that the full load depends on. Run it once the data
// image is filled and before LoadGameData, which relies on its verdict.
bool ScanGameHeader(uint8_t* image, size_t size) {
    g_load.scanFailed = false;
    std::string error;
    auto fail = [&](const std::string& why) {
        g_load.scanFailed = true;
        if (g_load.error.empty()) g_load.error = why;
        return false;
    };
    CodeChunks_BeginScan();
    if (!Chunk_CheckContainer(image, size, &error)) return fail(error);

    // The header decides the layouts, and the bytecode areas must be known
    // before "VARI" patches occurrences: headers first, then "CODE", then
    // "STRG" and "VARI" in file order.
    const uint32_t kHeaders[] = {ChunkTag("GEN7"), ChunkTag("GEN8"), ChunkTag("GENL")};
    // With "VARI" stored ahead of "CODE" in the file, pass 1 still scans "CODE" and only pass 2
    // reaches "VARI", so the file's own order does not matter across passes.
    for (int pass = 0; pass < 3; ++pass) {
        ChunkCursor cursor(image, size);
        for (ChunkSpan c; cursor.Next(&c);) {
            if (c.length == 0) continue;
            const bool header =
                c.tagWord == kHeaders[0] || c.tagWord == kHeaders[1] || c.tagWord == kHeaders[2];
            // Each chunk gets its own view, so the failure state and error text examined below
            // belong to this chunk alone.
            CDataView view(image, size);
            view.SetChunk(c.tag, c.data, c.data + c.length);
            bool ok = true;
            if (pass == 0 && header)
                ok = Header_Scan(view);
            else if (pass == 1 && c.tagWord == ChunkTag("CODE"))
                ok = CodeChunk_Scan(view);
            else if (pass == 2 && c.tagWord == ChunkTag("STRG"))
                ok = StringChunk_Scan(view);
            else if (pass == 2 && c.tagWord == ChunkTag("VARI"))
                ok = VARI_Load(view);
            // A scanner can refuse a chunk without the view having failed; the message then names
            // the chunk, as in "chunk CODE rejected".
            if (!ok)
                return fail(view.Failed() ? view.Error()
                                          : std::string("chunk ") + c.tag + " rejected");
        }
    }
    return true;
}

// Walks the chunks of the current data image, unless the scan has already failed; in that case the
// scan's error is logged again and no chunk is processed.
bool LoadGameData() {
    DebugConsole.Output("LoadGameData()\n");
    bool ok = !g_load.scanFailed;
    if (ok) {
        ChunkWalk_Reset();
        ok = ProcessGameChunks(DataImage_Start(), DataImage_Size());
        if (!ok && g_load.error.empty()) g_load.error = Chunk_LoadError();
    }
    if (!ok)
        ErrorConsole.Output("Data file %s rejected: %s\n", g_load.fileName.c_str(),
                            g_load.error.c_str());
    return ok;
}

// Uses the window size and flags from the header, so the header scan must come first. The device
// is created before the textures that need it, and if that fails no texture step runs.
bool GraphicsInit_Step() {
    if (Options_Bit(kOptionSetDisplayMode)) GR_D3D_Set_Display_Mode();
    DebugConsole.Output("GR_D3D_Init()\n");
    const GameHeaderInfo& h = Header_Info();
    if (!GR_D3D_Init(h.windowWidth, h.windowHeight, h.infoFlags)) return false;
    DebugConsole.Output("Background_InitTextures()\n");
    Background_InitTextures();
    DebugConsole.Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    DebugConsole.Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

// Drops what a load produced so that another can begin. The data image is not released here.
void LoadGame_Free() {
    if (g_load.link) {
        // The registered link is withdrawn before its block is freed, or it would dangle. A link
        // registered by someone else stays.
        if (CompiledGame_CurrentLink() == g_load.link) CompiledGame_ReceiveLink(nullptr);
        MemoryManager::Free(g_load.link);
        g_load.link = nullptr;
    }
    DebugCompanion_Free();
    g_load.optionsFile.reset();
    g_load.error.clear();
    g_load.scanFailed = false;
    g_load.fileName.clear();
    Header_Reset();
    CodeChunks_Reset();
    ChunkWalk_Reset();
}

// The free has to come first: link is a raw pointer, and overwriting the state would lose its
// block.
void LoadGame_Reset() {
    LoadGame_Free();
    g_load = LoadState{};
}

CDataLoadHooks DataLoadHooks;

// Computes the folder once; later loads keep it until ResetWorkingDirectory or LoadGame_Reset.
// "games/a/data.bin" gives "games/a/". The flag is set before the search, so an empty result for a
// bare name is kept too.
void InitWorkingDirectory() {
    if (g_load.workingDirectoryKnown) return;
    g_load.workingDirectoryKnown = true;
    const std::string& path = g_load.fileName;
    size_t separator = path.rfind('/');
    // A backslash counts only when the path has no forward slash.
    if (separator == std::string::npos) separator = path.rfind('\\');
    if (separator == std::string::npos) {
        g_load.workingDirectory.clear();
        return;
    }
    g_load.workingDirectory = path.substr(0, separator + 1);
    const std::string rule(73, '#');
    DebugConsole.Output("%s\n", rule.c_str());
    DebugConsole.Output("####!!!!$$$$$$ pwd - %s\n", g_load.workingDirectory.c_str());
    DebugConsole.Output("%s\n", rule.c_str());
}

// Lets the next InitWorkingDirectory derive the folder again from the current file name.
void ResetWorkingDirectory() {
    g_load.workingDirectory.clear();
    g_load.workingDirectoryKnown = false;
}

const std::string& LoadGame_WorkingDirectory() {
    return g_load.workingDirectory;
}

const std::string& LoadGame_Error() {
    return g_load.error;
}
const std::string& LoadGame_FileName() {
    return g_load.fileName;
}
const std::string& LoadGame_FirstFileName() {
    return g_load.firstFileName;
}
void LoadGame_SetFirstFileName(const std::string& path) {
    g_load.firstFileName = path;
}

bool Splash_ShowVideo() {
    return true;
}
bool Splash_ShowImage() {
    return true;
}
bool Splash_ShowText() {
    return true;
}

// Runs the whole load on a memory block, without file lookup, options or companion. Freeing first
// clears the old error, so a message found afterwards comes from this load. The recorded file name
// is empty meanwhile.
bool LoadGameFromMemory(const void* data, size_t size) {
    LoadGame_Free();
    if (!DataImage_CopyFrom(data, size)) {
        g_load.error = "out of memory for the data image";
        return false;
    }
    // The scan must succeed before the chunk walk, as it sets up the layouts and bytecode areas.
    if (!ScanGameHeader(DataImage_Start(), DataImage_Size())) {
        ErrorConsole.Output("Data file rejected: %s\n", g_load.error.c_str());
        return false;
    }
    return LoadGameData();
}
