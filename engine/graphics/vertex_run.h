// Whole vertices through the fast writers' cursor: the elements of a vertex
// handed over in one call instead of one call each.
//
// A whole-vertex write stores the same bytes, keeps the same counts and grows
// the block at the same moments as the element writers called one after
// another with its elements; it is only quicker where its elements are one
// whole vertex of the open build (as many elements as the format has, their
// sizes making its stride, no vertex partly written) and the block has room:
// those it stores in one go. Any other write is made element by element.
//
// A run (VertexRun) goes one step further for a loop that writes a
// primitive: it keeps the cursor's write position and vertex count in the
// caller's locals while the loop runs and hands them back when it ends.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/graphics/vertex_buffer.h"

// The element writers' calls for words holding count elements of the given
// sizes in 4-byte values, made one after another.
void VertexCursor_PutElements(int32_t id, const uint32_t* words, const uint8_t* sizes,
                              int32_t count);

// A value as the writers store it.
inline uint32_t VertexWord(float value) {
    return std::bit_cast<uint32_t>(value);
}

namespace vertex_run_detail {

// One layout of whole vertices: the elements' sizes in 4-byte values.
template <int... kSizes>
struct Layout {
    static_assert(sizeof...(kSizes) > 0 && ((kSizes >= 1 && kSizes <= 4) && ...),
                  "an element is one to four 4-byte values");
    static constexpr int kWords = (kSizes + ...);
    static constexpr uint64_t kBytes = 4 * static_cast<uint64_t>(kWords);
    static constexpr uint64_t kElements = sizeof...(kSizes);
    static constexpr uint8_t kSizeList[sizeof...(kSizes)] = {static_cast<uint8_t>(kSizes)...};

    // The cursor holds the buffer of the id (taking it when it does not) and
    // a vertex of this layout starts at its write position.
    static bool Starts(int32_t id) {
        CVertexCursor& c = VertexCursor;
        if (c.id != id && !VertexCursor_Attach(id)) return false;
        return c.perVertex == kElements && c.left == kElements && c.stride == kBytes;
    }

    // The values as typed 32-bit stores, so that the compiler may take none
    // of them as touching the cursor's record or a run's locals.
    static void Store(uint8_t* at, const uint32_t (&words)[kWords]) {
        uint32_t* to = reinterpret_cast<uint32_t*>(at);
        for (int i = 0; i < kWords; ++i) to[i] = words[i];
    }
};

}  // namespace vertex_run_detail

// Writes a vertex whose element k holds kSizes[k] of the words, in order.
template <int... kSizes>
inline void VertexCursor_PutVertex(
    int32_t id, const uint32_t (&words)[vertex_run_detail::Layout<kSizes...>::kWords]) {
    using L = vertex_run_detail::Layout<kSizes...>;
    CVertexCursor& c = VertexCursor;
    if (L::Starts(id) && reinterpret_cast<uintptr_t>(c.write) <= c.vertexLimit) {
        L::Store(c.write, words);
        c.write += L::kBytes;
        ++c.vertices;
        return;
    }
    VertexCursor_PutElements(id, words, L::kSizeList, static_cast<int32_t>(L::kElements));
}

// A run of whole vertices of one layout into the buffer of an id. While a run
// is open nothing else may write or read a vertex buffer: the cursor's record
// is stale until the run ends (at its destruction).
template <int... kSizes>
class VertexRun {
    using L = vertex_run_detail::Layout<kSizes...>;

public:
    explicit VertexRun(int32_t id) : m_id(id) { Take(); }
    ~VertexRun() { HandBack(); }
    VertexRun(const VertexRun&) = delete;
    VertexRun& operator=(const VertexRun&) = delete;

    void Put(const uint32_t (&words)[L::kWords]) {
        if (reinterpret_cast<uintptr_t>(m_write) < m_limit) {
            L::Store(m_write, words);
            m_write += L::kBytes;
            ++m_vertices;
            return;
        }
        // Near the block's end, or not a layout the run can take: through the
        // cursor, which grows the block or writes element by element.
        HandBack();
        VertexCursor_PutVertex<kSizes...>(m_id, words);
        Take();
    }

private:
    // A run that cannot write whole vertices keeps a limit no address is
    // below (not even the null write of a cursor that holds nothing), so
    // that every write goes through the cursor.
    void Take() {
        m_held = L::Starts(m_id);
        const CVertexCursor& c = VertexCursor;
        m_write = c.write;
        m_limit = m_held ? c.vertexLimit + 1 : 0;
        m_vertices = c.vertices;
    }
    void HandBack() {
        if (!m_held) return;
        CVertexCursor& c = VertexCursor;
        c.write = m_write;
        c.vertices = m_vertices;
        m_held = false;
    }

    uint8_t* m_write = nullptr;
    uintptr_t m_limit = 0;  // one past the highest address a whole vertex is stored at
    uint64_t m_vertices = 0;
    int32_t m_id;
    bool m_held = false;
};
