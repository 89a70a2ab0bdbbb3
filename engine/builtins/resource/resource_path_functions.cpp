// The Resource family's path members: queries of a path's shape and
// positions, and the edits of its control points (each rebuilds the path).
// Editors do nothing for a missing path.
#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/data/path.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

using Args = RValue*;

// Looks up a path by the index in argument 0 and hands the rest of the work to its CPath methods,
// so geometry and point storage stay out of these functions. The parameter n exists for appending,
// which takes a second path from argument 1. Queries turn a null path into a fixed number, while
// the editors test the pointer and read the later arguments only when it is set. Duplicating,
// assigning and deleting go through the path table instead, and the last two report a change of
// names.
CPath* PathArg(Args args, int n = 0) {
    return Path_Data(GetArgInt32(args, n));
}

// --- Queries -----------------------------------------------------------------

void PathExists(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(Path_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
void PathName(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Text(Path_GetName(GetArgInt32(args, 0)));
}
// Numbers of a missing path answer -1, its closed flag 0.
template <auto Get, int Missing>
void PathQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CPath* p = PathArg(args);
    // The getter is a template argument, so one body serves length, kind, precision, point count
    // and the closed flag. The cast brings their return types to double, the type the Missing
    // number is converted to as well.
    result = RValue::Real(p ? static_cast<double>((p->*Get)()) : Missing);
}
// The time for a speed, multiplied in single precision.
void PathGetTime(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CPath* p = PathArg(args);
    // Read before the pointer is tested, so the argument is converted even when the path is
    // missing and the answer is -1.
    const float speed = GetArgFloat(args, 1);
    // The product is formed as a float and only then widened. Widening either factor first could
    // give a script slightly different digits.
    result = RValue::Real(p ? static_cast<double>(p->GetTime() * speed) : -1);
}
// A point outside the control points reads as (0, 0, speed 1).
template <float PathPoint::*Field>
void PathPointQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CPath* p = PathArg(args);
    const int32_t n = GetArgInt32(args, 1);
    // No range test is needed here, because GetControlPoint accepts any n. For a path of three
    // points, asking the speed of point 9 answers 1, while asking it of a missing path answers -1.
    result = RValue::Real(p ? static_cast<double>(p->GetControlPoint(n).*Field) : -1);
}
template <float PathPoint::*Field>
void PathPositionQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CPath* p = PathArg(args);
    const float position = GetArgFloat(args, 1);
    // Gets a whole point and keeps one field, so reading x, y and speed at one position computes
    // that position three times. A coordinate can itself be -1, so that answer does not prove that
    // the path is missing.
    result = RValue::Real(p ? static_cast<double>(p->GetPosition(position).*Field) : -1);
}

// --- Settings and the table --------------------------------------------------

void PathSetKind(RValue&, CInstance*, CInstance*, int, Args args) {
    // Goes through the setter, as the closed flag and the precision do, rather than writing a
    // field, so CPath can bring its derived data into line with the new value.
    if (CPath* p = PathArg(args)) p->SetKind(GetArgInt32(args, 1));
}
void PathSetClosed(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CPath* p = PathArg(args)) p->SetClosed(GetArgBool(args, 1));
}
void PathSetPrecision(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CPath* p = PathArg(args)) p->SetPrecision(GetArgInt32(args, 1));
}
void PathAdd(RValue& result, CInstance*, CInstance*, int, Args) {
    result = RValue::Real(Path_Add());
}
void PathDuplicate(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    // The failure answer is 0 here, not the -1 that the numeric queries give. It is stored before
    // the test and replaced by the index of the copy on success.
    result = RValue::Real(0);
    if (!Path_Exists(index)) {
        RaiseError("Trying to duplicate non-existing path.", false);
        return;
    }
    result = RValue::Real(Path_Duplicate(index));
}
void PathAssign(RValue&, CInstance*, CInstance*, int, Args args) {
    // Called before the outcome is known, so a failed assignment also makes the name look-ups
    // start afresh. The error below is the only sign of failure, as no result is set.
    ResourceNames_Changed();
    if (!Path_Assign(GetArgInt32(args, 0), GetArgInt32(args, 1)))
        RaiseError("Error assigning a path.", false);
}
void PathAppend(RValue&, CInstance*, CInstance*, int, Args args) {
    CPath* p = PathArg(args, 0);
    if (!p) {
        RaiseError("Appending to non-existing path.", false);
        RaiseError("Appending a non-existing path.", false);
        return;
    }
    p->Append(PathArg(args, 1));
}
void PathDelete(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(0);
    if (!Path_Exists(index)) {
        RaiseError("Trying to delete non-existing path.", false);
        return;
    }
    // Placed between the existence test and the deletion: an unknown index leaves the look-ups
    // alone, and a known one is reported before its entry goes.
    ResourceNames_Changed();
    result = RValue::Real(Path_Delete(index) ? 1 : 0);
}

