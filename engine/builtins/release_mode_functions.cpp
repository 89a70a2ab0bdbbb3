// vtl_release_mode (the "Zeko.." family): the game's release-mode switch. A
// true argument selects the fast forms of the built-ins that have two.
#include "engine/builtins/builtin_families.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"

namespace {

void F_VtlReleaseMode(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Runner_SetReleaseMode(GetArgReal(args, 0) < 0.5);
}

}  // namespace

void RegisterReleaseModeFunction() {
    AddBuiltinFunction("vtl_release_mode", F_VtlReleaseMode, 1, false);
}
