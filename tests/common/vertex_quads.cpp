/*
 * Builds vertex formats and a six-vertex test quad through the engine's own calls. Both functions
 * replace the shared VertexFormats.building and then finish it, so a format still being built
 * there is lost.
 */
#include "tests/common/vertex_quads.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"

const ZKVertexFormat* TestVertexFormat(const std::vector<int32_t>& types) {
    VertexFormats.building = std::make_unique<ZKVertexFormat>();
    // Each element gets its own bit by its place in the list: 1, 2, 4 and so on.
    uint32_t bit = 1;
    for (int32_t t : types) {
        VertexFormat_Add_Element(VertexFormats.building.get(), t,
                                 t == 3 ? kUsagePosition : kUsageColour, bit);
        bit <<= 1;
    }
    return VertexFormat_Find(VertexFormat_Finish());
}

int32_t TestWindowQuad(int32_t size, const uint32_t (&colours)[6], bool frozen) {
    VertexFormats.building = std::make_unique<ZKVertexFormat>();
    VertexFormat_Add_Element(VertexFormats.building.get(), 3, kUsagePosition, 1);
    VertexFormat_Add_Element(VertexFormats.building.get(), 5, kUsageColour, 4);
    VertexFormat_Add_Element(VertexFormats.building.get(), 2, kUsageTexcoord, 8);
    const uint32_t f = VertexFormat_Finish();
    const int32_t b = VertexBuffer_Create(kVertexBufferDefaultSize);
    EXPECT_EQ(VertexBuffer_Begin(b, f), VertexStatus::Ok);
    // The unit corners serve twice: scaled by size they are positions, unscaled they are texture
    // coordinates. With size 64, corner {1, 0} lies at (64, 0, 0).
    const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    const float side = static_cast<float>(size);
    for (int i = 0; i < 6; ++i) {
        const float at[3] = {corners[i][0] * side, corners[i][1] * side, 0};
        const uint32_t colour[1] = {colours[i]};
        // The puts must follow the order in which the elements were added: position, colour,
        // texture coordinate.
        VertexCursor_Put(b, at);
        VertexCursor_Put(b, colour);
        VertexCursor_Put(b, corners[i]);
    }
    EXPECT_EQ(VertexBuffer_End(b), VertexStatus::Ok);
    if (frozen) {
        EXPECT_EQ(VertexBuffer_Freeze(b), VertexStatus::Ok);
    }
    return b;
}
