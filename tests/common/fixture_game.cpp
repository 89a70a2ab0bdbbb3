// Sections: [logging functions] [life] [code entries] [link record]
// [loading and running] [event log]
#include "tests/common/fixture_game.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/engine_modules.h"
#include "app/runner_main.h"
#include "engine/data/chunk_container.h"
#include "engine/data/chunk_walk.h"
#include "engine/data/data_image.h"
#include "engine/data/options.h"
#include "engine/data/runner_load.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "tools/writer/corrupt.h"

// [logging functions] ---------------------------------------------------------

namespace {

// The game whose link record was handed out last.
FixtureGame* g_current = nullptr;
// While this is empty, events are kept in memory only.
std::string g_logFile;

// One logging function per code index, each calling the current game.
template <int N>
void LoggedCode(CInstance* self, CInstance*) {
    if (g_current) g_current->RunLogged(N, self);
}

// A plain function pointer cannot carry a code index, so each index gets its own instance of
// LoggedCode. The sequence 0, 1, 2 expands to LoggedCode<0>, LoggedCode<1>, LoggedCode<2>, which
// makes the array position equal the code index.
template <int... N>
constexpr std::array<CompiledEventFn, sizeof...(N)> MakeLoggedCodes(
    std::integer_sequence<int, N...>) {
    return {LoggedCode<N>...};
}

const auto kLoggedCodes =
    MakeLoggedCodes(std::make_integer_sequence<int, FixtureGame::kMaxLoggedCodes>());

// The runner asks for the link record through a plain function.
void CurrentGameLink(CompiledGameLink* link) {
    if (g_current) g_current->GetLink(link);
}

}  // namespace

// [life] ----------------------------------------------------------------------

FixtureGame::FixtureGame() {
    RunRooms.current = &room;
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
}

FixtureGame::~FixtureGame() {
    Free();
    // This has to follow Free, which points the current room at this game's room again. That room
    // is about to be destroyed.
    RunRooms.current = nullptr;
    if (g_current == this) g_current = nullptr;
}

void FixtureGame::Free() {
    // The room is the game's own: its lists go before the instances do.
    room.UnlinkAll();
    Modules_Free(Engine_Modules());
    // From here the state is what the constructor set up, so the game can be loaded again after
    // Free.
    RunRooms.current = &room;
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    EventState.current = CurrentEventInfo{0, 0, 0};
    // The link is withdrawn only if it is this game's own. Another game may have handed over its
    // link since, and that one must stay.
    if (CompiledGame_CurrentLink() == &m_link) CompiledGame_ReceiveLink(nullptr);
}

void FixtureGame::Reset() {
    // The file description and the bindings survive, so Load can follow at once. The builtins
    // callback is optional.
    Free();
    if (builtins) builtins();
}

// [code entries] --------------------------------------------------------------

FixtureGame::Binding& FixtureGame::BindingOf(int code) {
    if (code < 0) {
        std::fprintf(stderr, "fixture game: no code entry %d\n", code);
        std::abort();
    }
    // The list grows on demand: asking for code 5 with two bindings present makes six, the new
    // ones empty. Growing may move the elements, so a returned reference must not be kept across
    // another call.
    if (static_cast<int>(m_bindings.size()) <= code)
        m_bindings.resize(static_cast<size_t>(code) + 1);
    return m_bindings[static_cast<size_t>(code)];
}

int FixtureGame::AddObject(const std::string& name, int parent, int sprite) {
    return file.AddObject(name, parent, sprite);
}

void FixtureGame::AddEvent(int object, int type, int subtype, CompiledEventFn fn) {
    SetFunction(file.AddEvent(object, type, subtype), fn);
}

int FixtureGame::AddScript(const std::string& name, CompiledScriptFn fn) {
    const int script = file.AddScript(name);
    // A script's index and its code index are separate numbers. The binding needs the code index,
    // which is read from the script just added.
    SetScript(file.scripts[static_cast<size_t>(script)]->code, fn);
    return script;
}

void FixtureGame::SetFunction(int code, CompiledEventFn fn) {
    // The old binding is cleared first because GetLink prefers logged over script over event. A
    // leftover flag or script would hide the new function.
    BindingOf(code) = Binding{};
    BindingOf(code).event = fn;
}

