// Start-up steps that belong to the data file, in the order the runner calls
// them:
//   RunnerLoadGame (link record, options.ini, debug companion, data image)
//   -> ScanGameHeader (header, built-in registration, "CODE", "STRG", "VARI")
//   -> window -> GraphicsInit_Step -> LoadGameData (the chunk walk and the
//   binding of the compiled game) -> the game's preparation (engine/run).
// LoadGame_Free releases what the loader itself keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/runtime/data_view.h"
#include "engine/script/compiled_link.h"

struct GameHeaderInfo;

// What the data-file loader asks of the modules above it. Each fills in its
// entries when installed at start-up; an empty entry is skipped.
struct CDataLoadHooks {
    // Registers every built-in function family (engine/builtins), once the
    // header is known.
    void (*registerBuiltins)() = nullptr;
    // Before the chunks are read: the room tables emptied (engine/room).
    void (*emptyRoomTables)() = nullptr;
    // The walk read the header: the room order and the instance and tile id
    // counters it gives (engine/room).
    void (*headerRead)(const GameHeaderInfo& header) = nullptr;
    // The pre-scan met a game speed in the header: the game-speed clock's
    // rate in frames per second (engine/run).
    void (*setGameSpeed)(double rate) = nullptr;
    // The script object runtime's global environment, after the header, and
    // its resource object, after every chunk (engine/objrt).
    void (*initScriptObjects)() = nullptr;
    void (*createResourceObject)() = nullptr;
    // The embedded images were emptied (before the chunks) or read (after
    // the last chunk): the particle shapes look theirs up again
    // (engine/effects).
    void (*embeddedImagesChanged)() = nullptr;
    // The virtual buttons of the options file at that path (engine/run).
    void (*readVirtualButtons)(const char* optionsPath) = nullptr;
    // The options file's window caption, copyright, allowed orientations
    // (landscape, portrait, landscape flipped, portrait flipped), and its
    // debug switch: the debug overlay and the physics assertion handler
    // (engine/shell, engine/graphics, engine/effects).
    void (*setWindowCaption)(const char* text) = nullptr;
    void (*setCopyright)(const char* text) = nullptr;
    void (*setOrientations)(int landscape, int portrait, int landFlip, int portFlip) = nullptr;
    void (*setDebugExtras)() = nullptr;
};
extern CDataLoadHooks DataLoadHooks;

// Fills the link record through getLink (the compiled game's
// CompiledGame_GetLink, or a test's), finds and reads the data file, its
// options.ini and its debug companion. 0 on success; -1 when no data could be
// read and the error policy let the caller continue.
int RunnerLoadGame(CompiledGame_GetLinkFn getLink);
// The pre-scan of the data image. False (reason in LoadGame_Error()) when the
// container or one of the chunks it reads is malformed.
bool ScanGameHeader(uint8_t* image, size_t size);
// "LoadGameData()": the chunk walk over the image RunnerLoadGame read. False
// when the pre-scan or the walk rejected the file or met an unknown chunk.
bool LoadGameData();
// The graphics start-up step.
bool GraphicsInit_Step();
// Releases what the loader keeps: the link record, the companion, the
// options file, the header and the code and walk tables.
void LoadGame_Free();
// LoadGame_Free, then the loader's records as a fresh process has them: no
// first data file, no working directory.
void LoadGame_Reset();

// Why the last scan or walk failed ("" when it did not).
const std::string& LoadGame_Error();
// The data file's path as chosen by RunnerLoadGame, and the first one chosen.
const std::string& LoadGame_FileName();
const std::string& LoadGame_FirstFileName();
// The first data file of the process is kept over a restart's fresh engine:
// a launched game returns to it.
void LoadGame_SetFirstFileName(const std::string& path);

// The text working_directory reads: the game file's folder, computed once
// from the path RunnerLoadGame chose (later calls do nothing until
// ResetWorkingDirectory).
void InitWorkingDirectory();
void ResetWorkingDirectory();
const std::string& LoadGame_WorkingDirectory();

// The splash built-ins' back ends: nothing to show on this platform.
bool Splash_ShowVideo();
bool Splash_ShowImage();
bool Splash_ShowText();

// For tools and tests: the pre-scan and the walk over a private copy of the
// bytes, as a start-up does after reading the file. What the loader keeps is
// released first; the walk empties the resource tables itself. False with LoadGame_Error() set on
// failure.
bool LoadGameFromMemory(const void* data, size_t size);
