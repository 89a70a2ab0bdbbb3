/*
 * Writes the test's game out as a real data file, then loads it back and prepares its scripts, so
 * assets must be in place before LoadGame runs.
 */
#include "tests/common/resource_builtins_fixture.h"

#include "engine/data/runner_load.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/scripts.h"

void ResourceBuiltinsTest::LoadGame() {
    const std::string path = temp.File("game.ios");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    // A failed ASSERT returns from LoadGame alone; the calling test itself carries on.
    ASSERT_TRUE(game.LoadFile(path)) << LoadGame_Error();
    ASSERT_TRUE(Script_Prepare()) << Log();
}

int ResourceBuiltinsTest::ErrorCount(const std::string& text) {
    int n = 0;
    for (const std::string& m : RuntimeError_RecordedReports())
        if (m.find(text) != std::string::npos) ++n;
    return n;
}
