// Sections: [steps] [paths] [grids]
//
// The motion-planning built-ins, thin over the motion-planning module
// (engine/effects/motion_planning.h). Coordinates, step sizes and planner
// settings are read as single-precision numbers; grid arguments (ids, cells,
// rectangle corners, start and goal points), path indices and targets as
// 32-bit integers; flags as booleans. Answers are reals.
//
// The check-all flag of the plain forms chooses the obstacles: any instance
// with it, only solid ones without. The _object forms are blocked where the
// caller would meet an instance of their target.
#include <string>

#include "engine/builtins/game/game_builtins.h"
#include "engine/data/path.h"
#include "engine/effects/motion_planning.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/script/with_iterator.h"

namespace {

double Truth(bool b) {
    return b ? 1.0 : 0.0;
}

using StepFn = bool (*)(CInstance*, int32_t, bool, float, float, float);

// goal x, goal y, step, then the check-all flag or the target.
void Step(RValue& result, CInstance* self, RValue* args, StepFn step, bool byObject) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const float size = GetArgFloat(args, 2);
    const int32_t target = byObject ? GetArgInt32(args, 3) : TARGET_ALL;
    const bool checkAll = byObject ? false : GetArgBool(args, 3);
    if (self) result = RValue::Real(Truth(step(self, target, checkAll, x, y, size)));
}

// The path a planner fills; a missing one is reported (the result stays
// undefined).
CPath* TargetPath(RValue* args, int n) {
    CPath* path = Path_Data(GetArgInt32(args, n));
    if (!path) RaiseError("Trying to assign to a non-existing path.", false);
    return path;
}

}  // namespace

// [steps] ---------------------------------------------------------------------------------

GAME_BUILTIN(F_MpLinearStep) {
    Step(result, self, args, Motion_LinearStep, false);
}

GAME_BUILTIN(F_MpLinearStepObject) {
    Step(result, self, args, Motion_LinearStep, true);
}

GAME_BUILTIN(F_MpPotentialStep) {
    Step(result, self, args, Motion_PotentialStep, false);
}

GAME_BUILTIN(F_MpPotentialStepObject) {
    Step(result, self, args, Motion_PotentialStep, true);
}

GAME_BUILTIN(F_MpPotentialSettings) {
    const float maxRotation = GetArgFloat(args, 0);
    const float rotationStep = GetArgFloat(args, 1);
    const float ahead = GetArgFloat(args, 2);
    Motion_PotentialSettings(maxRotation, rotationStep, ahead, GetArgBool(args, 3));
}

// [paths] ---------------------------------------------------------------------------------

namespace {

// path, goal x, goal y, step, (for the potential planner) factor, then the
// check-all flag or the target.
void PlanPath(RValue& result, CInstance* self, RValue* args, bool potential, bool byObject) {
    CPath* path = TargetPath(args, 0);
    if (!path) return;
    const float x = GetArgFloat(args, 1);
    const float y = GetArgFloat(args, 2);
    const float size = GetArgFloat(args, 3);
    const float factor = potential ? GetArgFloat(args, 4) : 1.0f;
    const int last = potential ? 5 : 4;
    const int32_t target = byObject ? GetArgInt32(args, last) : TARGET_ALL;
    const bool checkAll = byObject ? false : GetArgBool(args, last);
    if (!self) return;
    const bool found = potential
                           ? Motion_PotentialPath(self, path, target, checkAll, x, y, size, factor)
                           : Motion_LinearPath(self, path, target, checkAll, x, y, size);
    result = RValue::Real(Truth(found));
}

}  // namespace

GAME_BUILTIN(F_MpLinearPath) {
    PlanPath(result, self, args, false, false);
}

GAME_BUILTIN(F_MpLinearPathObject) {
    PlanPath(result, self, args, false, true);
}

GAME_BUILTIN(F_MpPotentialPath) {
    PlanPath(result, self, args, true, false);
}

GAME_BUILTIN(F_MpPotentialPathObject) {
    PlanPath(result, self, args, true, true);
}

// [grids] ---------------------------------------------------------------------------------

