// The texture-value registry: slots with generations, a free list, and an
// index from (owner, entry, handle) to the slot so that one texture keeps one
// value while it lives.
#include "engine/graphics/texture_values.h"

#include <map>
#include <tuple>
#include <vector>

#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"

namespace {

// Counts releases modulo 2^24 so that it fits its field in the value.
constexpr uint32_t kGenerationMask = 0xFFFFFF;  // 24 bits of the value
constexpr uint32_t kIndexLimit = 0x1000000;     // 24 bits of slot index

// One registry entry. The generation stays with the slot through release and reuse; the other
// fields describe its current holder.
struct Slot {
    const void* owner = nullptr;
    const ZKTPageEntry* entry = nullptr;
    int32_t handle = -1;
    uint32_t generation = 1;
    bool live = false;
};

using Key = std::tuple<const void*, const ZKTPageEntry*, int32_t>;

// A slot is either live and listed in index, or released and listed in free. Slots are not removed
// from the vector, so an index inside an old value still reaches the slot it was made for.
struct CTextureValues {
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
    std::map<Key, uint32_t> index;
};
// Never destroyed: resources held by other statics (a sprite table torn down
// by the exit of a fatal runtime error) release their values during static
// destruction, in whatever order it runs.
CTextureValues& TextureValues = *new CTextureValues;

int64_t ValueOf(uint32_t slot) {
    const Slot& s = TextureValues.slots[slot];
    // Slot 5 at generation 1 gives 0x5458000001000005. The tag's top bit is clear, so the value is
    // positive and shifting it right by 48 yields the tag again.
    return (kTextureValueTag << 48) | (static_cast<int64_t>(s.generation & kGenerationMask) << 24) |
           static_cast<int64_t>(slot);
}

void Release(uint32_t slot) {
    Slot& s = TextureValues.slots[slot];
    if (!s.live) return;
    // The key is rebuilt from the slot's fields, so this must come before they are cleared.
    TextureValues.index.erase(Key{s.owner, s.entry, s.handle});
    // Moving the generation on is what makes values already handed out stale.
    s = Slot{nullptr, nullptr, -1, (s.generation + 1) & kGenerationMask, false};
    TextureValues.free.push_back(slot);
}

template <typename Pred>
void ReleaseWhere(Pred pred) {
    // Release leaves the vector's size alone, so the walk by index stays valid while slots are
    // dropped.
    for (uint32_t i = 0; i < TextureValues.slots.size(); ++i)
        if (TextureValues.slots[i].live && pred(TextureValues.slots[i])) Release(i);
}

}  // namespace

int64_t GR_TextureValue_Make(const void* owner, const ZKTPageEntry* entry, int32_t handle) {
    // The entry's own page overrides the handle passed in, so the key is the same whatever the
    // caller gave.
    if (entry) handle = entry->texturePage;
    if (!GR_Texture_Exists(handle)) return -1;
    const Key key{owner, entry, handle};
    // A live slot for the same key returns the same number, which keeps values comparable.
    if (const auto it = TextureValues.index.find(key); it != TextureValues.index.end())
        return ValueOf(it->second);
    uint32_t slot;
    if (!TextureValues.free.empty()) {
        // Release already advanced this slot's generation, so values from its earlier holder do
        // not match the new one.
        slot = TextureValues.free.back();
        TextureValues.free.pop_back();
    } else {
        // An index of 2^24 would spill into the generation bits.
        if (TextureValues.slots.size() >= kIndexLimit) return -1;
        slot = static_cast<uint32_t>(TextureValues.slots.size());
        TextureValues.slots.emplace_back();
    }
    // Taken only after the vector may have grown, since growth moves the slots.
    Slot& s = TextureValues.slots[slot];
    s.owner = owner;
    s.entry = entry;
    s.handle = handle;
    s.live = true;
    TextureValues.index.emplace(key, slot);
    return ValueOf(slot);
}

CTextureRef GR_TextureValue_Resolve(int64_t value) {
    CTextureRef ref;
    if (value == -1) return ref;
    // From here an early return reports Invalid unless the kind is set again.
    ref.kind = TextureValueKind::Invalid;
    if (!GR_TextureValue_IsTagged(value)) {
        // A plain handle.
        if (value >= 0 && value <= INT32_MAX && GR_Texture_Exists(static_cast<int32_t>(value))) {
            ref.kind = TextureValueKind::Handle;
            ref.handle = static_cast<int32_t>(value);
        }
        return ref;
    }
    const auto slot = static_cast<uint32_t>(value & (kIndexLimit - 1));
    const auto generation = static_cast<uint32_t>((value >> 24) & kGenerationMask);
    if (slot >= TextureValues.slots.size()) return ref;
    const Slot& s = TextureValues.slots[slot];
    // The texture is checked too, as it can leave the table while the slot is still live.
    if (!s.live || s.generation != generation || !GR_Texture_Exists(s.handle)) return ref;
    ref.kind = s.entry ? TextureValueKind::Entry : TextureValueKind::Handle;
    ref.entry = s.entry;
    ref.handle = s.handle;
    return ref;
}

void GR_TextureValue_ReleaseOwner(const void* owner) {
    // Slots made with a null owner are not released by this call.
    if (!owner) return;
    ReleaseWhere([owner](const Slot& s) { return s.owner == owner; });
}

void GR_TextureValue_ReleaseHandle(int32_t handle) {
    ReleaseWhere([handle](const Slot& s) { return s.handle == handle; });
}

void GR_TextureValue_ReleaseAll() {
    ReleaseWhere([](const Slot&) { return true; });
}

int32_t GR_TextureValue_LiveCount() {
    // The index has one item per live slot.
    return static_cast<int32_t>(TextureValues.index.size());
}

bool GR_TextureValue_EntryUVs(const ZKTPageEntry* entry, float uv[4]) {
    const TextureTableEntry* page = entry ? GR_Texture_Entry(entry->texturePage) : nullptr;
    if (!page) return false;
    const float tw = page->texelWidth, th = page->texelHeight;
    // With x 64, cropWidth 32 and a texel width of 1/256, left is 0.25 and right is 0.375.
    uv[0] = static_cast<float>(entry->x) * tw;
    uv[1] = static_cast<float>(entry->y) * th;
    uv[2] = static_cast<float>(entry->x + entry->cropWidth) * tw;
    uv[3] = static_cast<float>(entry->y + entry->cropHeight) * th;
    return true;
}
