// What the room tables say, as the room-code generator writes it beside the
// generated codes (<build>/generated/room_codes/room_expectations.txt): per
// room the coded ids, the layout ids, the range-box, aim and turret codes,
// and the layout summary's rows.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Placed instances carry 100000 + N, N being the number in their code's name.
constexpr int32_t kPlacedIdBase = 100000;

struct RoomExpectation {
    struct Row {
        int r = 0;
        std::string kind;         // blocked, removed, remain, count (notes are dropped)
        int low = -1, high = -1;  // the ids the column covers; -1: every layout id
        std::set<int> ids;        // count: the one number
    };
    std::string room;
    std::set<int> coded, layout, handWritten, range, aim, turret;
    // What the room's code calls, in order (RoomBox_ShiftZombies ...).
    std::vector<std::string> roomCode;
    std::vector<Row> rows;
};

// Every room that has a table, in table order; empty with a test failure
// when the file is missing.
std::vector<RoomExpectation> RoomExpectations_Read();
