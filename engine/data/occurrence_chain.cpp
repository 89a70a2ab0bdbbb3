#include "engine/data/occurrence_chain.h"

#include <algorithm>

#include "engine/runtime/data_view.h"

namespace {

// The bytecode areas, sorted by begin, and one bit per word of them: set
// once a chain has patched the instruction at that word. In a sound file
// every occurring instruction belongs to one chain, so no chain may come to
// a word twice; that also bounds all chains of a load together by the words
// of the bytecode.
struct OccurrenceState {
    std::vector<BytecodeArea> areas;
    std::vector<size_t> firstBit;  // per area: the bit of its first word
    std::vector<uint64_t> patched;
    size_t words = 0;
};
OccurrenceState g_occ;

// The area holding [at, at + 8) with at on an instruction boundary (its
// index), or -1.
ptrdiff_t AreaFor(size_t at) {
    const std::vector<BytecodeArea>& areas = g_occ.areas;
    auto it = std::upper_bound(areas.begin(), areas.end(), at,
                               [](size_t v, const BytecodeArea& a) { return v < a.begin; });
    if (it == areas.begin()) return -1;
    const BytecodeArea& a = *(it - 1);
    if (at >= a.end || a.end - at < 8 || (at - a.begin) % 4 != 0) return -1;
    return it - 1 - areas.begin();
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
    g_occ = OccurrenceState{};
    for (const BytecodeArea& a : areas) {
        g_occ.firstBit.push_back(g_occ.words);
        g_occ.words += (a.end - a.begin) / 4;
    }
    g_occ.patched.assign((g_occ.words + 63) / 64, 0);
    g_occ.areas = std::move(areas);
}

void Occurrence_ClearAreas() {
    g_occ = OccurrenceState{};
}

size_t Occurrence_AreaCount() {
    return g_occ.areas.size();
}

bool Occurrence_PatchChain(CDataView& v, int32_t count, uint32_t first, int32_t id, ChainRule rule,
                           const char* field) {
    if (v.Failed()) return false;
    if (count < 0) return v.Fail(field, "negative occurrence count %d", count);
    if (static_cast<size_t>(count) > g_occ.words)
        return v.Fail(field, "%d occurrences in %zu words of bytecode", count, g_occ.words);
    int64_t at = first;
    for (int32_t k = 0; k < count; ++k) {
        const ptrdiff_t area = at < 0 ? -1 : AreaFor(static_cast<size_t>(at));
        if (area < 0)
            return v.Fail(field, "occurrence %d of %d at %lld lies outside the bytecode", k + 1,
                          count, static_cast<long long>(at));
        const BytecodeArea& a = g_occ.areas[static_cast<size_t>(area)];
        const size_t bit =
            g_occ.firstBit[static_cast<size_t>(area)] + (static_cast<size_t>(at) - a.begin) / 4;
        uint64_t& seen = g_occ.patched[bit / 64];
        const uint64_t mask = uint64_t{1} << (bit % 64);
        if (seen & mask)
            return v.Fail(field, "occurrence %d of %d at %lld was already patched", k + 1, count,
                          static_cast<long long>(at));
        seen |= mask;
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
