// Grids: sizing, cell and area operations, aggregates, search, shuffle, sort
// and the text form.
//
// Sections: [cell operations] [size] [areas] [aggregates] [search]
//           [shuffle and sort] [text]
#include "engine/support/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/runtime/bounds_checking.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/random.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_storage.h"
#include "engine/support/ds_text.h"
#include "engine/support/ds_values.h"

namespace {

// [cell operations] -----------------------------------------------------------

constexpr size_t kMaxConcatenation = 1023;

// The kinds of both sides pick the branch, and an op outside the three cases leaves the cell as it
// was. value may be the cell itself, as when GridRegionOperation places a rectangle of a grid onto
// itself, so the joined text, the sum and the product are worked out before the cell is changed.
void ApplyOperation(int32_t op, RValue* cell, const RValue* value) {
    const bool cellText = cell->kind == VALUE_STRING;
    const bool valueText = value->kind == VALUE_STRING;
    switch (op) {
        case DS_OP_SET:
            *cell = *value;
            break;
        case DS_OP_ADD:
            if (cellText && valueText) {
                std::string joined = cell->pString ? cell->pString->Text() : "";
                joined += value->pString ? value->pString->Text() : "";
                // The cut falls on the joined text: 1000 bytes plus 100 keeps the first 23 bytes
                // of value.
                if (joined.size() > kMaxConcatenation) joined.resize(kMaxConcatenation);
                SetStringValue(cell, joined.c_str());
            } else if (!cellText && !valueText) {
                const double sum = ValueToReal(cell) + ValueToReal(value);
                cell->ReleaseAndClear();
                *cell = RValue::Real(sum);
            } else {
                *cell = *value;
            }
            break;
        case DS_OP_MULTIPLY:
            if (!cellText && !valueText) {
                const double product = ValueToReal(cell) * ValueToReal(value);
                cell->ReleaseAndClear();
                *cell = RValue::Real(product);
            }
            break;
        default:
            break;
    }
}

// A clipped span of cells [first, last]; empty when last < first.
struct Span {
    int32_t first;
    int32_t last;
};

// Sorts the two corners, then cuts them to 0 and size - 1: corners 7 and 2 on size 5 give [2, 4].
// Corners both outside need no case of their own: 8 and 9 give [8, 4], which is empty.
Span ClipRect(int32_t a, int32_t b, int32_t size) {
    const int32_t lo = a < b ? a : b;
    const int32_t hi = a < b ? b : a;
    return {lo > 0 ? lo : 0, hi < size - 1 ? hi : size - 1};
}

// Gives the disk's extent on one axis, rounded outwards; ForDisk then tests each cell's distance.
// Centre 2.5 and r 1.2 on size 10 give [1, 4], of which only 2 and 3 can pass.
Span ClipDisk(double centre, double r, int32_t size) {
    const double lo = std::floor(centre - r);
    const double hi = std::ceil(centre + r);
    Span s{0, size - 1};
    // The limits are compared as doubles before the cast, because converting a double outside the
    // int32_t range is undefined. A start at size leaves the span empty.
    if (lo > 0) s.first = lo > size ? size : static_cast<int32_t>(lo);
    // Written as a negation so that a NaN centre or radius also returns here; the distance test in
    // ForDisk then rejects each cell.
    if (!(hi < size - 1)) return s;
    s.last = hi < -1 ? -1 : static_cast<int32_t>(hi);
    return s;
}

}  // namespace

// Visits the cells of an area in scan order; visit returns false to stop.
template <typename Visit>
static void ForRect(const CDS_Grid& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    Visit visit) {
    const Span xs = ClipRect(x1, x2, g.m_Width);
    const Span ys = ClipRect(y1, y2, g.m_Height);
    // A grid may be wide and 0 high (or the reverse): an empty span ends it.
    if (ys.last < ys.first) return;
    for (int32_t x = xs.first; x <= xs.last; ++x)
        for (int32_t y = ys.first; y <= ys.last; ++y)
            if (!visit(x, y, g.Cell(x, y))) return;
}

template <typename Visit>
static void ForDisk(const CDS_Grid& g, double xm, double ym, double r, Visit visit) {
    const Span xs = ClipDisk(xm, r, g.m_Width);
    const Span ys = ClipDisk(ym, r, g.m_Height);
    if (ys.last < ys.first) return;
    for (int32_t x = xs.first; x <= xs.last; ++x)
        for (int32_t y = ys.first; y <= ys.last; ++y) {
            const double dx = x - xm, dy = y - ym;
            if (!(dx * dx + dy * dy <= r * r)) continue;
            if (!visit(x, y, g.Cell(x, y))) return;
        }
}

