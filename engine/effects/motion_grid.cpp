// Sections: [the table] [cells and rectangles] [the search] [drawing and copying]
//
// Motion-planning grids (interface in motion_planning.h). Pixel arithmetic is
// done in 64 bits: a grid's far edge, left + columns * cell width, need not
// fit 32 bits.
#include <algorithm>

#include "engine/data/path.h"
#include "engine/effects/motion_planning.h"
#include "engine/graphics/primitives.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/error_report.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"

CMotionPlanning Motion;

CGrid::CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
             int32_t cellHeight)
    : m_left(left),
      m_top(top),
      m_columns(columns),
      m_rows(rows),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_cells(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0) {}

namespace {

constexpr int32_t kFree = 0;
constexpr int32_t kBlocked = -1;
constexpr uint32_t kFirstQueueSize = 4096;
constexpr float kPointSpeed = 100.0f;
constexpr uint32_t kBlockedColour = 0x0000ff;  // red
constexpr uint32_t kFreeColour = 0x008000;     // green

}  // namespace

// [the table] -------------------------------------------------------------------------

bool Motion_GridSizeValid(int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight) {
    return columns > 0 && rows > 0 && cellWidth > 0 && cellHeight > 0 &&
           static_cast<int64_t>(columns) * rows <= MOTION_GRID_MAX_CELLS;
}

int32_t Motion_GridCreate(int32_t left, int32_t top, int32_t columns, int32_t rows,
                          int32_t cellWidth, int32_t cellHeight) {
    if (!Motion_GridSizeValid(columns, rows, cellWidth, cellHeight)) return -1;
    auto grid = std::make_unique<CGrid>(left, top, columns, rows, cellWidth, cellHeight);
    auto& grids = Motion.grids;
    const auto empty = std::find(grids.begin(), grids.end(), nullptr);
    if (empty != grids.end()) {
        *empty = std::move(grid);
        return static_cast<int32_t>(empty - grids.begin());
    }
    grids.push_back(std::move(grid));
    return static_cast<int32_t>(grids.size()) - 1;
}

CGrid* Motion_Grid(int32_t grid) {
    if (grid < 0 || static_cast<size_t>(grid) >= Motion.grids.size()) return nullptr;
    return Motion.grids[static_cast<size_t>(grid)].get();
}

void Motion_GridDestroy(int32_t grid) {
    if (Motion_Grid(grid)) Motion.grids[static_cast<size_t>(grid)].reset();
}

void Motion_GridFreeAll() {
    std::vector<std::unique_ptr<CGrid>>().swap(Motion.grids);
    std::vector<int32_t>().swap(Motion.queue);
    Motion.head = Motion.tail = 0;
}

void Motion_FreeAll() {
    Motion_GridFreeAll();
    Motion.potential = CPotentialSettings{};
}

// [cells and rectangles] ----------------------------------------------------------------

namespace {

// The column (or row) of a pixel: truncated toward zero, so a pixel less than
// a cell left of the grid still falls in column 0.
int64_t CellOf(int64_t pixel, int32_t origin, int32_t size) {
    return (pixel - origin) / size;
}

struct CellRange {
    int32_t first, last;  // empty when first > last
};

CellRange Clamped(int64_t first, int64_t last, int32_t count) {
    return {static_cast<int32_t>(std::max<int64_t>(first, 0)),
            static_cast<int32_t>(std::min<int64_t>(last, count - 1))};
}

CellRange Columns(const CGrid& g, int64_t x1, int64_t x2) {
    return Clamped(CellOf(std::min(x1, x2), g.m_left, g.m_cellWidth),
                   CellOf(std::max(x1, x2), g.m_left, g.m_cellWidth), g.m_columns);
}

CellRange Rows(const CGrid& g, int64_t y1, int64_t y2) {
    return Clamped(CellOf(std::min(y1, y2), g.m_top, g.m_cellHeight),
                   CellOf(std::max(y1, y2), g.m_top, g.m_cellHeight), g.m_rows);
}

void SetCell(int32_t grid, int32_t cx, int32_t cy, int32_t value) {
    CGrid* g = Motion_Grid(grid);
    if (g && g->InGrid(cx, cy)) g->Cell(cx, cy) = value;
}

void SetRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    CGrid* g = Motion_Grid(grid);
    if (!g) return;
    const CellRange cols = Columns(*g, x1, x2);
    const CellRange rows = Rows(*g, y1, y2);
    for (int32_t cx = cols.first; cx <= cols.last; ++cx)
        for (int32_t cy = rows.first; cy <= rows.last; ++cy) g->Cell(cx, cy) = value;
}

}  // namespace

