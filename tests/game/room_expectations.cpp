// Reading the generator's room expectations (room_expectations.h).
#include "tests/game/room_expectations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/build_paths.h"

namespace {

// The file sits in the build's generated sources: <build>/bin/assets/game.ios
// is the packed game beside it.
std::string ExpectationsFile() {
    const std::filesystem::path game = vttest::GameDataFile();
    // Three parent_path calls strip game.ios, then assets, then bin, which leaves <build>; moving
    // the packed game to another depth breaks this lookup.
    return (game.parent_path().parent_path().parent_path() / "generated" / "room_codes" /
            "room_expectations.txt")
        .string();
}

// Reads to the first token that is no integer or to the end of the line, and leaves the stream
// failed, so it has to be the last read on a line. A key with nothing after it gives an empty set.
std::set<int> Ids(std::istringstream& in) {
    std::set<int> ids;
    for (int id; in >> id;) ids.insert(id);
    return ids;
}

}  // namespace

std::vector<RoomExpectation> RoomExpectations_Read() {
    std::vector<RoomExpectation> rooms;
    std::ifstream file(ExpectationsFile());
    EXPECT_TRUE(file.good()) << ExpectationsFile();
    for (std::string line; std::getline(file, line);) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "room") {
            rooms.emplace_back();
            in >> rooms.back().room;
            continue;
        }
        if (rooms.empty()) continue;
        // Taken anew for each line, because emplace_back may move the rooms and leave an older
        // reference dangling.
        RoomExpectation& room = rooms.back();
        if (word == "coded") room.coded = Ids(in);
        if (word == "roomcode")
            for (std::string call; in >> call;) room.roomCode.push_back(call);
        if (word == "layout") room.layout = Ids(in);
        if (word == "handwritten") room.handWritten = Ids(in);
        if (word == "range") room.range = Ids(in);
        if (word == "aim") room.aim = Ids(in);
        if (word == "turret") room.turret = Ids(in);
        if (word != "r") continue;
        RoomExpectation::Row row;
        in >> row.r >> row.kind >> word;
        // "r 8 blocked : 11" gives r 8, kind "blocked" and ids {11}, the colon having landed in
        // word. With a scope, the two bounds come first and the last read takes the separator, so
        // Ids starts at a number.
        if (word == "scope") in >> row.low >> row.high >> word;
        row.ids = Ids(in);
        if (row.kind != "note") room.rows.push_back(row);
    }
    return rooms;
}
