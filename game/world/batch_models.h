// What the room-start batching of floors, water, blocks and walls shares:
// a model opened into its global as a triangle list of the (1, 1, 1)
// format, the user event a piece appends itself with, the removal of the
// merged pieces, and the draw with texture repetition on.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_variables.h"

class CInstance;

// A new model stored in the global and opened; name is the global's, for
// the debug build's note when a live model is overwritten.
RValue BatchModel_Begin(CInstance* self, CInstance* other, const CompiledVar& global,
                        const char* name);
// Ends and freezes the model.
void BatchModel_End(CInstance* self, CInstance* other, const RValue& model);
// event_user(n) performed by the piece (self) for the builder (other).
void BatchModel_UserEvent(CInstance* piece, CInstance* builder, int32_t n);
// instance_destroy() performed by the piece.
void BatchModel_Destroy(CInstance* piece, CInstance* builder);
// Draws the model as a triangle list with texture repetition on, and off
// again after it.
void BatchModel_DrawRepeated(CInstance* self, CInstance* other, const RValue& model,
                             const RValue& texture);
// The identity world transform: the batch models are in room coordinates.
void BatchModel_Identity(CInstance* self, CInstance* other);