void Motion_GridClearAll(int32_t grid) {
    if (CGrid* g = Motion_Grid(grid)) std::fill(g->m_cells.begin(), g->m_cells.end(), kFree);
}

void Motion_GridClearCell(int32_t grid, int32_t cx, int32_t cy) {
    SetCell(grid, cx, cy, kFree);
}

void Motion_GridAddCell(int32_t grid, int32_t cx, int32_t cy) {
    SetCell(grid, cx, cy, kBlocked);
}

int32_t Motion_GridGetCell(int32_t grid, int32_t cx, int32_t cy) {
    CGrid* g = Motion_Grid(grid);
    return g && g->InGrid(cx, cy) ? g->Cell(cx, cy) : kBlocked;
}

void Motion_GridClearRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SetRectangle(grid, x1, y1, x2, y2, kFree);
}

void Motion_GridAddRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SetRectangle(grid, x1, y1, x2, y2, kBlocked);
}

void Motion_GridAddInstance(int32_t grid, CInstance* instance, bool precise) {
    CGrid* g = Motion_Grid(grid);
    if (!g || !instance) return;
    if (instance->i_bboxdirty && Motion.hooks.updateBox) Motion.hooks.updateBox(instance);
    const tagZKRECT box = instance->i_bbox;
    const CellRange cols = Columns(*g, box.left, box.right);
    const CellRange rows = Rows(*g, box.top, box.bottom);
    for (int32_t cx = cols.first; cx <= cols.last; ++cx) {
        for (int32_t cy = rows.first; cy <= rows.last; ++cy) {
            int32_t& cell = g->Cell(cx, cy);
            if (!precise) {
                cell = kBlocked;
                continue;
            }
            if (cell == kBlocked) continue;
            // The cell's own pixels: its right and bottom edges are the last
            // pixels before the next cell.
            const int64_t x = g->m_left + int64_t{cx} * g->m_cellWidth;
            const int64_t y = g->m_top + int64_t{cy} * g->m_cellHeight;
            if (Motion.hooks.meetsRectangle &&
                Motion.hooks.meetsRectangle(instance, static_cast<float>(x), static_cast<float>(y),
                                            static_cast<float>(x + g->m_cellWidth - 1),
                                            static_cast<float>(y + g->m_cellHeight - 1)))
                cell = kBlocked;
        }
    }
}

// [the search] ------------------------------------------------------------------------

namespace {

void QueueClear() {
    Motion.head = Motion.tail = 0;
    if (Motion.queue.empty()) Motion.queue.assign(kFirstQueueSize, 0);
}

// Doubles the buffer, the live entries first in queue order.
void QueueGrow() {
    std::vector<int32_t>& q = Motion.queue;
    const uint32_t size = static_cast<uint32_t>(q.size());
    std::vector<int32_t> grown(size_t{size} * 2);
    uint32_t n = 0;
    for (uint32_t at = Motion.head; at != Motion.tail; at = (at + 1) & (size - 1))
        grown[n++] = q[at];
    q = std::move(grown);
    Motion.head = 0;
    Motion.tail = n;
}

// The shared queue held in locals for one search, so that the wave's loop
// keeps them in registers; the ends go back to the record when the buffer
// grows and when the search ends.
class QueueView {
public:
    QueueView() { Load(); }
    ~QueueView() { Store(); }
    QueueView(const QueueView&) = delete;
    QueueView& operator=(const QueueView&) = delete;

    bool Empty() const { return m_head == m_tail; }
    int32_t Pop() {
        const int32_t cell = m_data[m_head];
        m_head = (m_head + 1) & m_mask;
        return cell;
    }
    void Push(int32_t cell) {
        if (((m_tail + 1) & m_mask) == m_head) {
            Store();
            QueueGrow();
            Load();
        }
        m_data[m_tail] = cell;
        m_tail = (m_tail + 1) & m_mask;
    }

private:
    void Load() {
        m_data = Motion.queue.data();
        m_mask = static_cast<uint32_t>(Motion.queue.size()) - 1;
        m_head = Motion.head;
        m_tail = Motion.tail;
    }
    void Store() const {
        Motion.head = m_head;
        Motion.tail = m_tail;
    }

