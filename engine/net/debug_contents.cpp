// What the remote debugger reads of the game's containers: the ds
// structures, the pixels of textures and surfaces, the profiler's tree.
// Sections: [data structures] [pixels] [profiler]
#include <algorithm>
#include <string>
#include <vector>

#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/net/debug_reads.h"
#include "engine/net/debug_requests.h"
#include "engine/run/profiler.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_map_nodes.h"
#include "engine/support/ds_priority.h"
#include "engine/support/ds_stack_queue.h"

namespace {

// [data structures] -----------------------------------------------------------

enum : int32_t { KIND_MAP, KIND_LIST, KIND_STACK, KIND_QUEUE, KIND_GRID, KIND_PRIORITY };

// The elements [start, start + sent) of a structure of size elements, each
// written by write(k).
template <typename Write>
void Elements(CDebugWriter& w, int32_t size, int32_t start, Write write) {
    // A start outside the structure is pulled to its nearest end: with 10 elements, -3 reads from
    // 0 and 25 becomes 10, which sends a count of 0 and no elements.
    start = std::clamp(start, 0, size);
    // The caller has already written the full size, so a tool can tell from this capped count that
    // elements remain and ask again from a later start.
    const uint32_t sent = std::min<uint32_t>(static_cast<uint32_t>(size - start), kDebugMaxElements);
    w.U32(sent);
    for (uint32_t k = 0; k < sent; ++k) write(start + static_cast<int32_t>(k));
}

// Writes the size, the count sent, then key and value pairs. It does not use Elements, since nodes
// are reached by stepping from the first one, not by position.
void WriteMap(CDebugWriter& w, int32_t index, int32_t start) {
    DsLock lock;
    const CDS_Map* map = Ds.maps.Get(index);
    if (!map) {
        // -1 stands where the size would be, and no element count follows it.
        w.S32(-1);
        return;
    }
    w.S32(map->Size());
    start = std::clamp(start, 0, map->Size());
    const DsMapNode* node = map->First();
    // Skipping costs one step per node, so a later start takes longer to reach.
    for (int32_t k = 0; node && k < start; ++k) node = map->Next(node);
    const uint32_t sent = std::min<uint32_t>(static_cast<uint32_t>(map->Size() - start), kDebugMaxElements);
    w.U32(sent);
    for (uint32_t k = 0; k < sent; ++k) {
        // The count was taken under the lock, so every node is there.
        Debug_WriteValue(w, node->key);
        Debug_WriteValue(w, node->value);
        node = map->Next(node);
    }
}

// Writes one structure as its size, the count sent and the elements. A case that finds no
// structure at the index breaks out to the shared -1 at the end; one that finds it returns.
void WriteStructure(CDebugWriter& w, int32_t kind, int32_t index, int32_t start) {
    switch (kind) {
        case KIND_MAP: WriteMap(w, index, start); return;
        case KIND_LIST: {
            DsLock lock;
            const CDS_List* list = Ds.lists.Get(index);
            if (!list) break;
            w.S32(list->Size());
            // The lock taken above is still held here, so the size written and the items read
            // belong to the same state of the list.
            Elements(w, list->Size(), start, [&](int32_t k) { Debug_WriteValue(w, *list->GetItem(k)); });
            return;
        }
        case KIND_STACK: {
            const CDS_Stack* stack = Ds.stacks.Get(index);
            if (!stack) break;
            w.S32(stack->Size());
            Elements(w, stack->Size(), start, [&](int32_t k) { Debug_WriteValue(w, *stack->At(k)); });
            return;
        }
        case KIND_QUEUE: {
            const CDS_Queue* queue = Ds.queues.Get(index);
            if (!queue) break;
            w.S32(queue->Size());
            Elements(w, queue->Size(), start, [&](int32_t k) { Debug_WriteValue(w, *queue->At(k)); });
            return;
        }
        case KIND_GRID: {
            const CDS_Grid* grid = Ds.grids.Get(index);
            if (!grid) break;
            // Widened before multiplying, so a large grid does not overflow 32 bits; the size sent
            // is then capped to what an int32 holds.
            const int64_t cells = int64_t{grid->m_Width} * grid->m_Height;
            const int32_t size = static_cast<int32_t>(std::min<int64_t>(cells, INT32_MAX));
            w.S32(size);
            // A grid alone has two more words between its size and the count: the width and height
            // needed to turn a flat cell position back into a column and row.
            w.S32(grid->m_Width);
            w.S32(grid->m_Height);
            Elements(w, size, start, [&](int32_t k) { Debug_WriteValue(w, grid->m_Cells[k]); });
            return;
        }
        case KIND_PRIORITY: {
            const CDS_Priority* queue = Ds.priorities.Get(index);
            if (!queue) break;
            w.S32(queue->Size());
            // One element is two values here, the value and then its priority, so the count sent
            // is half the number of values that follow.
            Elements(w, queue->Size(), start, [&](int32_t k) {
                Debug_WriteValue(w, *queue->ValueAt(k));
                Debug_WriteValue(w, *queue->PriorityAt(k));
            });
            return;
        }
        default: break;
    }
    w.S32(-1);
}

// [pixels] --------------------------------------------------------------------

// The picture as 0xAARRGGBB words, rows top first; empty when there is none.
std::vector<uint32_t> Pixels(int32_t id, bool surface, int32_t* width, int32_t* height) {
    std::vector<uint32_t> words;
    if (surface) {
        if (!GR_Surface_Exists(id)) return words;
        *width = GR_Surface_Get_Width(id);
        *height = GR_Surface_Get_Height(id);
        // Checked before the pixels are fetched, in 64 bits so the product cannot wrap: a picture
        // too big for a whole reply is not worth reading back.
        if (*width < 1 || *height < 1 || int64_t{*width} * *height * 4 > int64_t{kDebugMaxReply}) return words;
        const std::vector<uint8_t> rgba = GR_Surface_Grab_Pixels(id, 0, 0, *width, *height);
        words.resize(rgba.size() / 4);
        for (size_t i = 0; i < words.size(); ++i) {
            const uint8_t* p = &rgba[4 * i];
            // The grabbed bytes come as red, green, blue, alpha: 10 20 30 FF in hex becomes the
            // word 0xFF102030.
            words[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
        return words;
    }
    // The size call comes first, as width and height are tested only once it has succeeded.
    if (!GR_Texture_GetSize(id, width, height) || *width < 1 || *height < 1 ||
        int64_t{*width} * *height * 4 > int64_t{kDebugMaxReply})
        return words;
    uint32_t* block = GR_GL_Read_Texture_Pixels(id, 0, 0, *width, *height);
    if (!block) return words;
    words.assign(block, block + static_cast<size_t>(*width) * *height);
    // The block is this function's to release, and the words were copied out of it just before.
    VT_FREE(block);
    return words;
}

}  // namespace

// Answers a list of requests in order, each reply led by its kind and index so the tool can match
// it. Failing the reader ends the whole list.
void Debug_ReadStructures(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    // 12 is the size of one request: kind, index and start at four bytes each.
    if (!Debug_ReadCount(r, 12, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        int32_t kind = 0, index = 0, start = 0;
        if (!r.S32(&kind) || !r.S32(&index) || !r.S32(&start)) return;
        if (kind < KIND_MAP || kind > KIND_PRIORITY) {
            r.Fail("data-structure kind " + std::to_string(kind) + " outside 0 .. 5");
            return;
        }
        w.S32(kind);
        w.S32(index);
        WriteStructure(w, kind, index, start);
        // Tested after each structure, because its length is known only once its values are
        // written.
        if (w.Size() > kDebugMaxReply) {
            r.Fail("reply larger than " + std::to_string(kDebugMaxReply) + " bytes");
            return;
        }
    }
}

// Answers a list of pairs, a picture id and a flag that is nonzero for a surface. A missing
// picture takes just its id and -1, and the list goes on.
void Debug_ReadTextures(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Debug_ReadCount(r, 8, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        int32_t id = 0;
        uint32_t surface = 0;
        if (!r.S32(&id) || !r.U32(&surface)) return;
        w.S32(id);
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> pixels = Pixels(id, surface != 0, &width, &height);
        // A picture that would take the reply past its bound reads as missing.
        if (pixels.empty() || w.Size() + pixels.size() * 4 + 12 > kDebugMaxReply) {
            w.S32(-1);
            continue;
        }
        // These three words are the 12 bytes counted in the test above. Going on after an
        // oversized picture lets a smaller one later in the list still fit.
        w.S32(width);
        w.S32(height);
        w.U32(static_cast<uint32_t>(pixels.size() * 4));
        for (uint32_t p : pixels) w.U32(p);
    }
}

// [profiler] ------------------------------------------------------------------

void Debug_WriteProfilerData(CDebugWriter& w) {
    const CProfiler& p = Profiler;
    const bool on = p.enabled && !p.nodes.empty();
    // A node takes 32 bytes below, so dividing by 64 holds the node list to half the reply bound.
    const size_t count = on ? std::min<size_t>(p.nodes.size(), kDebugMaxReply / 64) : 0;
    w.U32(static_cast<uint32_t>(count));
    for (size_t k = 0; k < count; ++k) {
        const ProfileNode& node = p.nodes[k];
        // Links past the nodes sent read as none.
        const auto link = [count](int32_t to) { return to >= 0 && static_cast<size_t>(to) < count ? to : -1; };
        w.U32(node.key);
        // Links are positions in the node list, so they stay valid as sent. With 100 nodes sent, a
        // link to 99 is kept and one to 100 becomes -1.
        w.S32(link(node.firstChild));
        w.S32(link(node.nextSibling));
        w.U64(static_cast<uint64_t>(node.calls));
        w.U64(static_cast<uint64_t>(node.total));
        w.S32(node.frameCalls);
    }
    w.U64(static_cast<uint64_t>(on ? p.frameTotal : 0));
    w.U64(static_cast<uint64_t>(on ? p.stepTotal : 0));
}
