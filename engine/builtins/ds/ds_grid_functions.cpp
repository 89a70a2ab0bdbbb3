// Grid built-ins (main thread only, no lock) and the binding of the cell
// accessors' checking and fast forms.
//
// Sections: [grid] [cells] [areas] [queries] [order and text] [registration]
#include "engine/builtins/ds/ds_builtin_parts.h"
#include "engine/builtins/ds/ds_builtins.h"
#include "engine/runtime/console.h"
#include "engine/support/ds_grid.h"

namespace {

// Turns script calls on grids into calls on CDS_Grid: each built-in looks its handle up in
// Ds.grids, unpacks the arguments in script order and lets the grid do the work. A handle that
// names no grid raises the missing-structure error and the call ends without touching a grid; only
// the fast cell accessors skip that message. Areas and searches share helpers that take an
// operation code, a member pointer or a selector, so the built-ins on top of them are one-liners.
// DS_BindGridAccessors swaps which form of the cell setter and getter scripts reach.
CDS_Grid* Arg(RValue* args) {
    return DsCheck(Ds.grids, args, 0);
}

// [grid] ----------------------------------------------------------------------

DS_BUILTIN(F_Create) {
    DsSetReal(result, DS_CreateGrid(GetArgInt32(args, 0), GetArgInt32(args, 1)));
}

DS_BUILTIN(F_Destroy) {
    // The lookup only validates; destruction goes by handle, because the table slot has to be
    // given up along with the grid.
    if (Arg(args)) DS_DestroyGrid(GetArgInt32(args, 0));
}

DS_BUILTIN(F_Copy) {
    CDS_Grid* target = Arg(args);
    if (!target) return;
    // The source is looked up only once the target has passed, so one call reports at most one
    // missing grid.
    if (const CDS_Grid* source = DsCheck(Ds.grids, args, 1)) target->Copy(source);
}

DS_BUILTIN(F_Resize) {
    if (CDS_Grid* g = Arg(args)) g->Resize(GetArgInt32(args, 1), GetArgInt32(args, 2));
}

DS_BUILTIN(F_Width) {
    const CDS_Grid* g = Arg(args);
    // Unlike the queries below, a missing grid still sets a result here: 0, after the error.
    DsSetReal(result, g ? g->m_Width : 0);
}

DS_BUILTIN(F_Height) {
    const CDS_Grid* g = Arg(args);
    DsSetReal(result, g ? g->m_Height : 0);
}

DS_BUILTIN(F_Clear) {
    // The fill value is handed over by address as an RValue, so it need not be a number.
    if (CDS_Grid* g = Arg(args)) g->Clear(&args[1]);
}

// [cells] ---------------------------------------------------------------------

// The grid and cell of a checking accessor; null after the handle error or
// the bounds line.
RValue* CheckedCell(RValue* args, const char* verb) {
    const CDS_Grid* g = Arg(args);
    if (!g) return nullptr;
    const int32_t x = GetArgInt32(args, 1), y = GetArgInt32(args, 2);
    // The bounds test has to come before Cell, since the pointer it gives is written through by
    // the setters.
    if (g->InGrid(x, y)) return g->Cell(x, y);
    // An index outside the grid is only printed to the console, not raised as a script error; the
    // null return then makes the caller skip its read or write. On a 4 by 3 grid, x = 4 is already
    // outside, as cells count from 0.
    ReleaseConsole.Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n",
                          GetArgInt32(args, 0), verb, x, y, g->m_Width, g->m_Height);
    return nullptr;
}

DS_BUILTIN(F_Set) {
    if (RValue* c = CheckedCell(args, "writing")) *c = args[3];
}

// Answers the value after the write, as ++x would: a cell holding 4 that is set to 9 gives 9.
DS_BUILTIN(F_SetPre) {
    RValue* c = CheckedCell(args, "writing");
    if (!c) return;
    *c = args[3];
    // Read back from the cell after the assignment; a refused cell leaves result as the caller
    // passed it.
    result = *c;
}

// Answers the value before the write, as x++ would: a cell holding 4 that is set to 9 gives 4.
DS_BUILTIN(F_SetPost) {
    RValue* c = CheckedCell(args, "writing");
    if (!c) return;
    // The old value must be copied out first, because the assignment below overwrites the cell.
    result = *c;
    *c = args[3];
}

DS_BUILTIN(F_Get) {
    if (const RValue* c = CheckedCell(args, "reading")) result = *c;
}

