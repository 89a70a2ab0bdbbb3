// A fixture for the Resource family's built-in tests: the fixture game's
// assets (added to game.file by the test before LoadGame) loaded as the
// runner's start-up loads them, every family registered through the header
// scan, its scripts bound to their compiled functions, and the save area and
// bundle in temporary folders.
#pragma once

#include <string>

#include "tests/common/file_areas.h"
#include "tests/common/game_test.h"

class ResourceBuiltinsTest : public GameTest {
protected:
    // Writes the file and loads it; scripts are prepared.
    void LoadGame();
    // The number of error reports recorded so far whose text contains text.
    static int ErrorCount(const std::string& text);

    ScopedFileAreas areas;
};