void DsGrid_SetCell(CDS_Grid* grid, int32_t x, int32_t y, const RValue* value) {
    *grid->Cell(x, y) = *value;
}

// [size] ----------------------------------------------------------------------

CDS_Grid::CDS_Grid(int32_t width, int32_t height) {
    SetSize(width, height);
}

CDS_Grid::~CDS_Grid() {
    DsFreeSlots(&m_Cells, CellCount());
    m_Width = 0;
    m_Height = 0;
}

// Frees the old cells first, while the sizes still give their count. The constructor can call this
// too, because the members start as null and 0 x 0.
void CDS_Grid::SetSize(int32_t width, int32_t height) {
    DsFreeSlots(&m_Cells, CellCount());
    m_Width = width > 0 ? width : 0;
    m_Height = height > 0 ? height : 0;
    const int64_t cells = CellCount();
    if (cells > 0 && !DsGrowSlots(&m_Cells, cells)) {
        ReleaseConsole.Output("ds_grid: no memory for %d x %d cells; the grid is empty\n", width,
                              height);
        m_Width = 0;
        m_Height = 0;
    }
}

void CDS_Grid::Resize(int32_t width, int32_t height) {
    const int32_t newWidth = width > 0 ? width : 0;
    const int32_t newHeight = height > 0 ? height : 0;
    const int64_t cells = static_cast<int64_t>(newWidth) * newHeight;
    // The new cells are allocated before the old ones are touched: a size
    // that cannot be held leaves the grid and its values as they were.
    RValue* fresh = nullptr;
    if (cells > 0 && !DsGrowSlots(&fresh, cells)) {
        ReleaseConsole.Output(
            "ds_grid: no memory for %d x %d cells; the grid keeps its %d x %d cells\n", width,
            height, m_Width, m_Height);
        return;
    }
    // Indices in the new array use newWidth while Cell still uses the old m_Width, so the size
    // fields may change only after this loop. Going from 3 x 2 to 5 x 2 moves cell (1, 1) from
    // index 4 to index 6.
    for (int32_t y = 0; y < newHeight && y < m_Height; ++y)
        for (int32_t x = 0; x < newWidth && x < m_Width; ++x)
            DsMoveSlot(&fresh[static_cast<int64_t>(x) + static_cast<int64_t>(y) * newWidth],
                       Cell(x, y));
    DsFreeSlots(&m_Cells, CellCount());
    m_Cells = fresh;
    m_Width = newWidth;
    m_Height = newHeight;
}

void CDS_Grid::Copy(const CDS_Grid* source) {
    // Copying a grid onto itself has to stop here, since SetSize would free the very cells to be
    // read.
    if (source == this) return;
    SetSize(source->m_Width, source->m_Height);
    // SetSize falls back to 0 x 0 when it gets no memory; the sizes then differ and this grid
    // stays empty.
    if (m_Width != source->m_Width || m_Height != source->m_Height) return;
    DsCopySlots(m_Cells, source->m_Cells, CellCount());
}

void CDS_Grid::Clear(const RValue* value) {
    for (int64_t i = 0; i < CellCount(); ++i) m_Cells[i] = *value;
}

// [areas] ---------------------------------------------------------------------

void CDS_Grid::CellOperation(int32_t handle, int32_t op, int32_t x, int32_t y,
                             const RValue* value) {
    if (!InGrid(x, y)) {
        ReleaseConsole.Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n",
                              handle, x, y, m_Width, m_Height);
        return;
    }
    ApplyOperation(op, Cell(x, y), value);
}

void CDS_Grid::RegionOperation(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               const RValue* value) {
    ForRect(*this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* c) {
        ApplyOperation(op, c, value);
        return true;
    });
}

void CDS_Grid::DiskOperation(int32_t op, const RValue* value, double xm, double ym, double r) {
    ForDisk(*this, xm, ym, r, [&](int32_t, int32_t, RValue* c) {
        ApplyOperation(op, c, value);
        return true;
    });
}

