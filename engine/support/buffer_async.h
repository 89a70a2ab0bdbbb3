// Asynchronous buffer saves and loads, singly or in named groups. A request
// is a pending-operation record whose process step does all the file work in
// the first asynchronous phase after it started; its event (sub-type 72)
// carries "id", "status" (1 when every file succeeded, else 0) and "error".
//
// Saves copy their bytes when queued. Loads keep the buffer's index and
// serial, so a buffer deleted (or replaced) meanwhile is not written; such a
// load counts as failed. A group holds saves or loads, never both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BufferAsyncEntry {
    std::string name;
    std::vector<uint8_t> bytes;  // saves
    int32_t buffer = -1;         // loads: the index and serial of the target
    uint64_t serial = 0;
    int32_t count = -1;  // loads: bytes to take from the file (-1 all)
    int32_t offset = 0;  // loads: where they go in the buffer
};

// The module's record: the group being gathered and its options.
struct CBufferAsync {
    bool groupOpen = false;
    std::string groupName;
    std::vector<BufferAsyncEntry> saves;  // in the order queued
    std::vector<BufferAsyncEntry> loads;
    // Options kept for the platforms that show save dialogs; nothing reads
    // them here.
    std::string subtitle, slotTitle;
    bool showDialog = false;
    int32_t savePadIndex = 0, saveSlotSize = 0, vitaOutOfSpaceMsg = 0, accountIndex = -1;
};
extern CBufferAsync BufferAsync;

// Each raises its runtime error and returns false (or -1) where a group rule
// is broken: one group at a time, names without blanks or slashes, saves and
// loads not mixed.
bool BufferAsync_GroupBegin(const char* name);
// The async id of the started request, or -1.
int32_t BufferAsync_GroupEnd();
// Queues a copy of the range (clamped into the buffer); outside a group the
// request starts at once as group "default" and its id is returned (else -1).
// An index naming no buffer raises "Illegal Buffer Index %d" and gives -1.
int32_t BufferAsync_Save(int32_t buffer, const char* name, int32_t offset, int32_t size);
int32_t BufferAsync_Load(int32_t buffer, const char* name, int32_t offset, int32_t size);
// 1 for the options that keep a text or flag, else 0 (with a console line for
// an unknown option). "temprloc" is accepted but never widens where files
// may be written.
// text is the value when it is a string (else null), number its numeric form.
int32_t BufferAsync_Option(const char* option, const char* text, double number);
// Back to no group and no queued entries (shutdown).
void BufferAsync_Reset();
