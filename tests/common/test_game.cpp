/*
 * Turns objects and events described in a writer file into loaded engine state, and clears that
 * state again. Load builds the bytes and hands them to LoadBytes, which installs the link record,
 * loads the object chunk, prepares the objects and builds the event lists; Spawn then adds
 * instances to the room. The engine state used here is global, so two games alive at once share
 * it, and resetting one also clears what the other loaded.
 */
#include "tests/common/test_game.h"

#include "engine/data/chunk_container.h"
#include "engine/data/chunk_walk.h"
#include "engine/data/options.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/data_view.h"
#include "engine/data/sprite_table_stub.h"
#include "engine/data/timeline.h"
#include "engine/room/room_table.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/script/code.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "tools/writer/corrupt.h"

TestGame::TestGame() {
    RunRooms.current = &room;
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
}

TestGame::~TestGame() {
    Reset();
}

void TestGame::Reset() {
    // Templates first: they may hold instances of their own.
    Room_Init();
    // The room drops its links first, so it is not left pointing at instances that DeleteAll
    // frees.
    room.UnlinkAll();
    CInstance::DeleteAll();
    RunQueues.objectChange.Clear();
    RunQueues.depthChange.Clear();
    RunQueues.activation.Clear();
    Object_FreeEventLists();
    Object_FreeAll();
    Code_FreeTable();
    TimeLine_Init();
    Sprite_Init();
    // Within this class only the constructor makes room current, so a game that was reset has no
    // current room.
    RunRooms.current = nullptr;
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    EventState.current = CurrentEventInfo{0, 0, 0};
    // A link record installed since by another game stays in place.
    if (CompiledGame_CurrentLink() == &m_link) CompiledGame_SetCurrentLink(nullptr);
}

int TestGame::AddObject(const std::string& name, int parent, int sprite) {
    return file.AddObject(name, parent, sprite);
}

void TestGame::SetFunction(int code, CompiledEventFn fn) {
    // Codes may be set in any order: setting code 4 first grows the table to five slots, the other
    // four null.
    if (static_cast<int>(m_functions.size()) <= code) m_functions.resize(code + 1, nullptr);
    m_functions[code] = fn;
}

void TestGame::AddEvent(int object, int type, int subtype, CompiledEventFn fn) {
    SetFunction(file.AddEvent(object, type, subtype), fn);
}

bool TestGame::Load(std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!file.Build(&bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    return LoadBytes(bytes, error);
}

bool TestGame::LoadBytes(const std::vector<uint8_t>& bytes, std::string* error) {
    // Functions pair with the codes of file, not with those in bytes, so bytes from elsewhere need
    // the same code order; a code without a function gets null.
    m_functions.resize(file.codes.size(), nullptr);
    m_entries.clear();
    for (size_t i = 0; i < file.codes.size(); ++i) {
        CompiledScriptEntry entry{};
        // The entry borrows the name's characters, so file.codes must stay unchanged while the
        // link record is in use.
        entry.name = file.codes[i].name.c_str();
        entry.event = m_functions[i];
        m_entries.push_back(entry);
    }
    m_link = CompiledGameLink{};
    m_link.compiledFunctionCount = static_cast<int32_t>(m_entries.size());
    m_link.compiledFunctions = m_entries.data();
    CompiledGame_SetCurrentLink(&m_link);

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

bool TestGame::LoadChunks(const std::vector<uint8_t>& bytes, const std::vector<const char*>& tags,
                          std::string* error) {
    for (const char* tag : tags) {
        const ChunkHandler* handler = Chunk_FindHandler(ChunkTagWord(tag), false);
        const vtwriter::ChunkSpan span = vtwriter::FindChunk(bytes, tag);
        CDataView view(bytes.data(), bytes.size());
        view.SetChunk(tag, span.data, span.data + span.length);
        if (!handler || !handler->load || !handler->load(view)) {
            // A loader can refuse without the view having failed; the tag then makes the message,
            // as in "TMLN not loaded".
            if (error) *error = view.Failed() ? view.Error() : std::string(tag) + " not loaded";
            return false;
        }
    }
    return true;
}

CInstance* TestGame::Spawn(int object, float x, float y) {
    // Ids run on from 100001, and Reset does not restart them.
    const int32_t id = m_nextId++;
    auto* instance = new CInstance(x, y, id, object, true);
    InstanceIdMap().Insert(id, instance);
    room.AddToActiveByDepth(instance);
    return instance;
}