void CDS_Grid::GridRegionOperation(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2, int32_t x, int32_t y) {
    // 64-bit throughout: the corners and the target come from scripts.
    const int64_t w = source->m_Width, h = source->m_Height, W = m_Width, H = m_Height;
    // A negative target skips that many leading source columns: source 0 to 4 placed at x = -2
    // gives sx0 = 2 and dx0 = 0, so offsetX is -2 and source column 2 lands on column 0.
    const int64_t sx0 = std::max<int64_t>(std::min(x1, x2), 0) - std::min<int64_t>(x, 0);
    int64_t sx1 = std::min<int64_t>(std::max(x1, x2), w - 1);
    const int64_t dx0 = std::max<int64_t>(x, 0);
    const int64_t offsetX = dx0 - sx0;
    // Cuts the end to the target's right edge: source columns 0 to 4 placed at x = 7 in a grid 10
    // wide have offsetX 7, so sx1 drops from 4 to 2 and columns 7 to 9 are written.
    if (sx1 + offsetX >= W) sx1 = W - 1 - offsetX;
    const int64_t sy0 = std::max<int64_t>(std::min(y1, y2), 0) - std::min<int64_t>(y, 0);
    int64_t sy1 = std::min<int64_t>(std::max(y1, y2), h - 1);
    const int64_t dy0 = std::max<int64_t>(y, 0);
    const int64_t offsetY = dy0 - sy0;
    if (sy1 + offsetY >= H) sy1 = H - 1 - offsetY;
    if (sx1 < sx0 || sy1 < sy0) return;

    // Walking away from the target reads every source cell of a copy within
    // one grid before it is overwritten.
    const bool xDown = sx0 < dx0;
    const bool yDown = sy0 < dy0;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        // Copying columns 0 to 2 onto 1 to 3 of the same grid runs 2 to 3, 1 to 2, then 0 to 1;
        // the other way round, column 0 would spread into all three.
        const int64_t sx = xDown ? sx1 - i : sx0 + i;
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            const int64_t sy = yDown ? sy1 - j : sy0 + j;
            const int64_t tx = sx + offsetX, ty = sy + offsetY;
            if (sx < 0 || sy < 0 || tx < 0 || ty < 0 || tx >= W || ty >= H || sx >= w || sy >= h)
                continue;
            ApplyOperation(op, Cell(static_cast<int32_t>(tx), static_cast<int32_t>(ty)),
                           source->Cell(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
        }
    }
}

// [aggregates] ----------------------------------------------------------------

void CDS_Grid::GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      double (*toReal)(RValue* cell)) const {
    // Each cell goes through toReal whatever its kind, whereas GetMean and GetDiskSum skip cells
    // that are not plain reals, so a sum can differ from the mean times the cell count. An empty
    // area gives 0.
    double sum = 0.0;
    ForRect(*this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* c) {
        sum += toReal(c);
        return true;
    });
    *out = RValue::Real(sum);
}

namespace {

// Sum and mean over the plain reals (kind word exactly 0) of an area.
struct RealTally {
    double sum = 0.0;
    int64_t count = 0;
    bool Add(const RValue* c) {
        // Skipped cells count for neither field: 2, a string and 4 give sum 6, count 2 and mean 3.
        if (c->kind == VALUE_REAL) {
            sum += c->val;
            ++count;
        }
        return true;
    }
    double Mean() const { return count > 0 ? sum / static_cast<double>(count) : 0.0; }
};

// The running maximum (sign 1) or minimum (sign -1) of an area; ties keep
// the earlier cell. Mixing strings and numbers raises a warning flag.
struct Extreme {
    int32_t sign;
    // Points into the grid's own cells, so it holds only while the grid is unchanged; Finish
    // copies the value out.
    const RValue* best = nullptr;
    bool mixed = false;
    bool Add(const RValue* c) {
        if (!best) {
            best = c;
            return true;
        }
        // Comparing kinds with best alone is enough: best keeps the first cell's kind until a cell
        // of the other kind is met, and that comparison sets the flag.
        if ((best->kind == VALUE_STRING) != (c->kind == VALUE_STRING)) mixed = true;
        const int32_t order = CompareValues(best, c, Ds.precision);
        // With sign 1, best 3 against 7 gives a negative order and 7 takes over; with sign -1 the
        // same order keeps 3.
        if (sign > 0 ? order < 0 : order > 0) best = c;
        return true;
    }
    void Finish(RValue* out, const char* builtin) const {
        // An empty area leaves out untouched, so the caller's earlier value stands.
        if (!best) return;
        *out = *best;
        if (mixed && BoundsChecking.enabled)
            ReleaseConsole.Output(
                "Warning:: %s called on grid with mix of strings and numerical values\n",
                builtin);
    }
};

}  // namespace

