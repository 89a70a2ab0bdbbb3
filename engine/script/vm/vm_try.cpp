// Try lists: the try blocks of a frame's running code, and the search for
// the handler of a thrown script exception. Delivery (unwinding the calls
// and stacks between the throw and the handler) is the dispatch loop's.
#include "engine/runtime/memory_manager.h"
#include "engine/script/vm/vm_frame.h"

void VM_TryHook(int32_t catchOffset, int32_t finallyOffset, const uint8_t* stackAtTry) {
    VMFrame* f = VMState.current;
    if (!f) return;
    if (f->tryCount == f->tryCapacity) {
        const int32_t capacity = f->tryCapacity ? 2 * f->tryCapacity : 4;
        f->tries = static_cast<VMTryRecord*>(MemoryManager::Realloc(
            f->tries, sizeof(VMTryRecord) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        f->tryCapacity = capacity;
    }
    f->tries[f->tryCount++] = VMTryRecord{catchOffset, finallyOffset, f->callDepth,
                                          static_cast<int32_t>(f->block + f->blockSize - stackAtTry),
                                          f->withCount};
}

void VM_TryUnhook() {
    VMFrame* f = VMState.current;
    if (f && f->tryCount > 0 && f->tries[f->tryCount - 1].callDepth == f->callDepth) --f->tryCount;
}

bool VM_FindTryHandler(const RValue* thrown) {
    for (VMFrame* f = VMState.current; f; f = f->caller) {
        for (int32_t i = f->tryCount - 1; i >= 0; --i) {
            VMTryRecord& r = f->tries[i];
            int32_t target = r.catchOffset;
            if (target >= 0) {
                // The catch block runs under what is left: its finally.
                r.catchOffset = -1;
                f->tryCount = i + 1;
            } else if (r.finallyOffset >= 0) {
                target = r.finallyOffset;
                f->tryCount = i;
            } else {
                continue;  // a catch already running: it passes the exception on
            }
            VMState.unwinding = true;
            VMState.catchFrame = f;
            VMState.catchTry = r;
            VMState.catchOffset = target;
            VMState.thrown = thrown;
            return true;
        }
    }
    VMState.unwinding = false;
    VMState.catchFrame = nullptr;
    return false;
}
