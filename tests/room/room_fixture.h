// Rooms loaded from writer-made files: the objects through the fixture game
// (with its compiled functions), then the header, timelines and rooms through
// the chunk walk's own loaders. Console output is captured (LoaderTest), and
// errors are recorded instead of ending the process.
#pragma once

#include <string>
#include <vector>

#include "tests/common/fixture_game.h"
#include "tests/common/loader_fixture.h"

class CInstance;
class CRoom;

class RoomTest : public LoaderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds game.file and loads it as above; false with the first error.
    bool LoadRooms(std::string* error = nullptr);
    // A live room built from the template of that index, made current.
    CRoom* Enter(int room);

    // The instances of a room's active list, first to last.
    static std::vector<CInstance*> Active(const CRoom& room);
    static std::vector<int32_t> ActiveIds(const CRoom& room);

    FixtureGame game;
    std::vector<uint8_t> bytes;
    std::vector<CRoom*> live;  // rooms made by Enter, deleted at the end
};