void CDS_Grid::GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    RealTally t;
    ForRect(*this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* c) { return t.Add(c); });
    *out = RValue::Real(t.Mean());
}

void CDS_Grid::GetDiskSum(RValue* out, double xm, double ym, double r) const {
    RealTally t;
    ForDisk(*this, xm, ym, r, [&](int32_t, int32_t, RValue* c) { return t.Add(c); });
    *out = RValue::Real(t.sum);
}

void CDS_Grid::GetDiskMean(RValue* out, double xm, double ym, double r) const {
    RealTally t;
    ForDisk(*this, xm, ym, r, [&](int32_t, int32_t, RValue* c) { return t.Add(c); });
    *out = RValue::Real(t.Mean());
}

void CDS_Grid::GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    Extreme e{1};
    ForRect(*this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* c) { return e.Add(c); });
    e.Finish(out, "ds_grid_get_max");
}

void CDS_Grid::GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    Extreme e{-1};
    ForRect(*this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* c) { return e.Add(c); });
    e.Finish(out, "ds_grid_get_min");
}

void CDS_Grid::GetDiskMax(RValue* out, double xm, double ym, double r) const {
    Extreme e{1};
    ForDisk(*this, xm, ym, r, [&](int32_t, int32_t, RValue* c) { return e.Add(c); });
    e.Finish(out, "ds_grid_get_max");
}

void CDS_Grid::GetDiskMin(RValue* out, double xm, double ym, double r) const {
    Extreme e{-1};
    ForDisk(*this, xm, ym, r, [&](int32_t, int32_t, RValue* c) { return e.Add(c); });
    e.Finish(out, "ds_grid_get_disk_min");
}

// [search] --------------------------------------------------------------------

bool CDS_Grid::FindValue(const RValue* value, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t* fx, int32_t* fy) const {
    *fx = *fy = -1;
    // Stops at the first match in column order: equal cells at (2, 0) and (1, 3) give (1, 3).
    ForRect(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y, RValue* c) {
        if (CompareValues(c, value, Ds.precision) != 0) return true;
        *fx = x;
        *fy = y;
        return false;
    });
    return *fx >= 0;
}

bool CDS_Grid::FindValueDisk(const RValue* value, double xm, double ym, double r, int32_t* fx,
                             int32_t* fy) const {
    *fx = *fy = -1;
    ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y, RValue* c) {
        if (CompareValues(c, value, Ds.precision) != 0) return true;
        *fx = x;
        *fy = y;
        return false;
    });
    return *fx >= 0;
}

// [shuffle and sort] ----------------------------------------------------------

void CDS_Grid::Shuffle() {
    // The swaps below move raw bytes and bypass RValue's assignment, so they sit between
    // DsReleaseOwners and DsRestoreOwners; a new exit between the two must not skip the second
    // call.
    DsReleaseOwners(m_Cells, CellCount());
    // Makes eight swap attempts per cell, so 3 x 4 cells take 96. An empty grid makes none and
    // draws no random numbers.
    for (int64_t k = 0; k < CellCount() * 8; ++k) {
        const auto x1 = static_cast<int32_t>(RandomInt(m_Width));
        const auto x2 = static_cast<int32_t>(RandomInt(m_Width));
        const auto y1 = static_cast<int32_t>(RandomInt(m_Height));
        const auto y2 = static_cast<int32_t>(RandomInt(m_Height));
        if (x1 == x2 && y1 == y2) continue;
        RValueBits t;
        std::memcpy(&t, Cell(x1, y1), sizeof t);
        std::memcpy(static_cast<void*>(Cell(x1, y1)), Cell(x2, y2), sizeof t);
        std::memcpy(static_cast<void*>(Cell(x2, y2)), &t, sizeof t);
    }
    DsRestoreOwners(m_Cells, CellCount());
}