void FixtureGame::SetScript(int code, CompiledScriptFn fn) {
    BindingOf(code) = Binding{};
    BindingOf(code).script = fn;
}

void FixtureGame::SetCode(int code, const std::string& label, Action action) {
    // Logged codes need a ready-made function from kLoggedCodes, which ends at kMaxLoggedCodes.
    // Codes bound with SetFunction or SetScript have no such limit.
    if (code >= kMaxLoggedCodes) {
        std::fprintf(stderr, "fixture game: logging code %d is beyond %d\n", code, kMaxLoggedCodes);
        std::abort();
    }
    Binding& b = BindingOf(code);
    b = Binding{};
    b.logged = true;
    b.label = label;
    b.action = std::move(action);
}

void FixtureGame::On(int object, int type, int subtype, const std::string& label, Action action) {
    SetCode(file.AddEvent(object, type, subtype), label, std::move(action));
}

void FixtureGame::RoomCode(int roomIndex, const std::string& label, Action action) {
    SetCode(file.AddRoomCreationCode(roomIndex), label, std::move(action));
}

int32_t FixtureGame::Place(int roomIndex, int object, int32_t x, int32_t y,
                           const std::string& label, Action action) {
    const int32_t id = file.Place(roomIndex, object, x, y, !label.empty());
    // The label decides whether there is creation code at all: with an empty one the instance is
    // placed bare and the action is dropped. back() is the instance just placed.
    if (!label.empty())
        SetCode(file.rooms[roomIndex]->instances.back().creationCode, label, std::move(action));
    return id;
}

void FixtureGame::PreCreateCode(int roomIndex, const std::string& label, Action action) {
    // This applies to the instance placed last in the room, so it must come right after its Place,
    // and the room must hold at least one.
    vtwriter::RoomInstanceDesc& placed = file.rooms[roomIndex]->instances.back();
    // The code name ends in the id less 100000: id 100003 in room "a" gives
    // vtl_RoomPC_a_3_PreCreate.
    placed.preCreateCode = file.AddCode("vtl_RoomPC_" + file.rooms[roomIndex]->name + "_" +
                                        std::to_string(placed.id - 100000) + "_PreCreate");
    SetCode(placed.preCreateCode, label, std::move(action));
}

void FixtureGame::RunLogged(int code, CInstance* self) const {
    if (code < 0 || code >= static_cast<int>(m_bindings.size())) return;
    const Binding& b = m_bindings[static_cast<size_t>(code)];
    // The line is added before the action runs, so whatever the action logs comes after it. Label
    // "create" on instance 100001 gives "create 100001"; without an instance the number is -1.
    if (!b.label.empty()) EventLog_Add(b.label + " " + std::to_string(self ? self->i_id : -1));
    if (b.action) b.action(self);
}

// [link record] ---------------------------------------------------------------

void FixtureGame::GetLink(CompiledGameLink* link) {
    MakeCurrent();
    // There is one entry per code in the file, in file order. The names point into file.codes, so
    // no code may be added while the link is in use.
    m_entries.assign(file.codes.size(), CompiledScriptEntry{});
    for (size_t k = 0; k < m_entries.size(); ++k) {
        CompiledScriptEntry& entry = m_entries[k];
        entry.name = file.codes[k].name.c_str();
        // A code without a binding keeps its name but has no function.
        if (k >= m_bindings.size()) continue;
        const Binding& b = m_bindings[k];
        if (b.logged) {
            entry.event = kLoggedCodes[k];
        } else if (b.script) {
            entry.script = b.script;
        } else {
            entry.event = b.event;
        }
    }
    // The lists are copied so that a closing null can be added without changing the test's own.
    // The link points into these members, so it is good only until the next GetLink or the end of
    // this game.
    m_variableList = variableRefs;
    m_variableList.push_back(nullptr);
    m_functionList = functionRefs;
    m_functionList.push_back(nullptr);

    *link = CompiledGameLink{};
    link->globalVariableCount = globalVariableCount;
    link->instanceVariableCount = instanceVariableCount;
    link->compiledFunctionCount = static_cast<int32_t>(m_entries.size());
    // An empty list is passed as null, not as a list holding just the terminator.
    link->variableRefs = variableRefs.empty() ? nullptr : m_variableList.data();
    link->functionRefs = functionRefs.empty() ? nullptr : m_functionList.data();
    link->compiledFunctions = m_entries.data();
    link->stackTraceTop = &m_stackTop;
}