// The fast forms print nothing; a bad handle or cell is still refused.
RValue* FastCell(RValue* args) {
    const CDS_Grid* g = Ds.grids.Get(GetArgInt32(args, 0));
    const int32_t x = GetArgInt32(args, 1), y = GetArgInt32(args, 2);
    // The null test comes first so that InGrid is never called without a grid. This bounds test is
    // what keeps the fast forms from touching memory outside the cells, so it must stay even
    // though they report nothing.
    return (g && g->InGrid(x, y)) ? g->Cell(x, y) : nullptr;
}

DS_BUILTIN(F_SetFast) {
    if (RValue* c = FastCell(args)) *c = args[3];
}

DS_BUILTIN(F_GetFast) {
    // On a refused cell result is not assigned, so the script gets whatever the caller put there
    // before the call.
    if (const RValue* c = FastCell(args)) result = *c;
}

// The cell is not checked here as the setters do it; the coordinates go to CellOperation as given,
// together with the handle number.
DS_BUILTIN(F_Add) {
    if (CDS_Grid* g = Arg(args))
        g->CellOperation(GetArgInt32(args, 0), DS_OP_ADD, GetArgInt32(args, 1),
                         GetArgInt32(args, 2), &args[3]);
}

DS_BUILTIN(F_Multiply) {
    if (CDS_Grid* g = Arg(args))
        g->CellOperation(GetArgInt32(args, 0), DS_OP_MULTIPLY, GetArgInt32(args, 1),
                         GetArgInt32(args, 2), &args[3]);
}

// [areas] ---------------------------------------------------------------------

void Region(RValue* args, int32_t op) {
    if (CDS_Grid* g = Arg(args))
        g->RegionOperation(op, GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                           GetArgInt32(args, 4), &args[5]);
}
DS_BUILTIN(F_SetRegion) {
    Region(args, DS_OP_SET);
}
DS_BUILTIN(F_AddRegion) {
    Region(args, DS_OP_ADD);
}
DS_BUILTIN(F_MultiplyRegion) {
    Region(args, DS_OP_MULTIPLY);
}

// Same scheme as Region, but the three shape arguments are read as reals, so a disk may have a
// fractional centre and radius. The operand therefore sits at index 4, not 5.
void Disk(RValue* args, int32_t op) {
    if (CDS_Grid* g = Arg(args))
        g->DiskOperation(op, &args[4], GetArgReal(args, 1), GetArgReal(args, 2),
                         GetArgReal(args, 3));
}
DS_BUILTIN(F_SetDisk) {
    Disk(args, DS_OP_SET);
}
DS_BUILTIN(F_AddDisk) {
    Disk(args, DS_OP_ADD);
}
DS_BUILTIN(F_MultiplyDisk) {
    Disk(args, DS_OP_MULTIPLY);
}

void GridRegion(RValue* args, int32_t op) {
    CDS_Grid* g = Arg(args);
    if (!g) return;
    // The source may be the target itself, as nothing here compares the two handles; the target is
    // checked first, and its cells are changed only when both exist.
    if (const CDS_Grid* source = DsCheck(Ds.grids, args, 1))
        g->GridRegionOperation(op, source, GetArgInt32(args, 2), GetArgInt32(args, 3),
                               GetArgInt32(args, 4), GetArgInt32(args, 5), GetArgInt32(args, 6),
                               GetArgInt32(args, 7));
}
DS_BUILTIN(F_SetGridRegion) {
    GridRegion(args, DS_OP_SET);
}
DS_BUILTIN(F_AddGridRegion) {
    GridRegion(args, DS_OP_ADD);
}
DS_BUILTIN(F_MultiplyGridRegion) {
    GridRegion(args, DS_OP_MULTIPLY);
}

// [queries] -------------------------------------------------------------------

double CellAsReal(RValue* cell) {
    return GetArgReal(cell, 0);
}

using RectQuery = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
// The member pointer picks the query, so max, min and mean share one handle check and one
// unpacking of the rectangle. Any query passed here must have exactly the RectQuery signature and
// write its answer through the result pointer.
void Rect(RValue& result, RValue* args, RectQuery query) {
    if (const CDS_Grid* g = Arg(args))
        (g->*query)(&result, GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                    GetArgInt32(args, 4));
}
using DiskQuery = void (CDS_Grid::*)(RValue*, double, double, double) const;
// The disk counterpart of Rect, with reals for the shape; the disk sum fits this signature too.
void DiskOf(RValue& result, RValue* args, DiskQuery query) {
    if (const CDS_Grid* g = Arg(args))
        (g->*query)(&result, GetArgReal(args, 1), GetArgReal(args, 2), GetArgReal(args, 3));
}