// Sizes that would divide by zero or need an unbounded allocation are refused
// with a message; the answer is then -1.
GAME_BUILTIN(F_MpGridCreate) {
    const int32_t left = GetArgInt32(args, 0);
    const int32_t top = GetArgInt32(args, 1);
    const int32_t columns = GetArgInt32(args, 2);
    const int32_t rows = GetArgInt32(args, 3);
    const int32_t cellWidth = GetArgInt32(args, 4);
    const int32_t cellHeight = GetArgInt32(args, 5);
    const int32_t grid = Motion_GridCreate(left, top, columns, rows, cellWidth, cellHeight);
    if (grid < 0) {
        RaiseError(("mp_grid_create :: columns, rows and cell sizes must be positive and the "
                    "grid at most " +
                    std::to_string(MOTION_GRID_MAX_CELLS) + " cells")
                       .c_str(),
                   false);
    }
    result = RValue::Real(grid);
}

GAME_BUILTIN(F_MpGridDestroy) {
    Motion_GridDestroy(GetArgInt32(args, 0));
}

GAME_BUILTIN(F_MpGridClearAll) {
    Motion_GridClearAll(GetArgInt32(args, 0));
}

GAME_BUILTIN(F_MpGridClearCell) {
    const int32_t grid = GetArgInt32(args, 0);
    const int32_t cx = GetArgInt32(args, 1);
    Motion_GridClearCell(grid, cx, GetArgInt32(args, 2));
}

GAME_BUILTIN(F_MpGridAddCell) {
    const int32_t grid = GetArgInt32(args, 0);
    const int32_t cx = GetArgInt32(args, 1);
    Motion_GridAddCell(grid, cx, GetArgInt32(args, 2));
}

GAME_BUILTIN(F_MpGridGetCell) {
    const int32_t grid = GetArgInt32(args, 0);
    const int32_t cx = GetArgInt32(args, 1);
    result = RValue::Real(Motion_GridGetCell(grid, cx, GetArgInt32(args, 2)));
}

namespace {

using RectangleFn = void (*)(int32_t, int32_t, int32_t, int32_t, int32_t);

void Rectangle(RValue* args, RectangleFn set) {
    const int32_t grid = GetArgInt32(args, 0);
    const int32_t x1 = GetArgInt32(args, 1);
    const int32_t y1 = GetArgInt32(args, 2);
    const int32_t x2 = GetArgInt32(args, 3);
    set(grid, x1, y1, x2, GetArgInt32(args, 4));
}

}  // namespace

GAME_BUILTIN(F_MpGridClearRectangle) {
    Rectangle(args, Motion_GridClearRectangle);
}

GAME_BUILTIN(F_MpGridAddRectangle) {
    Rectangle(args, Motion_GridAddRectangle);
}

// Every live instance of the target, as the with statement visits it.
GAME_BUILTIN(F_MpGridAddInstances) {
    const int32_t grid = GetArgInt32(args, 0);
    const int32_t target = GetArgInt32(args, 1);
    const bool precise = GetArgBool(args, 2);
    if (!Motion_Grid(grid)) return;
    CInstance* visited = self;
    CInstance* previous = other;
    WithIterator it;
    if (WithIteratorBegin(&it, &visited, &previous, target) > 0) {
        do {
            if (visited && !visited->i_marked && !visited->i_deactivated)
                Motion_GridAddInstance(grid, visited, precise);
        } while (WithIteratorNext(&it, &visited));
    }
    WithIteratorEnd(&it, &visited, &previous);
}

GAME_BUILTIN(F_MpGridPath) {
    const int32_t grid = GetArgInt32(args, 0);
    CPath* path = TargetPath(args, 1);
    if (!path) return;
    const int32_t xs = GetArgInt32(args, 2);
    const int32_t ys = GetArgInt32(args, 3);
    const int32_t xg = GetArgInt32(args, 4);
    const int32_t yg = GetArgInt32(args, 5);
    const bool diagonal = GetArgBool(args, 6);
    result = RValue::Real(Truth(Motion_GridPath(grid, path, xs, ys, xg, yg, diagonal)));
}

GAME_BUILTIN(F_MpGridDraw) {
    Motion_GridDraw(GetArgInt32(args, 0));
}

GAME_BUILTIN(F_MpGridToDsGrid) {
    const int32_t grid = GetArgInt32(args, 0);
    Motion_GridToDsGrid(grid, GetArgInt32(args, 1));
}
