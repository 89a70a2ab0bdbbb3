// Motion planning: grids of free and blocked cells with a breadth-first route
// search (motion_grid.cpp), and the linear and potential-field planners that
// step an instance toward a goal or record the places they would visit into
// a path (motion_planners.cpp).
//
// Grid cells are stored column-major: cell (cx, cy) sits at cy + cx * rows.
// A cell holds 0 (free) or -1 (blocked). A search writes wave distances into
// the free cells it reaches (1 at the start cell) and sets every positive
// cell back to 0 before it returns, so outside a search a cell is only 0 or
// -1. A pixel lies in cell ((x - left) / cell width, (y - top) / cell height),
// both divisions truncating toward zero.
//
// Grids live in a table of slots: a new grid takes the lowest empty slot,
// else a new one at the end, and its slot is its id. Every operation on an
// id that names no grid does nothing (or gives its failure value).
//
// The planners test places through the hooks record below, which the run
// layer fills in with its instance commands (they sit above this module).
// Main thread only: the searches share one queue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;
class CPath;

class CGrid {
public:
    // Every cell free. The sizes must have passed Motion_GridSizeValid.
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
          int32_t cellHeight);

    bool InGrid(int32_t cx, int32_t cy) const {
        return cx >= 0 && cy >= 0 && cx < m_columns && cy < m_rows;
    }
    int32_t& Cell(int32_t cx, int32_t cy) {
        return m_cells[static_cast<size_t>(cy) + static_cast<size_t>(cx) * m_rows];
    }

    int32_t m_left, m_top;
    int32_t m_columns, m_rows;
    int32_t m_cellWidth, m_cellHeight;
    std::vector<int32_t> m_cells;
};

// A grid of more cells than this is refused: its cells, and the search queue
// that may hold all of them, would take more than 256 MiB each.
constexpr int64_t MOTION_GRID_MAX_CELLS = int64_t{1} << 26;

// What the planners and grids ask of the modules above them.
struct CMotionHooks {
    // The instance commands: whether no solid instance (free), no instance at
    // all (empty) meets the instance placed at (x, y), and whether an
    // instance of the target would (meeting). Unset: every place is clear.
    bool (*placeFree)(CInstance* instance, float x, float y) = nullptr;
    bool (*placeEmpty)(CInstance* instance, float x, float y) = nullptr;
    bool (*placeMeeting)(CInstance* instance, int32_t target, float x, float y) = nullptr;
    // The instance behaviour of the rooms: a move and a turn (the instance's
    // box and speeds follow), the bounding box brought up to date, and
    // whether the instance's mask meets a rectangle (precisely). Unset: the
    // instance neither moves nor turns, its box stays, and it meets nothing.
    void (*setPosition)(CInstance* instance, float x, float y) = nullptr;
    void (*setDirection)(CInstance* instance, float direction) = nullptr;
    void (*updateBox)(CInstance* instance) = nullptr;
    bool (*meetsRectangle)(CInstance* instance, float x1, float y1, float x2, float y2) = nullptr;
};

// The potential planner's settings, shared by every instance for the run.
struct CPotentialSettings {
    float maxRotation = 30.0f;   // degrees an instance may turn in one step
    float rotationStep = 10.0f;  // degrees between the directions tried
    float ahead = 3.0f;          // the look-ahead place lies this many steps on
    bool onSpot = true;          // turn in place when no direction works
};

// The motion-planning module's record.
struct CMotionPlanning {
    std::vector<std::unique_ptr<CGrid>> grids;  // by id; null: an empty slot
    // The searches' ring queue of cell indices: a power-of-two buffer (4096
    // entries when first needed) with one slot always empty, so that head ==
    // tail means empty; doubled when an entry would fill it.
    std::vector<int32_t> queue;
    uint32_t head = 0;
    uint32_t tail = 0;
    CPotentialSettings potential;
    CMotionHooks hooks;
};
extern CMotionPlanning Motion;

