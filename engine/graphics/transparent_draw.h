// Draws whose transparent texels change nothing. Through the built-in
// programs a fragment's alpha is the vertex colour's alpha times the texel's
// (fog mixes colour only), so a texel of alpha 0 gives a fragment of alpha 0,
// and such a fragment leaves every buffer as it was when either
//   - the alpha test is on with a reference that is not negative: it
//     discards alpha at or below its reference; or
//   - the blend weighs the source by its alpha or not at all (SRC_ALPHA or
//     ZERO) and keeps the destination whole at source alpha 0 (ONE or
//     ONE_MINUS_SRC_ALPHA), no depth is written (the test off or its mask
//     closed) and the stencil test is off.
// A quad may then leave out the rows of its picture that hold no ink, with
// the row either side that a linear filter reaches from the ink, and draw
// the same pixels: the pixels it keeps sample what they sampled before.
// That holds while GL samples only the texture's base level.
#pragma once

#include <cstdint>

struct GLTexture;

// Whether, under the render state and program requested now, the texture's
// base stage samples its base level alone and fragments of alpha 0 change
// nothing (all of the above).
bool GR_Transparent_Texels_Change_Nothing(const GLTexture* texture);
