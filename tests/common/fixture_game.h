// The tests' game: a writer-made data file and the compiled game linked with
// it. Any code entry of the file can be bound to a compiled function: a plain
// event function fn(self, other), a script function, or a logging function
// that appends "<label> <self id>" (-1 for no self) to the event log and then
// runs an optional action. The link record holds one compiled function per
// code entry of the file (null where nothing is bound), the name records the
// compiled functions read, and the game's stack-trace top.
//
//   FixtureGame g;
//   int parent = g.AddObject("obj_parent");
//   int child = g.AddObject("obj_child", parent);
//   g.AddEvent(parent, EVENT_STEP, 0, &ParentStep);
//   g.On(child, EVENT_STEP, 1, "begin", [](CInstance*) { Command_RoomGoto(1); });
//   ASSERT_TRUE(g.Load());
//   CInstance* c = g.Spawn(child);
//
// The ways to load it:
//   Load, LoadBytes  the objects only: "OBJT" read, the objects prepared, the
//                    event lists built; the game's room stays current and
//                    Spawn files instances in it
//   LoadChunks       the chunk walk's loader of each tag
//   LoadFile         a written file, as the runner's start-up loads it
//   RunMain          the runner program plays it (Runner_Main)
// Prepared games (the fixture runner program's, the compiled calls game) are
// made by FixtureGame_Make (prepared_games.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/room/room.h"
#include "engine/script/compiled_link.h"
#include "tools/writer/data_file.h"

class CInstance;
struct StackTraceFrame;

class FixtureGame {
public:
    using Action = std::function<void(CInstance* self)>;
    // Only code entries below this index can log: one function is compiled per index.
    static constexpr int kMaxLoggedCodes = 64;

    // The game's room is current and no room change is pending.
    FixtureGame();
    // Frees as Reset does (no built-ins registered) and leaves no room current.
    ~FixtureGame();
    FixtureGame(const FixtureGame&) = delete;
    FixtureGame& operator=(const FixtureGame&) = delete;

    // Frees every module's state through the engine's module table, then puts
    // back what lies outside it: the game's room current and empty, no room
    // change pending, no current event, no link record; the game's built-ins
    // are registered again.
    void Reset();

    // --- Code entries and their compiled functions -----------------------------
    int AddObject(const std::string& name, int parent = -1, int sprite = -1);
    // An event whose compiled function is fn (null: a code entry with no
    // function behind it).
    void AddEvent(int object, int type, int subtype, CompiledEventFn fn);
    // A script whose compiled function is fn; its index.
    int AddScript(const std::string& name, CompiledScriptFn fn);
    // Any code entry of the file (room and instance creation code, timeline
    // moments); set before loading.
    void SetFunction(int code, CompiledEventFn fn);
    void SetScript(int code, CompiledScriptFn fn);

    // Logging code entries: each logs the label (none when empty), then runs
    // the action.
    void On(int object, int type, int subtype, const std::string& label, Action action = {});
    // The room's creation code.
    void RoomCode(int roomIndex, const std::string& label, Action action = {});
    // Places an instance; with a label, its creation code logs it. Its id.
    int32_t Place(int roomIndex, int object, int32_t x, int32_t y, const std::string& label = "",
                  Action action = {});
    // Gives the last placed instance of the room a pre-create code.
    void PreCreateCode(int roomIndex, const std::string& label, Action action = {});
    // Any code entry of the file (timeline moments).
    void SetCode(int code, const std::string& label, Action action = {});
    // Runs the logging function of code entry k (entry k of the link record
    // calls it).
    void RunLogged(int code, CInstance* self) const;

    // --- The link record -----------------------------------------------------
    // The name records compiled code reads at every use, as the compiler
    // lists them, and the variable counts the record gives (0: the data
    // file's).
    std::vector<CompiledVariableRef*> variableRefs;
    std::vector<CompiledFunctionRef*> functionRefs;
    int32_t globalVariableCount = 0;
    int32_t instanceVariableCount = 0;
    // Registers the built-ins the compiled functions call; Reset runs it again,
    // as the module table frees every registered built-in.
    void (*builtins)() = nullptr;

    // Fills a link record; its logging functions call this game from then on.
    void GetLink(CompiledGameLink* link);

    // --- Loading and running -------------------------------------------------
    // Builds the file and loads it as LoadBytes. False with *error set when a
    // step fails.
    bool Load(std::string* error = nullptr);
    // Receives the game's link record and loads the objects of the bytes.
    bool LoadBytes(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
    // Runs the chunk walk's loader of each tag, in the order given, on the
    // chunk of the file bytes ("GEN8", "TMLN", "ROOM" ...). False with *error
    // set at the first chunk rejected.
    bool LoadChunks(const std::vector<uint8_t>& bytes, const std::vector<const char*>& tags,
                    std::string* error = nullptr);
    // Loads the data file at the path (this game's file or another) with this
    // game's link record, as the runner's start-up does: RunnerLoadGame,
    // ScanGameHeader, LoadGameData. False (LoadGame_Error() says why) when a
    // step fails.
    bool LoadFile(const std::string& path);
    // Runs the runner program (Runner_Main) with the arguments (argv[0]
    // first) and this game's link record; its exit status. The game's room is
    // not current while the runner plays.
    int RunMain(const std::vector<std::string>& arguments);

    // A new instance of the object with the next id, entered in the id map
    // and filed in the game's room by depth.
    CInstance* Spawn(int object, float x = 0, float y = 0);

    vtwriter::DataFile file;
    CRoom room;

private:
    // What code entry k calls: a plain or script function, or the logging one.
    struct Binding {
        CompiledEventFn event = nullptr;
        CompiledScriptFn script = nullptr;
        bool logged = false;
        std::string label;
        Action action;
    };
    Binding& BindingOf(int code);
    void MakeCurrent();
    // Reset without registering the built-ins again.
    void Free();

    std::vector<Binding> m_bindings;  // by code index
    std::vector<CompiledScriptEntry> m_entries;
    std::vector<CompiledVariableRef*> m_variableList;  // null-terminated
    std::vector<CompiledFunctionRef*> m_functionList;  // null-terminated
    CompiledGameLink m_link{};
    StackTraceFrame* m_stackTop = nullptr;
    int32_t m_nextId = 100001;
};

// The event log, oldest line first. When a file is set each line is also
// appended to it at once, so a process that exits keeps what it logged.
std::vector<std::string>& EventLog();
void EventLog_Add(const std::string& line);
void EventLog_SetFile(const std::string& path);
