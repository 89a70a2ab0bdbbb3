// Watches: code a debugging tool compiled against the ids the game-structure
// packet lists, run by the bytecode machine like any code of the game. The
// machine's preparation refuses code it cannot run safely, the run has a
// step limit, and an error inside it is kept from the game (the watch then
// reads "Unable to evaluate"), so a hostile watch can neither crash nor hang
// the runner.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/debug_reads.h"
#include "engine/net/debug_requests.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/code.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_code.h"
#include "engine/script/vm/vm_frame.h"

namespace {

// Larger code is refused as a whole: the request holds it, and the machine
// keeps an entry per word while it prepares it.
constexpr uint32_t kWatchCodeBytes = 64u << 10;

struct WatchReference {
    uint32_t offset;
    int32_t id;
};

// u32 count, then per reference u32 byte offset and s32 id.
bool ReadReferences(CDebugReader& r, std::vector<WatchReference>* out) {
    uint32_t n = 0;
    if (!Debug_ReadCount(r, 8, &n)) return false;
    out->resize(n);
    for (WatchReference& ref : *out)
        if (!r.U32(&ref.offset) || !r.S32(&ref.id)) return false;
    return true;
}

// The code with its references written in: a variable reference keeps the
// flag bits above its id, a function reference is the whole operand word.
// False when a reference lies outside the code or off a word.
bool Link(VMWriteBuffer& code, const std::vector<WatchReference>& variables,
          const std::vector<WatchReference>& functions) {
    const auto word = [&code](uint32_t offset, uint32_t* out) {
        if (offset % 4 != 0 || offset > static_cast<uint32_t>(code.m_length) - 4 || code.m_length < 4) return false;
        std::memcpy(out, code.m_pCode + offset, 4);
        return true;
    };
    for (const WatchReference& ref : variables) {
        uint32_t old = 0;
        if (!word(ref.offset, &old)) return false;
        code.PatchWord(static_cast<int32_t>(ref.offset),
                       (old & ~VM_REF_ID_MASK) | (static_cast<uint32_t>(ref.id) & VM_REF_ID_MASK));
    }
    for (const WatchReference& ref : functions) {
        uint32_t old = 0;
        if (!word(ref.offset, &old)) return false;
        code.PatchWord(static_cast<int32_t>(ref.offset), static_cast<uint32_t>(ref.id));
    }
    return true;
}

// A watch's code as a request carries it: u32 byte count, the bytecode, its
// variable and its function references.
struct WatchCode {
    uint32_t length = 0;
    const uint8_t* bytes = nullptr;
    std::vector<WatchReference> variables, functions;
};

bool ReadWatchCode(CDebugReader& r, WatchCode* out) {
    return r.U32(&out->length) && r.Bytes(out->length, &out->bytes) && ReadReferences(r, &out->variables) &&
           ReadReferences(r, &out->functions);
}

// Runs the code for self (may be null) under at most steps steps; false
// when it cannot be evaluated.
bool Evaluate(const WatchCode& watch, CInstance* self, int64_t steps, RValue* result) {
    if (watch.length > kWatchCodeBytes || watch.length % 4 != 0) return false;
    auto* buffer = new VMWriteBuffer();
    for (uint32_t at = 0; at < watch.length; at += 4) {
        uint32_t word;
        std::memcpy(&word, watch.bytes + at, 4);
        buffer->WriteWord(word);
    }
    if (!Link(*buffer, watch.variables, watch.functions)) {
        delete buffer;
        return false;
    }
    CCode code(-1, 0);
    code.m_pName = "debugger watch";
    code.m_pVMBuffer = buffer;  // the code object deletes it
    if (!VMPrepareCode(buffer)) return false;
    CDebugQuietErrors quiet;
    // A limit already on (fuzzing sets a smaller one) is kept when smaller.
    const int64_t outer = VMState.stepLimit;
    if (outer == 0 || outer > steps) VMState.stepLimit = steps;
    const bool ran = VMExecute(&code, self, self, result, nullptr, 0, nullptr);
    VMState.stepLimit = outer;
    return ran && !quiet.Raised();
}

void Unable(CDebugWriter& w, const char* why = "Unable to evaluate") {
    w.U32(0);
    w.String(why);
}

// What preparing the watch costs the request, besides its steps.
int64_t PreparationCost(const WatchCode& watch) {
    return kDebugWatchCost + watch.length / 4 + static_cast<int64_t>(watch.variables.size()) +
           static_cast<int64_t>(watch.functions.size());
}

}  // namespace

void Debug_EvaluateWatches(CDebugReader& r, CDebugWriter& w, CDebugWork& work) {
    uint32_t n = 0;
    if (!Debug_ReadCount(r, 16, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        int32_t selfId = 0;
        WatchCode watch;
        if (!r.S32(&selfId) || !ReadWatchCode(r, &watch)) return;
        // At least one step must be left to run: a limit of 0 is none.
        const int64_t cost = PreparationCost(watch);
        if (work.left <= cost) {
            work.left = 0;
            Unable(w, "Not evaluated");
            continue;
        }
        work.left -= cost;
        const int64_t steps = std::min(kDebugWatchSteps, work.left);
        CInstance* self = selfId == -1 ? nullptr : Instance_FindById(selfId);
        RValue result;
        const int64_t before = VMState.stepsCounted;
        const bool ran = (selfId == -1 || self) && Evaluate(watch, self, steps, &result);
        const int64_t used = VMState.stepsCounted - before;
        work.left = std::max<int64_t>(0, work.left - used);
        if (ran && w.Size() <= kDebugMaxReply) {
            w.U32(1);
            Debug_WriteValue(w, result);
        } else {
            // A watch stopped by what was left of the request's work might
            // have ended under its own limit.
            Unable(w, !ran && steps < kDebugWatchSteps && used >= steps ? "Not evaluated" : "Unable to evaluate");
        }
    }
}

bool Debug_ConditionIsWellFormed(const std::string& condition) {
    if (condition.empty()) return true;
    CDebugReader r(reinterpret_cast<const uint8_t*>(condition.data()), condition.size());
    WatchCode watch;
    return ReadWatchCode(r, &watch) && r.Left() == 0 && watch.length <= kWatchCodeBytes && watch.length % 4 == 0;
}

bool Debug_ConditionHolds(const std::string& condition, CInstance* self) {
    CDebugReader r(reinterpret_cast<const uint8_t*>(condition.data()), condition.size());
    WatchCode watch;
    RValue result;
    if (condition.empty() || !ReadWatchCode(r, &watch) || !Evaluate(watch, self, kDebugWatchSteps, &result)) return true;
    return ValueToBool(&result);
}