void CDS_Grid::Sort(int32_t column, int32_t direction) {
    if (column < 0 || column >= m_Width || m_Height < 2) return;
    const double epsilon = Ds.precision;
    // One buffer serves as two arrays of m_Height row numbers: the first half holds the order, the
    // second is work space for the merge. Four rows take 32 bytes.
    std::string scratch(sizeof(int32_t) * 2 * static_cast<size_t>(m_Height), '\0');
    auto* order = reinterpret_cast<int32_t*>(scratch.data());
    for (int32_t i = 0; i < m_Height; ++i) order[i] = i;
    // A stable merge of the row numbers: equal keys keep their row order,
    // and no comparator (NaN is equal to everything) can lead it astray.
    DsMergeSort(order, m_Height, order + m_Height, [&](int32_t earlier, int32_t later) {
        // True means the pair is out of order. Keys 5 then 3 compare above 0, so direction 1
        // reorders them; direction -1 turns the product negative and the pair stays.
        return CompareValues(Cell(column, earlier), Cell(column, later), epsilon) * direction > 0;
    });
    const int64_t cells = CellCount();
    // The snapshot is allocated before the owners are released, so a failed allocation returns
    // with the rows as they were.
    void* temp = MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(cells), __FILE__,
                                      __LINE__, false);
    if (!temp) return;
    DsReleaseOwners(m_Cells, cells);
    std::memcpy(temp, static_cast<void*>(m_Cells), sizeof(RValue) * static_cast<size_t>(cells));
    const auto* from = static_cast<const RValue*>(temp);
    // order[row] names the old row that belongs at row: keys 30, 10, 20 ascending give 1, 2, 0.
    // The snapshot is needed because that old row may already have been overwritten in m_Cells.
    for (int32_t row = 0; row < m_Height; ++row) {
        if (order[row] == row) continue;
        for (int32_t x = 0; x < m_Width; ++x)
            std::memcpy(static_cast<void*>(Cell(x, row)),
                        &from[x + static_cast<int64_t>(order[row]) * m_Width], sizeof(RValue));
    }
    MemoryManager::Free(temp);
    DsRestoreOwners(m_Cells, cells);
}

// [text] ----------------------------------------------------------------------

char* CDS_Grid::Write() const {
    DsTextWriter out(602);
    out.Int(m_Width);
    out.Int(m_Height);
    // Cells go out column by column although they are stored by row: a 2 x 2 grid writes slots 0,
    // 2, 1, 3. Read must use the same order. The CellCount test spares a wide grid with no rows an
    // empty walk.
    for (int32_t x = 0; CellCount() > 0 && x < m_Width; ++x)
        for (int32_t y = 0; y < m_Height; ++y) out.Value(Cell(x, y));
    return out.Finish();
}

// Builds the new cells apart from the grid and puts them in place at the end. Once ok turns false,
// the later reading steps are skipped by the short-circuit tests.
bool CDS_Grid::Read(const char* text, bool legacy, std::string* why) {
    DsTextReader in(text);
    int32_t id = 0, width = 0, height = 0;
    bool ok = in.Id(&id);
    if (id != 601 && id != 602) return false;  // another structure's text: no reason given
    const DsGeneration generation = DsGenerationOf(id, 601, legacy);
    ok = ok && in.Int(&width) && in.Int(&height);
    if (ok && (width < 0 || height < 0)) ok = in.Fail("negative grid size");
    const int64_t cells = ok ? static_cast<int64_t>(width) * height : 0;
    // Weighs the claimed cell count against the least room that many values need before anything
    // is allocated, so a short text with huge sizes is turned down early.
    ok = ok && in.Fits(cells, DsTextReader::MinValueBytes(generation), "grid size");
    RValue* slots = nullptr;
    if (ok && cells > 0 && !DsGrowSlots(&slots, cells)) ok = in.Fail("no memory for the cells");
    for (int32_t x = 0; ok && cells > 0 && x < width; ++x)
        for (int32_t y = 0; ok && y < height; ++y) {
            RValue* cell = &slots[x + static_cast<int64_t>(y) * width];
            cell->SetCleared();
            ok = in.Value(cell, generation);
        }
    if (!ok) {
        if (slots) DsFreeSlots(&slots, cells);
        if (why) *why = in.Error();
        return false;
    }
    // The old cells are freed while the old sizes still give their count. slots is null for a text
    // with no cells.
    DsFreeSlots(&m_Cells, CellCount());
    m_Cells = slots;
    m_Width = width;
    m_Height = height;
    return true;
}

void CDS_Grid::MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                          int32_t bitCount) const {
    // Passes each cell on whatever its kind; an empty grid marks nothing.
    for (int64_t i = 0; i < CellCount(); ++i) mark(&m_Cells[i], bitmap, bitCount);
}
