/*
 * Pairs code entries of a written data file with C++ labels and actions kept under the same index.
 * GetLink joins the file's code names to a fixed table of function pointers; a call through one of
 * them reaches Run on the current game, which logs and then acts. The current game, the log and
 * the log file's path are process-wide, so they carry over from one game to the next until
 * changed. Set the current game before fetching its link.
 */
#include "tests/common/run_fixture.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/run/room_commands.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"

namespace vtrun {

namespace {

// Not owned: the game must outlive its time as the current one. While this is null the code
// entries do nothing.
FixtureGame* g_current = nullptr;
std::string g_logFile;
StackTraceFrame* g_stackTop = nullptr;

// One compiled function per code index, each calling the current game.
template <int N>
void CodeEntry(CInstance* self, CInstance*) {
    if (g_current) g_current->Run(N, self);
}

// A plain function pointer carries no index, so each index is built into its own instantiation:
// kEntries[3] is CodeEntry<3>, which calls Run(3, self).
template <int... N>
constexpr std::array<CompiledEventFn, sizeof...(N)> MakeEntries(std::integer_sequence<int, N...>) {
    return {CodeEntry<N>...};
}

const auto kEntries = MakeEntries(std::make_integer_sequence<int, FixtureGame::kMaxCodes>());

}  // namespace

// Setting a code again replaces its label and action. Indices skipped on the way stay blank:
// setting code 5 first leaves 0 to 4 with no label and no action, and Run passes over them
// silently.
void FixtureGame::SetCode(int code, const std::string& label, Action action) {
    if (code < 0 || code >= kMaxCodes) {
        std::fprintf(stderr, "fixture game: code %d is beyond %d\n", code, kMaxCodes);
        std::abort();
    }
    if (static_cast<int>(m_codes.size()) <= code) m_codes.resize(static_cast<size_t>(code) + 1);
    m_codes[static_cast<size_t>(code)] = Code{label, std::move(action)};
}

void FixtureGame::On(int object, int type, int subtype, const std::string& label, Action action) {
    SetCode(file.AddEvent(object, type, subtype), label, std::move(action));
}

void FixtureGame::RoomCode(int room, const std::string& label, Action action) {
    SetCode(file.AddRoomCreationCode(room), label, std::move(action));
}

int32_t FixtureGame::Place(int room, int object, int32_t x, int32_t y, const std::string& label,
                           Action action) {
    // The label decides whether the writer makes creation code at all, so an action given with an
    // empty label is dropped.
    const int32_t id = file.Place(room, object, x, y, !label.empty());
    if (!label.empty())
        SetCode(file.rooms[room]->instances.back().creationCode, label, std::move(action));
    return id;
}

void FixtureGame::PreCreateCode(int room, const std::string& label, Action action) {
    vtwriter::RoomInstanceDesc& placed = file.rooms[room]->instances.back();
    // The name uses the id's offset from 100000: id 100001 in rm_first gives
    // "vtl_RoomPC_rm_first_1_PreCreate".
    placed.preCreateCode = file.AddCode("vtl_RoomPC_" + file.rooms[room]->name + "_" +
                                        std::to_string(placed.id - 100000) + "_PreCreate");
    SetCode(placed.preCreateCode, label, std::move(action));
}

void FixtureGame::Run(int code, CInstance* self) const {
    if (code < 0 || code >= static_cast<int>(m_codes.size())) return;
    const Code& c = m_codes[static_cast<size_t>(code)];
    // Logged before the action runs, so lines the action causes come after this one. Without a
    // self the line reads like "room_code -1".
    if (!c.label.empty()) EventLog_Add(c.label + " " + std::to_string(self ? self->i_id : -1));
    if (c.action) c.action(self);
}

void FixtureGame::GetLink(CompiledGameLink* link) {
    // The link points into m_entries, and the entries point at the names held in file.codes. Fetch
    // the link after the last code is added, and keep the game alive and unchanged while it is in
    // use.
    m_entries.clear();
    for (size_t k = 0; k < file.codes.size(); ++k) {
        CompiledScriptEntry entry{};
        entry.name = file.codes[k].name.c_str();
        // Codes from kMaxCodes up have no function in the table and get null.
        entry.event = k < kEntries.size() ? kEntries[k] : nullptr;
        m_entries.push_back(entry);
    }
    *link = CompiledGameLink{};
    link->compiledFunctionCount = static_cast<int32_t>(m_entries.size());
    link->compiledFunctions = m_entries.data();
    link->stackTraceTop = &g_stackTop;
}

void FixtureGame_SetCurrent(FixtureGame* game) {
    g_current = game;
}

void FixtureGame_GetLink(CompiledGameLink* link) {
    if (g_current) g_current->GetLink(link);
}

std::vector<std::string>& EventLog() {
    static std::vector<std::string> lines;
    return lines;
}

void EventLog_Add(const std::string& line) {
    EventLog().push_back(line);
    if (g_logFile.empty()) return;
    // Closing the file after each line flushes it; if it cannot be opened, the line is still kept
    // in memory.
    if (FILE* f = std::fopen(g_logFile.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void EventLog_SetFile(const std::string& path) {
    g_logFile = path;
}

namespace {

void MakeBuildOrder(FixtureGame& g) {
    const int a = g.file.AddObject("obj_a");
    const int b = g.file.AddObject("obj_b");
    g.file.objects[b]->persistent = true;
    for (const int object : {a, b}) {
        g.On(object, EVENT_PRECREATE, 0, "precreate");
        g.On(object, EVENT_CREATE, 0, "create");
        g.On(object, EVENT_OTHER, EVENT_OTHER_GAME_START, "game_start");
        g.On(object, EVENT_OTHER, EVENT_OTHER_ROOM_START, "room_start");
        g.On(object, EVENT_OTHER, EVENT_OTHER_ROOM_END, "room_end");
        g.On(object, EVENT_CLEANUP, 0, "cleanup");
        g.On(object, EVENT_OTHER, EVENT_OTHER_GAME_END, "game_end");
    }
    const int first = g.file.AddRoom("rm_first");
    g.file.AddRoom("rm_second");
    g.Place(first, a, 10, 10, "creation_code");
    // Acts on the room's last placed instance, so it has to stand between placing obj_a and
    // placing obj_b.
    g.PreCreateCode(first, "precreate_code");
    g.Place(first, b, 20, 20, "creation_code");
    g.RoomCode(first, "room_code");
}

void MakeGotoMissing(FixtureGame& g) {
    const int a = g.file.AddObject("obj_a");
    g.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "begin_step", [](CInstance*) { Command_RoomGoto(99); });
    g.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "step");
    g.Place(g.file.AddRoom("rm_only"), a, 0, 0);
}

}  // namespace

bool FixtureGame_Make(const std::string& name, FixtureGame* game) {
    if (name == "build_order") {
        MakeBuildOrder(*game);
    } else if (name == "goto_missing") {
        MakeGotoMissing(*game);
    } else {
        return false;
    }
    return true;
}

}  // namespace vtrun