    int32_t* m_data;
    uint32_t m_mask, m_head, m_tail;
};

bool Inside(const CGrid& g, int32_t x, int32_t y) {
    return x >= g.m_left && int64_t{x} < g.m_left + int64_t{g.m_cellWidth} * g.m_columns &&
           y >= g.m_top && int64_t{y} < g.m_top + int64_t{g.m_cellHeight} * g.m_rows;
}

int32_t CellIndex(const CGrid& g, int32_t x, int32_t y) {
    const int64_t cx = CellOf(x, g.m_left, g.m_cellWidth);
    const int64_t cy = CellOf(y, g.m_top, g.m_cellHeight);
    return static_cast<int32_t>(cy + cx * g.m_rows);
}

// The breadth-first wave from the start cell (value 1) until the goal cell is
// taken from the queue. Each taken cell c of value d first notes which of its
// eight neighbours lie in the grid and hold 0 (free, not reached); then the
// noted orthogonal ones (left, right, up, down) get d + 1 and are queued, and,
// with diagonals, each noted diagonal whose two flanking orthogonal cells were
// noted too (down-left, up-left, down-right, up-right). True when the goal
// was taken.
bool Wave(CGrid& g, int32_t start, int32_t goal, bool diagonal) {
    int32_t* cells = g.m_cells.data();
    const int32_t rows = g.m_rows;
    const int32_t lastColumnStart = (g.m_columns - 1) * rows;
    QueueView queue;
    cells[start] = 1;
    queue.Push(start);
    while (!queue.Empty()) {
        const int32_t c = queue.Pop();
        if (c == goal) return true;
        const int32_t cy = c % rows;
        const int32_t next = cells[c] + 1;
        const bool left = c >= rows && cells[c - rows] == kFree;
        const bool right = c < lastColumnStart && cells[c + rows] == kFree;
        const bool up = cy > 0 && cells[c - 1] == kFree;
        const bool down = cy < rows - 1 && cells[c + 1] == kFree;
        bool downLeft = false, upLeft = false, downRight = false, upRight = false;
        if (diagonal) {
            downLeft = left && down && cells[c - rows + 1] == kFree;
            upLeft = left && up && cells[c - rows - 1] == kFree;
            downRight = right && down && cells[c + rows + 1] == kFree;
            upRight = right && up && cells[c + rows - 1] == kFree;
        }
        const auto reach = [&](bool noted, int32_t cell) {
            if (!noted) return;
            cells[cell] = next;
            queue.Push(cell);
        };
        reach(left, c - rows);
        reach(right, c + rows);
        reach(up, c - 1);
        reach(down, c + 1);
        reach(downLeft, c - rows + 1);
        reach(upLeft, c - rows - 1);
        reach(downRight, c + rows + 1);
        reach(upRight, c + rows - 1);
    }
    return false;
}

// The cell the route reached c from: a neighbour whose distance is one less,
// the first of left, right, up, down, then (with diagonals) down-left,
// down-right, up-left, up-right. A diagonal counts only when neither cell
// flanking it is blocked: the wave never crossed a blocked corner, so the
// route does not either.
int32_t Previous(const CGrid& g, int32_t c, bool diagonal) {
    const int32_t* cells = g.m_cells.data();
    const int32_t rows = g.m_rows;
    const int32_t cx = c / rows, cy = c % rows;
    const int32_t want = cells[c] - 1;
    const bool hasLeft = cx > 0, hasRight = cx < g.m_columns - 1;
    const bool hasUp = cy > 0, hasDown = cy < rows - 1;
    if (hasLeft && cells[c - rows] == want) return c - rows;
    if (hasRight && cells[c + rows] == want) return c + rows;
    if (hasUp && cells[c - 1] == want) return c - 1;
    if (hasDown && cells[c + 1] == want) return c + 1;
    if (!diagonal) return -1;
    const auto across = [&](int32_t side, int32_t vertical) {
        return cells[c + side + vertical] == want && cells[c + side] != kBlocked &&
               cells[c + vertical] != kBlocked;
    };
    if (hasLeft && hasDown && across(-rows, 1)) return c - rows + 1;
    if (hasRight && hasDown && across(rows, 1)) return c + rows + 1;
    if (hasLeft && hasUp && across(-rows, -1)) return c - rows - 1;
    if (hasRight && hasUp && across(rows, -1)) return c + rows - 1;
    return -1;
}

PathPoint Centre(const CGrid& g, int32_t c) {
    const int64_t cx = c / g.m_rows, cy = c % g.m_rows;
    const int64_t x = g.m_left + cx * g.m_cellWidth + g.m_cellWidth / 2;
    const int64_t y = g.m_top + cy * g.m_cellHeight + g.m_cellHeight / 2;
    return {static_cast<float>(x), static_cast<float>(y), kPointSpeed};
}

// The route traced back from the goal: goal point, the centres of the cells
// between, start point, then turned round.
void BuildPath(const CGrid& g, CPath* path, int32_t start, int32_t goal, bool diagonal, int32_t xs,
               int32_t ys, int32_t xg, int32_t yg) {
    std::vector<PathPoint> points;
    points.push_back({static_cast<float>(xg), static_cast<float>(yg), kPointSpeed});
    for (int32_t c = goal; c != start;) {
        c = Previous(g, c, diagonal);
        if (c < 0 || c == start) break;
        points.push_back(Centre(g, c));
    }
    points.push_back({static_cast<float>(xs), static_cast<float>(ys), kPointSpeed});
    std::reverse(points.begin(), points.end());
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoints(points.data(), static_cast<int32_t>(points.size()));
}

}  // namespace

