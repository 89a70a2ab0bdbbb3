// Writing saved games and the load queue (layout in game_save.h).
#include "engine/run/game_save.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/data/code_chunks.h"
#include "engine/data/game_header.h"
#include "engine/graphics/camera.h"
#include "engine/room/room.h"
#include "engine/room/room_save.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/input_state.h"
#include "engine/run/run_state.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"
#include "engine/script/declared_globals.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_fields.h"
#include "engine/support/buffer_table.h"
#include "engine/support/save_area.h"

// Starts with no file and index -1, the state that LoadQueued reads as nothing waiting.
CGameLoadQueue GameLoadQueue;

namespace {

// A missing caption is written as an empty text, so the text field is there in every save and the
// fields after it keep their place.
const char* CaptionText(const RefString* caption) {
    return caption ? caption->Text() : "";
}

void DebuggerTag(const char* text) {
    if (Header_IsSecondGeneration() && Header_Info().debugOff == 0 && FrameLoopHooks.debuggerTag)
        FrameLoopHooks.debuggerTag(2, text);
}

// One load at a time: a file's bytes or a caller's buffer.
bool LoadQueued() {
    return GameLoadQueue.file || GameLoadQueue.buffer >= 0;
}

void IgnoredWarning() {
    ReleaseConsole.Output("WARNING: Load game being ignored due to load game already queued\n");
}

}  // namespace

bool GameSave_Write(IBuffer* buffer) {
    // A room that cannot be written makes the whole save worthless: it is
    // checked before anything goes into the buffer.
    for (const CRoom* room : RunRooms.live)
        if (Room_ReportUnsaveable(room)) return false;
    BufferFieldWriter w(buffer);
    const CRunState& s = RunState;
    w.S32(GAME_SAVE_FORMAT);
    w.S32(static_cast<int32_t>(Header_Info().gameId));
    w.S32(s.room);
    w.S32(FrameLoop.pendingRoom);
    w.S32(s.transitionKind);
    w.S32(s.score);
    w.Bool(s.showScore);
    w.Bool(s.scoreDisplayChanged);
    w.Text(CaptionText(s.captionScore));
    w.S32(s.lives);
    w.Bool(s.showLives);
    w.Text(CaptionText(s.captionLives));
    w.F64(s.health);
    w.Bool(s.showHealth);
    w.Text(CaptionText(s.captionHealth));
    w.S32(s.cursorSprite);
    w.S32(FrameLoop.stepCounter);
    w.Bool(FrameLoop.drawEventSwitch);
    SaveGlobalVariables(buffer, Vari_GlobalCount());
    CameraManager_Serialise(buffer);
    // Empty slots are counted too and written below as a lone false, so each room's place in the
    // list can be told from the save.
    const auto slots = static_cast<int32_t>(RunRooms.live.size());
    w.S32(slots);
    w.S32(Room_GetLastInstanceId());
    w.S32(Room_GetLastTileId());
    bool ok = true;
    for (CRoom* room : RunRooms.live) {
        w.Bool(room != nullptr);
        // Save stands before ok in the test, so a room that fails does not stop the later ones
        // from being written, while ok stays false once it has turned false.
        if (room) ok = room->Save(buffer) && ok;
    }
    std::vector<uint8_t> buttons;
    IO_SaveVirtualButtons(&buttons);
    const auto length = static_cast<int32_t>(buttons.size());
    // The block goes in as raw bytes with no length in front. A short write counts as failure, and
    // the write is tried even when ok is already false.
    ok = buffer->WriteBytes(buttons.data(), 1, length) == length && ok;
    if (ok) DebuggerTag("Save game");
    // Two results are joined: ok covers the rooms and the button block, w.Ok() the fields put
    // through the writer.
    return ok && w.Ok();
}

bool GameSave_ToBuffer(int32_t index) {
    IBuffer* buffer = GetBuffer(index);
    if (!buffer) return false;
    return GameSave_Write(buffer);
}

bool GameSave_ToFile(const char* name) {
    if (!name) return false;
    IBuffer buffer(GAME_SAVE_FILE_BUFFER, buffer_grow, 1);
    // A fresh buffer counts all its bytes as used: only what is written is.
    buffer.m_UsedSize = 0;
    // The state is built in memory first, so a failed save returns before the save file is
    // touched.
    if (!GameSave_Write(&buffer)) return false;
    return WriteSaveFile(name, buffer.m_pData, static_cast<size_t>(buffer.m_UsedSize));
}

void GameLoad_Queue(const char* name) {
    if (!name) {
        ReleaseConsole.Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[4096];
    // The save area wins when the name exists in both places. The same flag picks the path and the
    // read function below, so both speak of the same file.
    const bool inSaveArea = SaveFileExists(name);
    const bool mapped = inSaveArea ? MakeSaveAreaPath(path, sizeof path, name)
                                   : BundleFileExists(name) && MakeBundlePath(path, sizeof path, name);
    int64_t length = 0;
    void* bytes = nullptr;
    if (mapped) bytes = inSaveArea ? ReadSaveFile(name, &length) : ReadBundleFile(name, &length);
    // Null bytes stand for a name found nowhere, a path that could not be made or a failed read. A
    // file larger than a buffer may be gets the same message. The line shows the full path once
    // one was made, otherwise the bare name.
    if (!bytes || length > kMaxBufferSize) {
        MemoryManager::Free(bytes);
        ReleaseConsole.Output("WARNING: Game load failed, %s not found\n", mapped ? path : name);
        return;
    }
    // The ignored file is never read again: it goes at once.
    if (LoadQueued()) {
        MemoryManager::Free(bytes);
        IgnoredWarning();
        return;
    }
    // The buffer has its own storage, so the bytes are copied over and the block that was read is
    // freed.
    auto buffer = std::make_unique<IBuffer>(static_cast<int32_t>(length), buffer_grow, 1);
    if (length > 0) std::memcpy(buffer->m_pData, bytes, static_cast<size_t>(length));
    MemoryManager::Free(bytes);
    GameLoadQueue.file = std::move(buffer);
    GameLoadQueue.buffer = -1;
    DebuggerTag("Load game");
}

bool GameLoad_QueueBuffer(int32_t index) {
    if (!GetBuffer(index)) {
        ReleaseConsole.Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    if (LoadQueued()) {
        IgnoredWarning();
        return false;
    }
    // Only the index is kept. The caller may delete or change the buffer before the next step,
    // which is why GameLoad_Perform looks it up again.
    GameLoadQueue.buffer = index;
    DebuggerTag("Load game");
    return true;
}

bool GameLoad_Perform() {
    // File and index are both taken out before any loading, so a load that fails is not tried
    // again at the next step. The moved file lives in this local and is freed on return.
    std::unique_ptr<IBuffer> file = std::move(GameLoadQueue.file);
    const int32_t index = GameLoadQueue.buffer;
    GameLoadQueue.buffer = -1;
    if (file) return GameLoad_FromBuffer(file.get());
    if (index < 0) return false;
    IBuffer* buffer = GetBuffer(index);
    if (!buffer) {
        ReleaseConsole.Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    return GameLoad_FromBuffer(buffer);
}

void GameLoad_ClearQueue() {
    GameLoadQueue.file.reset();
    GameLoadQueue.buffer = -1;
}
