// Games for the frame-loop tests: a writer-made data file whose compiled
// functions append one line per call to an event log ("<label> <self id>",
// -1 for no self), then run an optional action (a room change, an alarm ...).
// The link record binds each code entry of the file to its logging function.
//
//   vtrun::FixtureGame g;
//   int a = g.file.AddObject("obj_a");
//   g.On(a, EVENT_CREATE, 0, "create");
//   g.On(a, EVENT_STEP, 1, "begin", [](CInstance*) { Command_RoomGoto(1); });
//   int room = g.file.AddRoom("rm_a");
//   g.Place(room, a, 0, 0, "cc");           // with creation code
//   vtrun::FixtureGame_SetCurrent(&g);      // before loading the file
//
// The same games run in process (Runner_Main with FixtureGame_GetLink) and in
// the fixture runner program, which picks a named game (FixtureGame_Make).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/compiled_link.h"
#include "tools/writer/data_file.h"

class CInstance;

namespace vtrun {

using Action = std::function<void(CInstance* self)>;

class FixtureGame {
public:
    // The highest number of code entries a fixture may have.
    static constexpr int kMaxCodes = 64;

    vtwriter::DataFile file;

    // An event of the object that logs the label.
    void On(int object, int type, int subtype, const std::string& label, Action action = {});
    // The room's creation code.
    void RoomCode(int room, const std::string& label, Action action = {});
    // Places an instance; with a label, its creation code logs it. Returns its id.
    int32_t Place(int room, int object, int32_t x, int32_t y, const std::string& label = "",
                  Action action = {});
    // Gives the last placed instance of the room a pre-create code.
    void PreCreateCode(int room, const std::string& label, Action action = {});
    // Any code entry of the file (timeline moments).
    void SetCode(int code, const std::string& label, Action action = {});

    // Runs code entry k (the compiled function table's entry k calls this).
    void Run(int code, CInstance* self) const;
    void GetLink(CompiledGameLink* link);

private:
    struct Code {
        std::string label;
        Action action;
    };
    std::vector<Code> m_codes;  // by code index
    std::vector<CompiledScriptEntry> m_entries;
};

// The game whose link record FixtureGame_GetLink hands out.
void FixtureGame_SetCurrent(FixtureGame* game);
void FixtureGame_GetLink(CompiledGameLink* link);

// The event log, oldest line first. When a file is set each line is also
// appended to it at once, so a process that exits keeps what it logged.
std::vector<std::string>& EventLog();
void EventLog_Add(const std::string& line);
void EventLog_SetFile(const std::string& path);

// The games of the fixture runner program, by name; false for an unknown name.
//   "build_order": rm_first with obj_a (pre-create code, creation code) and
//     the persistent obj_b (creation code), the room's creation code, then
//     rm_second; every creation, start and end event logs.
//   "goto_missing": the first begin step asks for room 99, which does not
//     exist (a fatal runtime error).
bool FixtureGame_Make(const std::string& name, FixtureGame* game);

}  // namespace vtrun
