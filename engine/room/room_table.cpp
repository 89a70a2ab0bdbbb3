// The room table, room order, id counters, run-time rooms, and the room
// module's reset and preparation.
#include "engine/room/room_table.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/room/room.h"
#include "engine/room/room_views.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/script/code.h"
#include "engine/script/object.h"

namespace {

// Holds the game's room templates with their names, visiting order, creation codes and id counters
// in one table reached through Table(). Room_Load fills the slots, Room_SetRoomOrder stores the
// order, and Room_Prepare, run after both, checks the order and prepares the code. Room_Add and
// Room_Duplicate extend the table through Append, while Room_Assign swaps one template in place. A
// room's index is its position in both rooms and names, so the two vectors have to grow and shrink
// together.
struct RoomTable {
    std::vector<std::unique_ptr<CRoom>> rooms;
    std::vector<std::optional<std::string>> names;  // parallel to rooms
    std::vector<int32_t> order;
    std::vector<std::unique_ptr<CCode>> creationCodes;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    RoomDisplayState display;
};

// Never destroyed: templates may hold instances, whose destructors reach
// the frame loop's queues, so the table must outlive every static.
RoomTable& Table() {
    static auto* table = new RoomTable();
    return *table;
}

// With three slots in the table the next room is "__newroom3". The longest int needs 11
// characters, so 64 bytes are ample.
std::string NewRoomName(int32_t index) {
    char name[64];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    return name;
}

// Stores the name both in the room and in names, and pushes to both vectors so that they stay
// parallel. The returned index equals Room_Count() from before the call, which is the number the
// callers put into the name.
int32_t Append(std::unique_ptr<CRoom> room, std::string name) {
    RoomTable& t = Table();
    room->m_name = name;
    t.rooms.push_back(std::move(room));
    t.names.emplace_back(std::move(name));
    return static_cast<int32_t>(t.rooms.size() - 1);
}

void FreeRooms() {
    RoomTable& t = Table();
    t.rooms.clear();
    t.names.clear();
}

// Code objects of one room: its creation code and those of its records.
bool PrepareRoomCode(const CRoom& room) {
    const char* name = room.m_name.c_str();
    char what[512];
    if (room.m_pCreationCode) {
        std::snprintf(what, sizeof what, "Room %s, creation code", name);
        if (!room.m_pCreationCode->Prepare(what)) return false;
    }
    // Without instance entries the room's creation code is all there is to prepare.
    if (!room.m_pInstanceEntries) return true;
    for (const RoomInstanceEntry& e : *room.m_pInstanceEntries) {
        // Entries with a negative object index are passed over: neither their object nor their
        // code is checked.
        if (e.objectIndex < 0) continue;
        if (!Object_Exists(e.objectIndex)) {
            ErrorConsole.Output("Room %s: instance %d is of object %d, which does not exist\n",
                                name, e.id, e.objectIndex);
            return false;
        }
        std::snprintf(what, sizeof what, "Room %s, instance %d creation code", name, e.id);
        // A null result from GetCode counts as no code and is not an error; only a code object
        // that fails to prepare stops the room.
        if (CCode* code = GetCode(e.creationCode); code && !code->Prepare(what)) return false;
        std::snprintf(what, sizeof what, "Room %s, instance %d pre-create code", name, e.id);
        if (CCode* code = GetCode(e.preCreateCode); code && !code->Prepare(what)) return false;
    }
    return true;
}

}  // namespace

// Loads all or nothing: the old rooms are dropped first, and an error on the way frees those
// already read, leaving the table empty.
bool Room_Load(CDataView& v) {
    FreeRooms();
    const size_t body = v.ChunkBegin();
    const uint32_t count = v.ListCount(body, 4, "room count");
    if (v.Failed()) return false;
    RoomTable& t = Table();
    t.rooms.resize(count);
    t.names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The offsets follow the 4-byte count, so entry 2 is read at body + 12.
        const size_t entry = v.U32(body + 4 + 4 * size_t{i}, "room offset");
        if (v.Failed()) break;
        // An empty slot keeps its null room and missing name, so later rooms retain their indexes.
        if (entry == 0) continue;
        auto room = std::make_unique<CRoom>();
        if (!room->LoadFromChunk(v, entry)) break;
        t.names[i] = room->m_name;
        t.rooms[i] = std::move(room);
    }
    // The view's error state alone decides here, so LoadFromChunk has to have set it whenever it
    // returns false.
    if (!v.Failed()) return true;
    FreeRooms();
    return false;
}

// Null or a zero count empties the order. The entries are not compared with the table here;
// Room_Prepare does that.
void Room_SetRoomOrder(const int32_t* rooms, uint32_t count) {
    RoomTable& t = Table();
    if (!rooms || count == 0) {
        t.order.clear();
        t.order.shrink_to_fit();
        return;
    }
    t.order.assign(rooms, rooms + count);
}

// Counts empty slots too, so an index below this number can still have no room; Room_Exists tells.
int32_t Room_Count() {
    return static_cast<int32_t>(Table().rooms.size());
}

bool Room_Exists(int32_t index) {
    return Room_Data(index) != nullptr;
}

CRoom* Room_Data(int32_t index) {
    const RoomTable& t = Table();
    if (index < 0 || static_cast<size_t>(index) >= t.rooms.size()) return nullptr;
    return t.rooms[static_cast<size_t>(index)].get();
}

// The text belongs to the table. Adding a room may move the strings, so the pointer should not be
// kept across Room_Add, Room_Duplicate or a reload.
const char* Room_GetName(int32_t index) {
    if (!Room_Exists(index)) return "<undefined>";
    const std::optional<std::string>& name = Table().names[static_cast<size_t>(index)];
    return name ? name->c_str() : "<undefined>";
}

