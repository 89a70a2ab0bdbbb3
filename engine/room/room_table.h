// The room table: one template (CRoom) per room index with its name, the room
// order in which the game visits rooms, the instance and tile id counters,
// and the back ends of the room built-ins that query or extend the table.
//
// Slots may be empty (a room removed from the game); run-time rooms
// (room_add, room_duplicate) are appended and never removed. The table owns
// its templates and the creation code objects they share with live rooms.
#pragma once

#include <cstdint>

class CCode;
class CDataView;
class CRoom;

// The chunk loader ("ROOM": a count and that many record offsets, 0 for an
// empty slot). False, with the view's error, for a malformed record.
bool Room_Load(CDataView& view);
// The room order of the header (already checked against its chunk).
void Room_SetRoomOrder(const int32_t* rooms, uint32_t count);

int32_t Room_Count();
bool Room_Exists(int32_t index);
// Null outside the table and for an empty slot.
CRoom* Room_Data(int32_t index);
// "<undefined>" for a room that does not exist.
const char* Room_GetName(int32_t index);
// The lowest index of an existing room with exactly that name; -1 when none.
int32_t Room_Find(const char* name);

int32_t Room_OrderCount();
// Entry k of the order; -1 outside it.
int32_t Room_OrderAt(int32_t k);
// The first and last rooms of the order; -1 when the order is empty (a game
// without rooms cannot start).
int32_t Room_First();
int32_t Room_Last();
// The room after (before) the given one in the order; -1 with fewer than two
// rooms. A room missing from the order gives the second (second-last) room.
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);

// room_add: a new empty room named "__newroom<index>"; returns its index.
int32_t Room_Add();
// room_duplicate: a copy owning copies of the source's records; -1 for a room
// that does not exist.
int32_t Room_Duplicate(int32_t index);
// room_assign: the template at index is replaced by a room built from the
// source's template (live instances included); the name stays. False when
// either room does not exist.
bool Room_Assign(int32_t index, int32_t source);

// The last instance id and tile id given out. New instances and tiles take
// the counter plus one (Room_NewInstanceId, Room_NewTileId raise it).
void Room_SetLastInstanceId(int32_t id);
int32_t Room_GetLastInstanceId();
int32_t Room_NewInstanceId();
void Room_SetLastTileId(int32_t id);
int32_t Room_GetLastTileId();
int32_t Room_NewTileId();

// A creation code object for a code index, owned by the table (rooms and
// the rooms built from them share it).
CCode* Room_NewCreationCode(int32_t codeIndex);

// Frees the templates, names, order and creation codes.
void Room_FreeAll();
// Shutdown: Room_FreeAll, no current room, and the room display state back
// to its defaults.
void Room_Shutdown();

// Before the chunks are read: the tables emptied (what an earlier load left
// is freed) and the room display state back to its defaults.
void Room_Init();
// The room step of the game preparation, once every chunk is read: each
// entry of the order must name a room, each placed instance an object, and
// each creation code must have a compiled function. False, with the reason
// on the error console, otherwise.
bool Room_Prepare();

// The display state of room drawing that a data load resets.
struct RoomDisplayState {
    float portScaleX = 1.0f;  // view port to application-surface pixels
    float portScaleY = 1.0f;
    int32_t guiWidth = -1;  // -1: the application surface's size
    int32_t guiHeight = -1;
    bool guiMaximise = false;
    double guiMaximiseOffsetX = 2147483648.0;  // this value: no offset
    double guiMaximiseOffsetY = 2147483648.0;
    float guiMaximiseScaleX = 1.0f;
    float guiMaximiseScaleY = 1.0f;
    bool guiDrawing = false;  // the GUI events are running
    int32_t cursorImageIndex = 0;
};
RoomDisplayState& Room_DisplayState();