// Cannot go through Rect, because GetSum takes the cell conversion as an extra parameter.
DS_BUILTIN(F_GetSum) {
    if (const CDS_Grid* g = Arg(args))
        g->GetSum(&result, GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                  GetArgInt32(args, 4), CellAsReal);
}
DS_BUILTIN(F_GetMax) {
    Rect(result, args, &CDS_Grid::GetMax);
}
DS_BUILTIN(F_GetMin) {
    Rect(result, args, &CDS_Grid::GetMin);
}
DS_BUILTIN(F_GetMean) {
    Rect(result, args, &CDS_Grid::GetMean);
}
DS_BUILTIN(F_GetDiskSum) {
    DiskOf(result, args, &CDS_Grid::GetDiskSum);
}
DS_BUILTIN(F_GetDiskMax) {
    DiskOf(result, args, &CDS_Grid::GetDiskMax);
}
DS_BUILTIN(F_GetDiskMin) {
    DiskOf(result, args, &CDS_Grid::GetDiskMin);
}
DS_BUILTIN(F_GetDiskMean) {
    DiskOf(result, args, &CDS_Grid::GetDiskMean);
}

// What a search answers: 0 found, 1 its x, 2 its y.
void ValueIn(RValue& result, RValue* args, int what) {
    const CDS_Grid* g = Arg(args);
    if (!g) return;
    // Both start at -1, which is what the x and y forms answer if the search finds nothing and
    // leaves them alone.
    int32_t x = -1, y = -1;
    // The whole search runs for each of the three questions, so a script asking for exists, x and
    // y searches three times. The value looked for is argument 5, after the rectangle.
    const bool found = g->FindValue(&args[5], GetArgInt32(args, 1), GetArgInt32(args, 2),
                                    GetArgInt32(args, 3), GetArgInt32(args, 4), &x, &y);
    // For a match at cell (2,5), what = 0 gives 1, what = 1 gives 2 and what = 2 gives 5.
    DsSetReal(result, what == 0 ? (found ? 1 : 0) : (what == 1 ? x : y));
}
void ValueInDisk(RValue& result, RValue* args, int what) {
    const CDS_Grid* g = Arg(args);
    if (!g) return;
    int32_t x = -1, y = -1;
    // The value looked for is argument 4 here, since a disk takes one argument fewer than a
    // rectangle.
    const bool found = g->FindValueDisk(&args[4], GetArgReal(args, 1), GetArgReal(args, 2),
                                        GetArgReal(args, 3), &x, &y);
    DsSetReal(result, what == 0 ? (found ? 1 : 0) : (what == 1 ? x : y));
}
DS_BUILTIN(F_ValueExists) {
    ValueIn(result, args, 0);
}
DS_BUILTIN(F_ValueX) {
    ValueIn(result, args, 1);
}
DS_BUILTIN(F_ValueY) {
    ValueIn(result, args, 2);
}
DS_BUILTIN(F_ValueDiskExists) {
    ValueInDisk(result, args, 0);
}
DS_BUILTIN(F_ValueDiskX) {
    ValueInDisk(result, args, 1);
}
DS_BUILTIN(F_ValueDiskY) {
    ValueInDisk(result, args, 2);
}

// [order and text] ------------------------------------------------------------

DS_BUILTIN(F_Shuffle) {
    if (CDS_Grid* g = Arg(args)) g->Shuffle();
}

DS_BUILTIN(F_Write) {
    // Write returns a block that DsSetText copies into the result and then frees, so the pointer
    // must not be kept or freed here.
    if (const CDS_Grid* g = Arg(args)) DsSetText(result, g->Write());
}

DS_BUILTIN(F_Read) {
    CDS_Grid* g = Arg(args);
    std::string why;
    // With a missing grid the test stops at g, so the handle error is not followed by a second
    // message about refused text.
    if (g && !g->Read(GetArgString(args, 1), DsLegacyFlag(argc, args), &why))
        DsTextRefused("ds_grid_read", "grid", why);
}

DS_BUILTIN(F_Sort) {
    // The script's boolean becomes a direction: true sorts with 1, false with -1.
    if (CDS_Grid* g = Arg(args)) g->Sort(GetArgInt32(args, 1), GetArgBool(args, 2) ? 1 : -1);
}

}  // namespace