int32_t Room_Find(const char* name) {
    if (!name) return -1;
    const RoomTable& t = Table();
    for (size_t i = 0; i < t.rooms.size(); ++i) {
        if (t.rooms[i] && t.names[i] && *t.names[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t Room_OrderCount() {
    return static_cast<int32_t>(Table().order.size());
}

int32_t Room_OrderAt(int32_t k) {
    const std::vector<int32_t>& order = Table().order;
    if (k < 0 || static_cast<size_t>(k) >= order.size()) return -1;
    return order[static_cast<size_t>(k)];
}

int32_t Room_First() {
    return Room_OrderAt(0);
}

int32_t Room_Last() {
    // With an empty order this asks for entry -1, which Room_OrderAt answers with -1.
    return Room_OrderAt(Room_OrderCount() - 1);
}

int32_t Room_Next(int32_t room) {
    const std::vector<int32_t>& order = Table().order;
    const auto n = static_cast<int32_t>(order.size());
    if (n < 2) return -1;
    // Starts at the second-last entry so that k + 1 stays inside the order. In the order 4, 7, 2
    // the room after 7 is 2. If a room is listed twice, the later of these entries counts.
    for (int32_t k = n - 2; k >= 0; --k) {
        if (order[static_cast<size_t>(k)] == room) return order[static_cast<size_t>(k) + 1];
    }
    return order[1];
}

int32_t Room_Previous(int32_t room) {
    const std::vector<int32_t>& order = Table().order;
    const auto n = static_cast<int32_t>(order.size());
    if (n < 2) return -1;
    // Starts at 1 so that k - 1 stays inside the order. In 4, 7, 2 the room before 7 is 4. Unlike
    // Room_Next, the earliest match counts here.
    for (int32_t k = 1; k < n; ++k) {
        if (order[static_cast<size_t>(k)] == room) return order[static_cast<size_t>(k) - 1];
    }
    return order[static_cast<size_t>(n) - 2];
}

int32_t Room_Add() {
    const int32_t index = Room_Count();
    auto room = std::make_unique<CRoom>();
    room->CreateEmptyEntry();
    return Append(std::move(room), NewRoomName(index));
}

int32_t Room_Duplicate(int32_t index) {
    const CRoom* source = Room_Data(index);
    if (!source) return -1;
    const int32_t copyIndex = Room_Count();
    auto room = std::make_unique<CRoom>();
    room->m_ownsEntry = true;
    room->CopyFromTemplate(source, false, false);
    return Append(std::move(room), NewRoomName(copyIndex));
}

// Both rooms are checked and the new one is fully built before the old template is replaced, so a
// failure changes nothing and index may equal source.
bool Room_Assign(int32_t index, int32_t source) {
    const CRoom* from = Room_Data(source);
    if (!Room_Exists(index) || !from) return false;
    auto room = std::make_unique<CRoom>();
    room->CopyFromTemplate(from, false, true);
    // The copy takes over the name of the template it replaces; the entry in names is not touched,
    // so the two still agree.
    room->m_name = Table().rooms[static_cast<size_t>(index)]->m_name;
    // The replaced template goes: no room keeps pointers into it (live rooms
    // copy what they need, and creation codes belong to the table).
    Table().rooms[static_cast<size_t>(index)] = std::move(room);
    return true;
}

void Room_SetLastInstanceId(int32_t id) {
    Table().lastInstanceId = id;
}

int32_t Room_GetLastInstanceId() {
    return Table().lastInstanceId;
}

int32_t Room_NewInstanceId() {
    // Raised before it is returned: after a last id of 100000 the new instance gets 100001.
    return ++Table().lastInstanceId;
}

void Room_SetLastTileId(int32_t id) {
    Table().lastTileId = id;
}

int32_t Room_GetLastTileId() {
    return Table().lastTileId;
}

int32_t Room_NewTileId() {
    return ++Table().lastTileId;
}

// Each object has its own allocation, so the pointer stays valid while the vector grows, until
// Room_FreeAll clears it.
CCode* Room_NewCreationCode(int32_t codeIndex) {
    Table().creationCodes.push_back(std::make_unique<CCode>(codeIndex, 0));
    return Table().creationCodes.back().get();
}

// Templates go before the creation codes because they hold plain pointers to them. The id counters
// and the display state are left as they are.
void Room_FreeAll() {
    RoomTable& t = Table();
    FreeRooms();
    t.order.clear();
    t.order.shrink_to_fit();
    t.creationCodes.clear();
}

void Room_Shutdown() {
    Room_FreeAll();
    ViewCameraCache_Free();
    RunRooms.current = nullptr;
    Table().display = RoomDisplayState{};
}

void Room_Init() {
    Room_FreeAll();
    Table().display = RoomDisplayState{};
}

// Needs the rooms and the order to be loaded. The whole order is checked before any code is
// prepared, and the first failure ends the step; empty slots are skipped.
bool Room_Prepare() {
    const RoomTable& t = Table();
    for (size_t k = 0; k < t.order.size(); ++k) {
        if (!Room_Exists(t.order[k])) {
            ErrorConsole.Output("Room order entry %zu names room %d, which does not exist\n", k,
                                t.order[k]);
            return false;
        }
    }
    for (const std::unique_ptr<CRoom>& room : t.rooms) {
        if (room && !PrepareRoomCode(*room)) return false;
    }
    return true;
}

// The reference stays valid for the whole run: Room_Init and Room_Shutdown assign defaults into
// the same object.
RoomDisplayState& Room_DisplayState() {
    return Table().display;
}
