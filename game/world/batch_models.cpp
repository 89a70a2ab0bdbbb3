// Shared steps of the room-start batching (see batch_models.h).
#include "game/world/batch_models.h"

#include "engine/runtime/console.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

constexpr double kTriangleList = 4;

RValue Real(double value) {
    return RValue::Real(value);
}

// Play rooms are left only through the title, whose room start destroys the
// batch models and sets their globals back to -1: a live handle here means
// a second build before that (a layout mistake; the first model leaks).
void NoteOverwrite(const CompiledVar& global, const char* name) {
#ifndef NDEBUG
    if (Num(global.Get()) != -1)
        ReleaseConsole.Output("Batch model %s built again before it was destroyed\n", name);
#else
    (void)global;
    (void)name;
#endif
}

}  // namespace

RValue BatchModel_Begin(CInstance* self, CInstance* other, const CompiledVar& global,
                        const char* name) {
    NoteOverwrite(global, name);
    RValue model, format, r;
    CallScript(vtl_Script_d3d_model_create_2, self, other, model);
    global = model;
    CallScript(vtl_Script_d3d_model_create_format_2, self, other, format, Real(1), Real(1),
               Real(1));
    CallScript(vtl_Script_d3d_model_primitive_begin_2, self, other, r, model, format,
               Real(kTriangleList));
    return model;
}

void BatchModel_End(CInstance* self, CInstance* other, const RValue& model) {
    RValue r;
    CallScript(vtl_Script_d3d_model_primitive_end_2, self, other, r, model);
}

void BatchModel_UserEvent(CInstance* piece, CInstance* builder, int32_t n) {
    RValue r;
    CallBuiltin(bf::event_user, piece, builder, r, Real(n));
}

void BatchModel_Destroy(CInstance* piece, CInstance* builder) {
    RValue r;
    CallBuiltin(bf::instance_destroy, piece, builder, r);
}

void BatchModel_DrawRepeated(CInstance* self, CInstance* other, const RValue& model,
                             const RValue& texture) {
    RValue r;
    CallBuiltin(bf::texture_set_repeat, self, other, r, Real(1));
    CallScript(vtl_Script_d3d_model_draw_2, self, other, r, model, Real(kTriangleList), texture);
    CallBuiltin(bf::texture_set_repeat, self, other, r, Real(0));
}

void BatchModel_Identity(CInstance* self, CInstance* other) {
    RValue r;
    CallBuiltin(bf::d3d_transform_set_identity, self, other, r);
}
