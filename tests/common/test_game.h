// A small compiled game for tests of instances, events and iteration.
//
// Objects and events are described with the data-file writer; each event's
// compiled function is a plain C++ function fn(self, other) placed in the
// link record at its code index. Load() builds the data file, reads its
// "OBJT" chunk through the bounds-checked view and prepares the objects.
// A room is current while the game lives; Spawn() files instances in it.
//
//   TestGame g;
//   int parent = g.AddObject("obj_parent");
//   int child = g.AddObject("obj_child", parent);
//   g.AddEvent(parent, EVENT_STEP, 0, &ParentStep);
//   ASSERT_TRUE(g.Load());
//   CInstance* c = g.Spawn(child);
//   PerformInstanceEvent(c, c, EVENT_STEP, 0);
#pragma once

#include <string>
#include <vector>

#include "engine/room/room.h"
#include "engine/script/compiled_link.h"
#include "tools/writer/data_file.h"

class CInstance;

class TestGame {
public:
    TestGame();
    // Deletes every room template, instance, object, list and table the game
    // made, and puts the frame-loop state back.
    ~TestGame();
    // Deletes every instance, room template, object and code the game made
    // (instances before the definitions they point at); safe to repeat.
    void Reset();
    TestGame(const TestGame&) = delete;
    TestGame& operator=(const TestGame&) = delete;

    int AddObject(const std::string& name, int parent = -1, int sprite = -1);
    // An event whose compiled function is fn (null: a code entry with no
    // function behind it).
    void AddEvent(int object, int type, int subtype, CompiledEventFn fn);

    // Builds the file, installs the link record and loads the objects (then
    // prepares them and builds the event lists). False with *error set when
    // a step fails.
    bool Load(std::string* error = nullptr);
    // Loads the given file bytes the same way.
    bool LoadBytes(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
    // Runs the chunk walk's loader of each tag, in the order given, on the
    // chunk of the file bytes ("GEN8", "TMLN", "ROOM" ...). False with
    // *error set at the first chunk rejected.
    bool LoadChunks(const std::vector<uint8_t>& bytes, const std::vector<const char*>& tags,
                    std::string* error = nullptr);
    // The compiled function of any code entry of the file (room and instance
    // creation code, timeline moments); set before loading.
    void SetFunction(int code, CompiledEventFn fn);

    // A new instance of the object with the next id, entered in the id map
    // and filed in the room by depth.
    CInstance* Spawn(int object, float x = 0, float y = 0);

    vtwriter::DataFile file;
    CRoom room;

private:
    std::vector<CompiledEventFn> m_functions;  // by code index
    std::vector<CompiledScriptEntry> m_entries;
    CompiledGameLink m_link{};
    int32_t m_nextId = 100001;
};
