// The vertex format built-ins: open a format, add elements in order, close
// it for its id; ids are never reused within a run.
#include <string>

#include "engine/builtins/shaders/shader_builtins.h"
#include "engine/graphics/vertex_format.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"

// Builds vertex formats step by step from script calls. The calls share VertexFormats, which holds
// the format under construction and the bit its next element will get. Begin creates the format
// and resets the bit to 1, each accepted add call appends an element and shifts the bit left, and
// end passes the work to VertexFormat_Finish and returns its value as the id. Calls must therefore
// run in that order, with one format open at a time.
class CInstance;

namespace {

#define VF_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// A named adder: the element with the next bit, or the built-in's message.
void AddNamed(const char* builtin, int32_t type, int32_t usage) {
    CVertexFormats& v = VertexFormats;
    if (!v.building) {
        RuntimeError("%s(): haven't started a new format.", builtin);
        return;
    }
    // The bit moves left once per element, so it runs 1, 2, 4 and so on until it is shifted out
    // and becomes 0. Zero thus marks a format with no bits left, and named elements are refused
    // from then on.
    if (v.nextBit == 0) {
        RuntimeError("%s(): Too many elements", builtin);
        return;
    }
    VertexFormat_Add_Element(v.building.get(), type, usage, v.nextBit);
    v.nextBit <<= 1;
}

// The result is -1 even when the call succeeds, since the id comes from vertex_format_end. If a
// format is already open, it keeps its elements and its bit.
VF_BUILTIN(F_VertexFormatBegin) {
    result = RValue::Real(-1);
    if (argc != 0) {
        RuntimeError("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (VertexFormats.building) {
        RuntimeError(
            "vertex_format_begin(): Can't start a new format, still creating another one.");
        return;
    }
    VertexFormats.building = std::make_unique<ZKVertexFormat>();
    // Each format counts its bits afresh; without this reset a new one would continue from where
    // the previous one stopped.
    VertexFormats.nextBit = 1;
}

VF_BUILTIN(F_VertexFormatEnd) {
    if (!VertexFormats.building) {
        RuntimeError("vertex_format_end(): Can't end format, you haven't started one yet.");
        result = RValue::Real(-1);
        return;
    }
    result = RValue::Real(static_cast<double>(VertexFormat_Finish()));
}

// The cast turns a negative id into a large unsigned one: -1 becomes 4294967295.
VF_BUILTIN(F_VertexFormatDelete) {
    VertexFormat_Delete(static_cast<uint32_t>(GetArgInt32(args, 0)));
}

VF_BUILTIN(F_AddPosition) {
    AddNamed("vertex_format_add_position", 2, kUsagePosition);
}
VF_BUILTIN(F_AddPosition3d) {
    AddNamed("vertex_format_add_position_3d", 3, kUsagePosition);
}
VF_BUILTIN(F_AddColour) {
    AddNamed("vertex_format_add_colour", 5, kUsageColour);
}
VF_BUILTIN(F_AddNormal) {
    AddNamed("vertex_format_add_normal", 3, kUsageNormal);
}
VF_BUILTIN(F_AddTexcoord) {
    AddNamed("vertex_format_add_textcoord", 2, kUsageTexcoord);
}

// Custom elements carry bit 0 once the bits have run out.
VF_BUILTIN(F_AddCustom) {
    // Both ranges include their ends and are checked before the open format is, so a bad type or
    // usage raises an error even with none open. Valid arguments with no open format do nothing.
    const int32_t type = GetArgInt32(args, 0), usage = GetArgInt32(args, 1);
    if (type < 1 || type > 6) {
        RuntimeError("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > 14) {
        RuntimeError("vertex_format_add_custom(): illegal usage");
        return;
    }
    CVertexFormats& v = VertexFormats;
    if (!v.building) return;
    VertexFormat_Add_Element(v.building.get(), type, usage, v.nextBit);
    v.nextBit <<= 1;
}

}  // namespace

// The colour/color and textcoord/texcoord pairs share one function each, so error messages show
// the first spelling whichever name the script called.
void GR_VertexFormat_Register_Builtins() {
    AddBuiltinFunction("vertex_format_begin", F_VertexFormatBegin, 0, true);
    AddBuiltinFunction("vertex_format_delete", F_VertexFormatDelete, 1, true);
    AddBuiltinFunction("vertex_format_end", F_VertexFormatEnd, 0, true);
    AddBuiltinFunction("vertex_format_add_position", F_AddPosition, 0, true);
    AddBuiltinFunction("vertex_format_add_position_3d", F_AddPosition3d, 0, true);
    AddBuiltinFunction("vertex_format_add_colour", F_AddColour, 0, true);
    AddBuiltinFunction("vertex_format_add_color", F_AddColour, 0, true);
    AddBuiltinFunction("vertex_format_add_normal", F_AddNormal, 0, true);
    AddBuiltinFunction("vertex_format_add_textcoord", F_AddTexcoord, 0, true);
    AddBuiltinFunction("vertex_format_add_texcoord", F_AddTexcoord, 0, true);
    AddBuiltinFunction("vertex_format_add_custom", F_AddCustom, 2, true);
}
