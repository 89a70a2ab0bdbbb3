#include "engine/data/occurrence_chain.h"

#include <algorithm>

#include "engine/runtime/data_view.h"

namespace {

std::vector<BytecodeArea> g_areas;  // sorted by begin

// The area holding [at, at + 8) with at on an instruction boundary, or null.
const BytecodeArea* AreaFor(size_t at) {
    auto it = std::upper_bound(g_areas.begin(), g_areas.end(), at,
                               [](size_t v, const BytecodeArea& a) { return v < a.begin; });
    if (it == g_areas.begin()) return nullptr;
    const BytecodeArea& a = *(it - 1);
    if (at >= a.end || a.end - at < 8 || (at - a.begin) % 4 != 0) return nullptr;
    return &a;
}

int64_t SignExtend(uint32_t value, int bits) {
    const uint32_t mask = (bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
    uint32_t v = value & mask;
    if (bits < 32 && (v & (1u << (bits - 1)))) v |= ~mask;
    return static_cast<int32_t>(v);
}

}  // namespace

void Occurrence_SetAreas(std::vector<BytecodeArea> areas) {
    std::sort(areas.begin(), areas.end(),
              [](const BytecodeArea& a, const BytecodeArea& b) { return a.begin < b.begin; });
    g_areas = std::move(areas);
}

void Occurrence_ClearAreas() {
    g_areas.clear();
}

size_t Occurrence_AreaCount() {
    return g_areas.size();
}

bool Occurrence_PatchChain(CDataView& v, int32_t count, uint32_t first, int32_t id, ChainRule rule,
                           const char* field) {
    if (v.Failed()) return false;
    if (count < 0) return v.Fail(field, "negative occurrence count %d", count);
    int64_t at = first;
    for (int32_t k = 0; k < count; ++k) {
        if (at < 0 || !AreaFor(static_cast<size_t>(at)))
            return v.Fail(field, "occurrence %d of %d at %lld lies outside the bytecode", k + 1,
                          count, static_cast<long long>(at));
        const size_t operand = static_cast<size_t>(at) + 4;
        const uint32_t word = v.U32(operand, field);
        int64_t distance;
        uint32_t patched;
        switch (rule) {
            case ChainRule::Variable28:
                distance = SignExtend(word, 28);
                patched = (word & 0xF0000000u) | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
                break;
            case ChainRule::Variable29:
                distance = SignExtend(word, 29);
                patched = (word & 0xF0000000u) | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
                break;
            default:
                distance = SignExtend(word, 32);
                patched = static_cast<uint32_t>(id);
                break;
        }
        if (!v.PutU32(operand, patched, field)) return false;
        at += distance;
    }
    return true;
}