// --- Point edits -------------------------------------------------------------

void PathAddPoint(RValue&, CInstance*, CInstance*, int, Args args) {
    // The three numbers are handed over as floats in script order, and there is no result, so a
    // script learns the new count from path_get_number.
    if (CPath* p = PathArg(args))
        p->AddPoint(GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3));
}
void PathInsertPoint(RValue&, CInstance*, CInstance*, int, Args args) {
    // The point index takes argument 1, which moves the three floats one place later than in
    // path_add_point: 2 to 4 instead of 1 to 3. The index goes on as given, so its range is for
    // CPath to judge.
    if (CPath* p = PathArg(args))
        p->InsertPoint(GetArgInt32(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                       GetArgFloat(args, 4));
}
void PathChangePoint(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CPath* p = PathArg(args))
        p->ChangePoint(GetArgInt32(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                       GetArgFloat(args, 4));
}
void PathDeletePoint(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CPath* p = PathArg(args)) p->DeletePoint(GetArgInt32(args, 1));
}
// Covers the edits that need nothing but the path. Edit must be a member without parameters or
// result, which is why rotating, rescaling and shifting have functions of their own.
template <void (CPath::*Edit)()>
void PathEdit(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CPath* p = PathArg(args)) (p->*Edit)();
}
void PathRotate(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CPath* p = PathArg(args)) p->Rotate(GetArgFloat(args, 1));
}
void PathRescale(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CPath* p = PathArg(args)) p->Rescale(GetArgFloat(args, 1), GetArgFloat(args, 2));
}
void PathShift(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CPath* p = PathArg(args)) p->Shift(GetArgFloat(args, 1), GetArgFloat(args, 2));
}

}  // namespace

void RegisterPathResourceFunctions() {
    // Each number must cover the highest argument that the function reads: PathInsertPoint reads 0
    // to 4 and is given 5, PathAddPoint reads 0 to 3 and is given 4. In the PathQuery rows the
    // second template argument is the answer for a missing path, 0 for the closed flag and -1 for
    // the others.
    static const ResourceRow kRows[] = {
        {"path_name", PathName, 1},
        {"path_exists", PathExists, 1},
        {"path_get_name", PathName, 1},
        {"path_get_length", PathQuery<&CPath::GetLength, -1>, 1},
        {"path_get_time", PathGetTime, 2},
        {"path_get_kind", PathQuery<&CPath::GetKind, -1>, 1},
        {"path_get_closed", PathQuery<&CPath::GetClosed, 0>, 1},
        {"path_get_precision", PathQuery<&CPath::GetPrecision, -1>, 1},
        {"path_get_number", PathQuery<&CPath::GetPointCount, -1>, 1},
        {"path_get_point_x", PathPointQuery<&PathPoint::x>, 2},
        {"path_get_point_y", PathPointQuery<&PathPoint::y>, 2},
        {"path_get_point_speed", PathPointQuery<&PathPoint::speed>, 2},
        {"path_get_x", PathPositionQuery<&PathPoint::x>, 2},
        {"path_get_y", PathPositionQuery<&PathPoint::y>, 2},
        {"path_get_speed", PathPositionQuery<&PathPoint::speed>, 2},
        {"path_set_kind", PathSetKind, 2},
        {"path_set_closed", PathSetClosed, 2},
        {"path_set_precision", PathSetPrecision, 2},
        {"path_add", PathAdd, 0},
        {"path_duplicate", PathDuplicate, 1},
        {"path_assign", PathAssign, 2},
        {"path_append", PathAppend, 2},
        {"path_delete", PathDelete, 1},
        {"path_add_point", PathAddPoint, 4},
        {"path_insert_point", PathInsertPoint, 5},
        {"path_change_point", PathChangePoint, 5},
        {"path_delete_point", PathDeletePoint, 2},
        {"path_clear_points", PathEdit<&CPath::Clear>, 1},
        {"path_reverse", PathEdit<&CPath::Reverse>, 1},
        {"path_mirror", PathEdit<&CPath::Mirror>, 1},
        {"path_flip", PathEdit<&CPath::Flip>, 1},
        {"path_rotate", PathRotate, 2},
        {"path_rescale", PathRescale, 3},
        {"path_shift", PathShift, 3},
    };
    AddResourceRows(kRows);
}