void FixtureGame::MakeCurrent() {
    g_current = this;
}

// [loading and running] -------------------------------------------------------

bool FixtureGame::Load(std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!file.Build(&bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    return LoadBytes(bytes, error);
}

bool FixtureGame::LoadBytes(const std::vector<uint8_t>& bytes, std::string* error) {
    // The link is in place before objects are read. Of the file itself only OBJT is loaded here;
    // other chunks go through LoadChunks.
    GetLink(&m_link);
    CompiledGame_ReceiveLink(&m_link);

    const vtwriter::ChunkSpan objt = vtwriter::FindChunk(bytes, "OBJT");
    CDataView view(bytes.data(), bytes.size());
    view.SetChunk("OBJT", objt.data, objt.data + objt.length);
    if (!Object_Load(view, file.header.formatVersion)) {
        if (error) *error = view.Error();
        return false;
    }
    if (!Object_Prepare()) {
        if (error) *error = "object preparation failed";
        return false;
    }
    Object_BuildEventLists(Options_TreeFindsPairs());
    return true;
}

bool FixtureGame::LoadChunks(const std::vector<uint8_t>& bytes,
                             const std::vector<const char*>& tags, std::string* error) {
    // Chunks load in the order given, and the first failure stops the loop with the earlier ones
    // still loaded. A tag without a handler is reported as "not loaded".
    for (const char* tag : tags) {
        const ChunkHandler* handler = Chunk_FindHandler(ChunkTagWord(tag), false);
        const vtwriter::ChunkSpan span = vtwriter::FindChunk(bytes, tag);
        CDataView view(bytes.data(), bytes.size());
        view.SetChunk(tag, span.data, span.data + span.length);
        if (!handler || !handler->load || !handler->load(view)) {
            if (error) *error = view.Failed() ? view.Error() : std::string(tag) + " not loaded";
            return false;
        }
    }
    return true;
}

bool FixtureGame::LoadFile(const std::string& path) {
    CommandLine_Settings().gameFile = path;
    // CurrentGameLink does nothing without a current game, so this must precede RunnerLoadGame,
    // which calls back for the link and returns 0 on success.
    MakeCurrent();
    if (RunnerLoadGame(CurrentGameLink) != 0) return false;
    return ScanGameHeader(DataImage_Start(), DataImage_Size()) && LoadGameData();
}

int FixtureGame::RunMain(const std::vector<std::string>& arguments) {
    // The pointers borrow the text of arguments, which stays alive for the whole run.
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    MakeCurrent();
    // The runner makes its own rooms, and ends the current one at shutdown.
    RunRooms.current = nullptr;
    return Runner_Main(static_cast<int>(argv.size()), argv.data(), CurrentGameLink);
}

CInstance* FixtureGame::Spawn(int object, float x, float y) {
    const int32_t id = m_nextId++;
    auto* instance = new CInstance(x, y, id, object, true);
    // The instance has to be findable by id and also be in the room's active list, so it is
    // entered in both.
    InstanceIdMap().Insert(id, instance);
    room.AddToActiveByDepth(instance);
    return instance;
}

// [event log] -----------------------------------------------------------------

std::vector<std::string>& EventLog() {
    static std::vector<std::string> lines;
    return lines;
}

void EventLog_Add(const std::string& line) {
    // The line is kept in memory even if the file cannot be opened. Opening and closing the file
    // for each line puts it on disk at once, so it survives a later crash.
    EventLog().push_back(line);
    if (g_logFile.empty()) return;
    if (FILE* f = std::fopen(g_logFile.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void EventLog_SetFile(const std::string& path) {
    // An empty path turns the file off again. Existing contents are kept, since lines are
    // appended.
    g_logFile = path;
}
