/*
 * Finds the least alpha in a block of vertices and in a block of texels, both in 255ths, and
 * decides from the two whether the alpha test could still discard a fragment. The functions share
 * no state: the caller keeps the two floors and hands them to the final check. Input that cannot
 * be scanned gives a floor of 0, which makes that check fail for any reference from 0 up, so the
 * test stays on.
 */
#include "engine/graphics/alpha_test_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/vertex_format.h"
#include "platform/video/gl_dispatch.h"

uint8_t GR_Vertex_Colours_Alpha_Floor(const uint8_t* data, int64_t bytes, int32_t count,
                                      const ZKVertexFormat& format) {
    if (!data || count <= 0 || format.stride <= 0 ||
        static_cast<int64_t>(count) * format.stride > bytes)
        return 0;
    bool any = false;
    uint8_t least = 255;
    for (const VertexElement& colour : format.elements) {
        if (colour.usage != kUsageColour) continue;
        const bool bytesColour =
            colour.glType == GL_UNSIGNED_BYTE && colour.components == 4 && colour.normalised;
        const bool floatColour = colour.glType == GL_FLOAT && colour.components == 4;
        // One colour element of another kind gives 0 for the whole buffer, even if others were
        // read.
        if (!bytesColour && !floatColour) return 0;
        for (int32_t v = 0; v < count; ++v) {
            const uint8_t* at = data + static_cast<int64_t>(v) * format.stride + colour.offset;
            if (bytesColour) {
                least = std::min(least, at[3]);
                continue;
            }
            float a = 0;
            // Alpha is the fourth float, 12 bytes in; copying it avoids relying on the alignment
            // of the vertex data.
            std::memcpy(&a, at + 12, 4);
            // Rounded down, so that the floor never claims more than the
            // value; NaN and negatives count as 0.
            const float scaled = std::floor(a * 255.0f);
            least = std::min<uint8_t>(least, scaled >= 255.0f ? 255
                                             : scaled > 0.0f  ? static_cast<uint8_t>(scaled)
                                                              : 0);
        }
        any = true;
    }
    return any ? least : 0;
}

uint8_t GR_Texels_Alpha_Floor(const uint8_t* rgba, int32_t width, int32_t height) {
    if (!rgba || width <= 0 || height <= 0) return 0;
    const size_t n = static_cast<size_t>(width) * height;
    uint8_t least = 255;
    for (size_t i = 0; i < n; ++i) least = std::min(least, rgba[i * 4 + 3]);
    return least;
}

// With colour floor 200 and texel floor 255 the product is 51000: reference 198 needs more than
// 50745 and passes, reference 199 needs more than 51000 and fails.
bool GR_Alpha_Test_Keeps_Every_Fragment(int32_t reference, uint8_t colourFloor,
                                        uint8_t texelFloor) {
    // colour / 255 * texel / 255 > (reference + 1) / 255, in integers.
    return int64_t{colourFloor} * texelFloor > (int64_t{reference} + 1) * 255;
}
