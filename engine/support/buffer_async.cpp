/*
 * Queues buffer saves and loads and carries them out as asynchronous requests, one per group.
 * Entries collect in the shared BufferAsync state; without an open group each call starts its own
 * request at once, otherwise BufferAsync_GroupEnd starts one for all of them. Start moves the
 * queue into a record and returns its id, Process does the file work as the record's callback, and
 * Result turns the outcome into a map for the save/load event. A save copies its bytes when
 * queued, while a load looks its buffer up again when processed, so only loads depend on the
 * buffer still existing.
 */
#include "engine/support/buffer_async.h"

#include <cstring>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_map.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

CBufferAsync BufferAsync;

namespace {

// One started group. It owns its entries and group name, so new calls can fill BufferAsync while
// this request is still pending.
struct AsyncSaveLoadRecord : HTTP_REQ_CONTEXT {
    AsyncSaveLoadRecord(int32_t (*result)(HTTP_REQ_CONTEXT*, void*, int32_t*))
        : HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, nullptr, false) {}
    std::vector<BufferAsyncEntry> entries;
    std::string group;
    bool save = false;
    int32_t succeeded = 1;  // 0 once any file failed
    int32_t error = 0;
    bool showDialog = false;
};

// The file of a load: the group's folder first, then the name alone, each
// from the save area, else from the bundle.
void* ReadForLoad(const std::string& group, const std::string& name, int64_t* length) {
    // Saves are written under the group's folder, so this lookup finds what an earlier save in the
    // same group wrote: "a.bin" in group "default" is tried as "default/a.bin", then as "a.bin".
    void* file = ReadSaveOrBundleFile((group + "/" + name).c_str(), length);
    return file ? file : ReadSaveOrBundleFile(name.c_str(), length);
}

void Process(HTTP_REQ_CONTEXT* base) {
    auto* r = static_cast<AsyncSaveLoadRecord*>(base);
    // A second call on a finished record must not write or load its files again.
    if (r->status == ASYNC_STATUS_COMPLETE) return;
    for (const BufferAsyncEntry& e : r->entries) {
        if (r->save) {
            const std::string path = r->group + "/" + e.name;
            // A failed file marks the whole group as failed but does not stop the rest, so files
            // handled before and after it still take effect.
            if (!WriteSaveFile(path.c_str(), e.bytes.data(), e.bytes.size())) r->succeeded = 0;
            continue;
        }
        int64_t length = 0;
        void* file = ReadForLoad(r->group, e.name, &length);
        // The buffer may have been freed and its index given to a new one since the load was
        // queued. Comparing serials makes such a load fail instead of filling the wrong buffer.
        IBuffer* buffer = GetBufferSerial(e.buffer) == e.serial ? GetBuffer(e.buffer) : nullptr;
        if (!file || !buffer ||
            CopyMemoryToBuffer(buffer, static_cast<const uint8_t*>(file),
                               static_cast<int32_t>(length), 0, e.count, e.offset, true, false,
                               false) < 0) {
            r->succeeded = 0;
        }
        // CopyMemoryToBuffer only copies from the file block, so it is released here whether or
        // not the copy succeeded.
        MemoryManager::Free(file);
    }
    r->status = ASYNC_STATUS_COMPLETE;
}

int32_t Result(HTTP_REQ_CONTEXT* base, void*, int32_t* map) {
    const auto* r = static_cast<const AsyncSaveLoadRecord*>(base);
    // The "status" entry is the success flag, 1 or 0, and not the record's own status field, which
    // tracks completion.
    const DsMapPair pairs[] = {
        {"id", static_cast<double>(r->id), nullptr},
        {"status", static_cast<double>(r->succeeded), nullptr},
        {"error", static_cast<double>(r->error), nullptr},
    };
    *map = CreateDsMapFromPairs(pairs, 3);
    return ASYNC_EVENT_SAVE_LOAD;
}

