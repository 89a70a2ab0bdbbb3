// Start-up steps that belong to the data file, in the order the runner calls
// them:
//   RunnerLoadGame (link record, options.ini, debug companion, data image)
//   -> ScanGameHeader (header, built-in registration, "CODE", "STRG", "VARI")
//   -> window -> GraphicsInit_Step -> LoadGameData (the chunk walk and the
//   binding of the compiled game) -> PrepareGame -> Run_Start.
// RunnerShutdown_Data releases what they keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/script/compiled_link.h"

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
// The preparation steps in order; false at the first that fails (its message
// shown in the error window).
bool PrepareGame();
// Releases the image, the link record, the companion and the loader's tables.
void RunnerShutdown_Data();

// Why the last scan or walk failed ("" when it did not).
const std::string& LoadGame_Error();
// The data file's path as chosen by RunnerLoadGame, and the first one chosen.
const std::string& LoadGame_FileName();
const std::string& LoadGame_FirstFileName();

// The splash built-ins' back ends: nothing to show on this platform.
bool Splash_ShowVideo();
bool Splash_ShowImage();
bool Splash_ShowText();

// For tools and tests: the pre-scan and the walk over a private copy of the
// bytes, as a start-up does after reading the file. The previous image and
// tables are released first. False with LoadGame_Error() set on failure.
bool LoadGameFromMemory(const void* data, size_t size);