// --- Grids ---------------------------------------------------------------------------
// Positive columns, rows and cell sizes, and at most MOTION_GRID_MAX_CELLS
// cells.
bool Motion_GridSizeValid(int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
// The new grid's id; -1 for sizes Motion_GridSizeValid refuses.
int32_t Motion_GridCreate(int32_t left, int32_t top, int32_t columns, int32_t rows,
                          int32_t cellWidth, int32_t cellHeight);
CGrid* Motion_Grid(int32_t grid);
void Motion_GridDestroy(int32_t grid);
void Motion_GridClearAll(int32_t grid);
void Motion_GridClearCell(int32_t grid, int32_t cx, int32_t cy);
void Motion_GridAddCell(int32_t grid, int32_t cx, int32_t cy);
// The cell's value; -1 for a bad grid or a cell outside it.
int32_t Motion_GridGetCell(int32_t grid, int32_t cx, int32_t cy);
// The cells under the rectangle (corners in any order, clipped to the grid).
void Motion_GridClearRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Motion_GridAddRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Blocks the cells under the instance's bounding box; with precise only those
// whose rectangle the instance meets precisely.
void Motion_GridAddInstance(int32_t grid, CInstance* instance, bool precise);
// A shortest route of cells from the start's cell to the goal's, diagonal
// steps only with the flag and only past two free orthogonal neighbours.
// Found: the path becomes straight and open with the start point, the centres
// of the cells between, and the goal point, each of speed 100. False, the path
// unchanged, for a bad grid or path, a start or goal outside the grid or
// blocked, or no route.
bool Motion_GridPath(int32_t grid, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                     bool diagonal);
// Each cell a filled rectangle: red when blocked, green when free.
void Motion_GridDraw(int32_t grid);
// Every cell value (0 or -1) into the same cell of the ds grid, which must
// exist and have the same size (else a non-fatal error and nothing copied).
void Motion_GridToDsGrid(int32_t grid, int32_t dsGrid);
// Every grid deleted and the queue freed (game end).
void Motion_GridFreeAll();
// Motion_GridFreeAll and the potential settings back to their defaults.
void Motion_FreeAll();

// --- Planners ------------------------------------------------------------------------
// A target of -3 tests places against every instance: any instance blocks with
// checkAll, only solid ones without it. Another target blocks where the
// instance would meet an instance of it.
//
// One straight step of at most `step` toward the goal; true when the goal
// counts as reached (also when it is blocked and nearer than one step).
bool Motion_LinearStep(CInstance* instance, int32_t target, bool checkAll, float xGoal, float yGoal,
                       float step);
// One step of the potential planner: the direction nearest the goal's, on
// either side, that the instance may turn to and whose place and look-ahead
// place are clear; true when the goal counts as reached.
bool Motion_PotentialStep(CInstance* instance, int32_t target, bool checkAll, float xGoal,
                          float yGoal, float step);
// Each number kept at least 1.
void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
// The steps' places recorded into the path (straight, open, speed 100), from
// the instance's position; true when the goal was reached. The instance ends
// where it began, with its direction. False at once for no path or a step
// that is not positive (and, for the potential planner, a factor below 1);
// the potential planner gives up once the route is longer than factor times
// the straight distance, or has not grown for more than 100 steps.
bool Motion_LinearPath(CInstance* instance, CPath* path, int32_t target, bool checkAll, float xGoal,
                       float yGoal, float step);
bool Motion_PotentialPath(CInstance* instance, CPath* path, int32_t target, bool checkAll,
                          float xGoal, float yGoal, float step, float factor);
// The planners never record more steps than this: a route this long is given
// up (as a route that outgrew its limit is), so that a huge factor or a tiny
// step cannot keep the game inside one call.
constexpr int32_t MOTION_MAX_PLAN_STEPS = 100000;

// Degrees from (ax, ay) to (bx, by): counter-clockwise with y down, 0 for the
// same point.
float Motion_PointDirection(float ax, float ay, float bx, float by);
// The smaller angle between two directions, 0 ... 180.
float Motion_AngleDifference(float a, float b);