int32_t Start(bool save, const std::string& group, bool showDialog) {
    std::vector<BufferAsyncEntry> entries;
    // The swap empties the queue that is started and the next line drops the other one, so nothing
    // leaks into the next group, even when the bundle check below refuses this one.
    entries.swap(save ? BufferAsync.saves : BufferAsync.loads);
    (save ? BufferAsync.loads : BufferAsync.saves).clear();
    if (!save) {
        int32_t inBundle = 0;
        for (const BufferAsyncEntry& e : entries) {
            ReleaseConsole.Output("LOAD: checking file %s\n", e.name.c_str());
            if (BundleFileExists(e.name.c_str())) ++inBundle;
        }
        ReleaseConsole.Output("LOAD: numFiles %d, numBundleFiles %d\n",
                              static_cast<int32_t>(entries.size()), inBundle);
        // Either none or all of the files may be in the bundle: of 3 files, counts of 0 and 3 pass
        // while 1 and 2 are refused. The check uses the plain names, without the group's folder.
        if (inBundle > 0 && inBundle < static_cast<int32_t>(entries.size())) {
            RuntimeError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    auto* r = new AsyncSaveLoadRecord(Result);
    r->entries = std::move(entries);
    r->group = group;
    r->save = save;
    r->showDialog = showDialog;
    r->process = Process;
    return r->id;
}

IBuffer* CheckedBuffer(int32_t index) {
    IBuffer* b = GetBuffer(index);
    if (!b) RuntimeError("Illegal Buffer Index %d", index);
    return b;
}

}  // namespace

bool BufferAsync_GroupBegin(const char* name) {
    if (BufferAsync.groupOpen) {
        RuntimeError("only one buffer group at a time");
        return false;
    }
    // The name becomes a folder in the path group + "/" + file, so a slash in it would change
    // where the files go.
    if (!name || std::strpbrk(name, " \t\r\n\\/")) {
        RuntimeError("Group name should not contain whitespace or slash characters.");
        return false;
    }
    BufferAsync.groupOpen = true;
    BufferAsync.groupName = name;
    return true;
}

int32_t BufferAsync_GroupEnd() {
    if (!BufferAsync.groupOpen) {
        RuntimeError("no matching buffer_group_begin");
        return -1;
    }
    int32_t id = -1;
    if (!BufferAsync.loads.empty())
        id = Start(false, BufferAsync.groupName, true);
    else if (!BufferAsync.saves.empty())
        id = Start(true, BufferAsync.groupName, true);
    else
        RuntimeError("no content in group to save");
    // The account index lasts for one group and is reset even when nothing was started; the other
    // options keep their values.
    BufferAsync.accountIndex = -1;
    BufferAsync.groupOpen = false;
    BufferAsync.groupName.clear();
    return id;
}

int32_t BufferAsync_Save(int32_t index, const char* name, int32_t offset, int32_t size) {
    if (!BufferAsync.loads.empty()) RuntimeError("mixing async save and loads in the same group");
    IBuffer* b = CheckedBuffer(index);
    if (!b) return -1;
    // Afterwards the range lies inside the data, as the copy below requires: offset 90 and size 50
    // in a 100-byte buffer leave 10 bytes.
    BufferClampRange(b->m_Size, &offset, &size);
    BufferAsyncEntry e;
    e.name = name ? name : "";
    e.bytes.assign(b->m_pData + offset, b->m_pData + offset + size);
    BufferAsync.saves.push_back(std::move(e));
    // Inside a group -1 is the normal answer, because the request and its id come only with
    // BufferAsync_GroupEnd.
    return BufferAsync.groupOpen ? -1 : Start(true, "default", false);
}

int32_t BufferAsync_Load(int32_t index, const char* name, int32_t offset, int32_t size) {
    if (!BufferAsync.saves.empty()) {
        RuntimeError("mixing async save and loads in the same group");
        return -1;
    }
    if (!CheckedBuffer(index)) return -1;
    BufferAsyncEntry e;
    e.name = name ? name : "";
    e.buffer = index;
    e.serial = GetBufferSerial(index);
    // Count and offset are stored unclamped because the file's length is known only in Process; a
    // negative count then copies the whole file.
    e.count = size;
    e.offset = offset;
    BufferAsync.loads.push_back(std::move(e));
    return BufferAsync.groupOpen ? -1 : Start(false, "default", false);
}

// Returns 1 only for the two titles and "showdialog". The numeric options return 0 even when they
// are stored, so 0 does not mean that the option was unknown.
int32_t BufferAsync_Option(const char* option, const char* text, double number) {
    const std::string o = option ? option : "";
    if (o == "subtitle" || o == "slottitle") {
        (o == "subtitle" ? BufferAsync.subtitle : BufferAsync.slotTitle) = text ? text : "";
        return 1;
    }
    if (o == "showdialog") {
        BufferAsync.showDialog = number > 0.5;
        return 1;
    }
    // Writes stay inside the save area: no prefix is added to where they may go.
    if (o == "temprloc") return 0;
    int32_t* field = o == "savepadindex"          ? &BufferAsync.savePadIndex
                     : o == "saveslotsize"        ? &BufferAsync.saveSlotSize
                     : o == "vita_outofspace_msg" ? &BufferAsync.vitaOutOfSpaceMsg
                     : o == "accountindex"        ? &BufferAsync.accountIndex
                                                  : nullptr;
    if (field)
        *field = DoubleToInt32(number);
    else
        ReleaseConsole.Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n",
                              o.c_str());
    return 0;
}

void BufferAsync_Reset() {
    // This drops queued entries, an open group and all options together. Requests already started
    // go on, since their records hold their own data.
    BufferAsync = CBufferAsync{};
}