bool Motion_GridPath(int32_t grid, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                     bool diagonal) {
    CGrid* g = Motion_Grid(grid);
    if (!g || !path) return false;
    QueueClear();
    if (!Inside(*g, xs, ys) || !Inside(*g, xg, yg)) return false;
    const int32_t start = CellIndex(*g, xs, ys);
    const int32_t goal = CellIndex(*g, xg, yg);
    if (g->m_cells[static_cast<size_t>(start)] != kFree ||
        g->m_cells[static_cast<size_t>(goal)] != kFree)
        return false;
    const bool found = Wave(*g, start, goal, diagonal);
    if (found) BuildPath(*g, path, start, goal, diagonal, xs, ys, xg, yg);
    for (int32_t& cell : g->m_cells)
        if (cell > 0) cell = kFree;
    return found;
}

// [drawing and copying] -------------------------------------------------------------

void Motion_GridDraw(int32_t grid) {
    const CGrid* g = Motion_Grid(grid);
    if (!g) return;
    const size_t rows = static_cast<size_t>(g->m_rows);
    for (int32_t cx = 0; cx < g->m_columns; ++cx) {
        for (int32_t cy = 0; cy < g->m_rows; ++cy) {
            const int32_t value =
                g->m_cells[static_cast<size_t>(cy) + static_cast<size_t>(cx) * rows];
            const uint32_t colour = value == kBlocked ? kBlockedColour : kFreeColour;
            const float x1 = static_cast<float>(g->m_left + int64_t{cx} * g->m_cellWidth);
            const float y1 = static_cast<float>(g->m_top + int64_t{cy} * g->m_cellHeight);
            const float x2 = static_cast<float>(g->m_left + int64_t{cx + 1} * g->m_cellWidth);
            const float y2 = static_cast<float>(g->m_top + int64_t{cy + 1} * g->m_cellHeight);
            GR_Draw_Rectangle_Colour(colour, colour, colour, colour, false, x1, y1, x2, y2);
        }
    }
}

void Motion_GridToDsGrid(int32_t grid, int32_t dsGrid) {
    const CGrid* g = Motion_Grid(grid);
    CDS_Grid* ds = Ds.grids.Get(dsGrid);
    if (!g || !ds) {
        RaiseError("Invalid source or destination grid", false);
        return;
    }
    if (ds->m_Width != g->m_columns || ds->m_Height != g->m_rows) {
        RaiseError("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    const size_t rows = static_cast<size_t>(g->m_rows);
    for (int32_t cx = 0; cx < g->m_columns; ++cx) {
        for (int32_t cy = 0; cy < g->m_rows; ++cy) {
            const RValue value =
                RValue::Real(g->m_cells[static_cast<size_t>(cy) + static_cast<size_t>(cx) * rows]);
            DsGrid_SetCell(ds, cx, cy, &value);
        }
    }
}