// [registration] --------------------------------------------------------------

void DS_BindGridAccessors(bool checking) {
    // Only these two names are rebound; ds_grid_set_pre and ds_grid_set_post keep their checking
    // forms under either setting.
    ReplaceBuiltinFunction("ds_grid_set", checking ? F_Set : F_SetFast);
    ReplaceBuiltinFunction("ds_grid_get", checking ? F_Get : F_GetFast);
}

// The number is the argument count and has to cover the highest index the function reads:
// F_SetGridRegion reads up to args[7], so it is registered with 8. The setter and getter start in
// their checking forms until DS_BindGridAccessors changes them.
void RegisterDsGridFunctions() {
    AddBuiltinFunction("ds_grid_create", F_Create, 2, true);
    AddBuiltinFunction("ds_grid_destroy", F_Destroy, 1, true);
    AddBuiltinFunction("ds_grid_copy", F_Copy, 2, true);
    AddBuiltinFunction("ds_grid_resize", F_Resize, 3, true);
    AddBuiltinFunction("ds_grid_width", F_Width, 1, true);
    AddBuiltinFunction("ds_grid_height", F_Height, 1, true);
    AddBuiltinFunction("ds_grid_clear", F_Clear, 2, true);
    AddBuiltinFunction("ds_grid_set", F_Set, 4, true);
    AddBuiltinFunction("ds_grid_set_pre", F_SetPre, 4, true);
    AddBuiltinFunction("ds_grid_set_post", F_SetPost, 4, true);
    AddBuiltinFunction("ds_grid_add", F_Add, 4, true);
    AddBuiltinFunction("ds_grid_multiply", F_Multiply, 4, true);
    AddBuiltinFunction("ds_grid_set_region", F_SetRegion, 6, true);
    AddBuiltinFunction("ds_grid_add_region", F_AddRegion, 6, true);
    AddBuiltinFunction("ds_grid_multiply_region", F_MultiplyRegion, 6, true);
    AddBuiltinFunction("ds_grid_set_disk", F_SetDisk, 5, true);
    AddBuiltinFunction("ds_grid_add_disk", F_AddDisk, 5, true);
    AddBuiltinFunction("ds_grid_multiply_disk", F_MultiplyDisk, 5, true);
    AddBuiltinFunction("ds_grid_set_grid_region", F_SetGridRegion, 8, true);
    AddBuiltinFunction("ds_grid_add_grid_region", F_AddGridRegion, 8, true);
    AddBuiltinFunction("ds_grid_multiply_grid_region", F_MultiplyGridRegion, 8, true);
    AddBuiltinFunction("ds_grid_get", F_Get, 3, true);
    AddBuiltinFunction("ds_grid_get_sum", F_GetSum, 5, true);
    AddBuiltinFunction("ds_grid_get_max", F_GetMax, 5, true);
    AddBuiltinFunction("ds_grid_get_min", F_GetMin, 5, true);
    AddBuiltinFunction("ds_grid_get_mean", F_GetMean, 5, true);
    AddBuiltinFunction("ds_grid_get_disk_sum", F_GetDiskSum, 4, true);
    AddBuiltinFunction("ds_grid_get_disk_max", F_GetDiskMax, 4, true);
    AddBuiltinFunction("ds_grid_get_disk_min", F_GetDiskMin, 4, true);
    AddBuiltinFunction("ds_grid_get_disk_mean", F_GetDiskMean, 4, true);
    AddBuiltinFunction("ds_grid_value_exists", F_ValueExists, 6, true);
    AddBuiltinFunction("ds_grid_value_x", F_ValueX, 6, true);
    AddBuiltinFunction("ds_grid_value_y", F_ValueY, 6, true);
    AddBuiltinFunction("ds_grid_value_disk_exists", F_ValueDiskExists, 5, true);
    AddBuiltinFunction("ds_grid_value_disk_x", F_ValueDiskX, 5, true);
    AddBuiltinFunction("ds_grid_value_disk_y", F_ValueDiskY, 5, true);
    AddBuiltinFunction("ds_grid_shuffle", F_Shuffle, 1, true);
    AddBuiltinFunction("ds_grid_write", F_Write, 1, true);
    AddBuiltinFunction("ds_grid_read", F_Read, 2, true);
    AddBuiltinFunction("ds_grid_sort", F_Sort, 3, true);
}
