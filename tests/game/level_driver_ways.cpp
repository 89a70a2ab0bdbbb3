// The automatic player's way-finding (see level_driver.h): its walking,
// sight and clearance grids, the fields flooded over them, the lines of
// fire and of walking, and the ways back from enemies.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/runtime/instance.h"
#include "tests/game/level_driver.h"

using level_driver::Direction;
using level_driver::kAwayClearCornered;
using level_driver::kPi;

namespace {

// Half the width of the band a shot needs clear.
constexpr double kShotHalfWidth = 8;
// The dual pistols fire from either hand; the other guns from the middle.
constexpr int kPistols = 1;
// The half size of the wall a place the player stuck at becomes.
constexpr double kLearnedReach = 8;
// How far ahead a way back from enemies must be free (when no way is, a
// cornered player settles for kAwayClearCornered).
constexpr double kAwayClear = 24;
// The part the walk to a pickup has in the choice of a way back: units of
// distance from the enemies a unit nearer the pickup is worth.
constexpr double kTowardsWeight = 0.5;
// How a way back weighs the open ground it leads to: the clearance (in
// cells, up to kOpenCells) kOpenAhead units along it, in units of distance
// from the enemies per unit of clearance.
constexpr double kOpenAhead = 64, kOpenWeight = 0.5;
constexpr int32_t kOpenCells = 12;
// The way back from a crowd looks this many cells out, sees every enemy
// at most kDangerCells away, keeps kKeepCells from any and heads for the
// cell kEscapeLead along the way.
constexpr int32_t kEscapeCells = 12, kDangerCells = 30, kKeepCells = 3, kEscapeLead = 3;
// What a line of fire keeps clear of a solid's box.
constexpr double kLineMargin = 3;
// The longest walk (in cells) round the player that WalkAround follows.
constexpr int32_t kShortWalkCells = 14;
// Half the square a door stands on.
constexpr double kDoorReach = 16;
// How far from an enemy that cannot be walked to a place to shoot it from
// may lie: not on top of it, and near enough that it is drawn in view.
constexpr double kFiringNear = 40, kFiringFar = 240;

// Whether the segment from (x0, y0) to (x1, y1) passes through the box
// (clipping the segment's parameter range against each slab).
bool SegmentMeetsBox(double x0, double y0, double x1, double y1, const LevelDriverBox& b) {
    double t0 = 0, t1 = 1;
    const double d[2] = {x1 - x0, y1 - y0}, o[2] = {x0, y0};
    const double lo[2] = {b.left, b.top}, hi[2] = {b.right, b.bottom};
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(d[axis]) < 1e-9) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return false;
            continue;
        }
        double ta = (lo[axis] - o[axis]) / d[axis], tb = (hi[axis] - o[axis]) / d[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

constexpr int32_t kFourWays[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Spreads a count of steps breadth first from the cells queued (the first
// `queued` of queue, their counts set) to every cell of the cols x rows grid
// that has no count yet (-1) and that blocked (when given) does not mark.
// Each cell is queued at most once, so queue holds cols x rows. Plain
// arrays and no callback: the driver floods its grid every step, and the
// sanitizer build runs the tests unoptimised.
void Spread(int32_t cols, int32_t rows, int32_t* field, int32_t* queue, size_t queued,
            const uint8_t* blocked) {
    for (size_t head = 0; head < queued; ++head) {
        const int32_t k = queue[head];
        const int32_t c = k % cols, r = k / cols;
        const int32_t count = field[k] + 1;
        // East, west, south, north.
        const int32_t next[4] = {c + 1 < cols ? k + 1 : -1, c > 0 ? k - 1 : -1,
                                 r + 1 < rows ? k + cols : -1, r > 0 ? k - cols : -1};
        for (const int32_t n : next) {
            if (n < 0 || field[n] >= 0 || (blocked && blocked[n])) continue;
            field[n] = count;
            queue[queued++] = n;
        }
    }
}

}  // namespace

double level_driver::Direction(double x0, double y0, double x1, double y1) {
    double d = std::atan2(-(y1 - y0), x1 - x0) * 180 / kPi;
    if (d < 0) d += 360;
    return d;
}

void LevelDriver::BuildGrids() {
    CInstance* p = PlayerOne();
    Grid& g = m_grid;
    const double w = Real(p, "room_width"), h = Real(p, "room_height");
    g.cols = static_cast<int32_t>(std::ceil(w / g.cell)) + 1;
    g.rows = static_cast<int32_t>(std::ceil(h / g.cell)) + 1;
    g.walk.assign(static_cast<size_t>(g.cols) * static_cast<size_t>(g.rows), 0);
    g.around.assign(g.walk.size(), -1);
    m_aroundCells.clear();
    m_aroundStep = -1;
    g.sight = g.walk;
    // The player's box about its origin, with a margin so that a route
    // does not graze corners.
    const double px = Real(p, "x"), py = Real(p, "y");
    const double l = Real(p, "bbox_left") - px - 3, r = Real(p, "bbox_right") - px + 3;
    const double t = Real(p, "bbox_top") - py - 3, b = Real(p, "bbox_bottom") - py + 3;
    m_boxes.clear();
    auto mark = [&](std::vector<uint8_t>& cells, double x0, double y0, double x1, double y1) {
        const int32_t c0 = std::max(0, static_cast<int32_t>(std::ceil(x0 / g.cell - 0.5)));
        const int32_t c1 =
            std::min(g.cols - 1, static_cast<int32_t>(std::floor(x1 / g.cell - 0.5)));
        const int32_t r0 = std::max(0, static_cast<int32_t>(std::ceil(y0 / g.cell - 0.5)));
        const int32_t r1 =
            std::min(g.rows - 1, static_cast<int32_t>(std::floor(y1 / g.cell - 0.5)));
        for (int32_t rr = r0; rr <= r1; ++rr)
            for (int32_t cc = c0; cc <= c1; ++cc) cells[static_cast<size_t>(g.At(cc, rr))] = 1;
    };
    // The solids Look found this step (the game has not stepped since).
    auto solid = [&](double sl, double st, double sr, double sb) {
        if (sr < sl || sb < st) return;
        // Cell centres from which the player's box would meet this one.
        mark(g.walk, sl - r, st - b, sr - l, sb - t);
        m_boxes.push_back({sl - kLineMargin, st - kLineMargin, sr + kLineMargin, sb + kLineMargin});
        mark(g.sight, sl, st, sr, sb);
    };
    for (const LiveSolid& live : m_live) {
        // The person routes through what it has not seen as open ground, and
        // knows of a solid drawn in part only the parts drawn.
        if (!live.known) {
            const auto parts = m_solidParts.find(live.id);
            if (parts != m_solidParts.end())
                for (const Box& part : parts->second)
                    solid(part.left, part.top, part.right, part.bottom);
            continue;
        }
        CInstance* s = live.instance;
        solid(Real(s, "bbox_left"), Real(s, "bbox_top"), Real(s, "bbox_right"),
              Real(s, "bbox_bottom"));
    }
    m_solids = m_liveKnown;
    for (const auto& [lx, ly] : m_learned)
        mark(g.walk, lx - kLearnedReach, ly - kLearnedReach, lx + kLearnedReach,
             ly + kLearnedReach);
    // Each free cell's distance in cells to the nearest one the player
    // cannot stand on (the room's edge counts as one).
    g.clear.assign(g.walk.size(), -1);
    m_queue.resize(g.walk.size());
    size_t queued = 0;
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            const int32_t k = g.At(c, r);
            if (g.walk[static_cast<size_t>(k)] || c == 0 || r == 0 || c == g.cols - 1 ||
                r == g.rows - 1) {
                g.clear[static_cast<size_t>(k)] = 0;
                m_queue[queued++] = k;
            }
        }
    Spread(g.cols, g.rows, g.clear.data(), m_queue.data(), queued, nullptr);
    m_gridStep = steps;
    ++m_gridBuilds;
}

// The pistols' shots leave the guns beside the player: with them the line
// counts as clear only when lines 8 units to either side are clear too.
// A hit counts only when no solid lies on the line between the enemy and the
// player, so the lines are tested against the solids' own boxes (grown by a
// little), not the grid's cells, which would let a line graze a corner.
bool LevelDriver::InSight(double x0, double y0, double x1, double y1) const {
    const double d = std::hypot(x1 - x0, y1 - y0);
    if (d < 1) return true;
    const double nx = -(y1 - y0) / d * kShotHalfWidth, ny = (x1 - x0) / d * kShotHalfWidth;
    const int sides = m_weapon == kPistols ? 1 : 0;
    for (int side = -sides; side <= sides; ++side) {
        // The side lines stop short of the enemy, whose body is wide: an
        // enemy beside a wall is still hit.
        const double reach = side ? 0.75 : 1;
        const double ax = x0 + nx * side, ay = y0 + ny * side;
        const double bx = x0 + (x1 - x0) * reach + nx * side,
                     by = y0 + (y1 - y0) * reach + ny * side;
        // A box more than a unit clear of the line's bounds cannot meet it
        // (SegmentMeetsBox finds so too, its rounding far below a unit): a
        // few comparisons pass over most of the boxes.
        const double left = std::min(ax, bx) - 1, right = std::max(ax, bx) + 1;
        const double top = std::min(ay, by) - 1, bottom = std::max(ay, by) + 1;
        for (const Box& b : m_boxes) {
            if (b.left > right || b.right < left || b.top > bottom || b.bottom < top) continue;
            if (SegmentMeetsBox(ax, ay, bx, by, b)) return false;
        }
        for (const auto& [dx, dy] : m_closedDoors)
            if (SegmentMeetsBox(
                    ax, ay, bx, by,
                    {dx - kDoorReach, dy - kDoorReach, dx + kDoorReach, dy + kDoorReach}))
                return false;
    }
    return true;
}

std::vector<std::pair<double, double>> LevelDriver::FiringPlaces(
    const std::vector<std::pair<double, double>>& enemies) const {
    const Grid& g = m_grid;
    std::vector<std::pair<double, double>> places;
    const int32_t reach = static_cast<int32_t>(std::ceil(kFiringFar / g.cell));
    for (const auto& [ex, ey] : enemies) {
        const int32_t c = static_cast<int32_t>(ex / g.cell), r = static_cast<int32_t>(ey / g.cell);
        for (int32_t rr = r - reach; rr <= r + reach; ++rr)
            for (int32_t cc = c - reach; cc <= c + reach; ++cc) {
                if (!g.Inside(cc, rr) || g.walk[static_cast<size_t>(g.At(cc, rr))]) continue;
                const double px = (cc + 0.5) * g.cell, py = (rr + 0.5) * g.cell;
                const double d = std::hypot(px - ex, py - ey);
                if (d >= kFiringNear && d <= kFiringFar && InSight(px, py, ex, ey))
                    places.emplace_back(px, py);
            }
    }
    return places;
}

bool LevelDriver::OpenLine(double x0, double y0, double x1, double y1) const {
    const Grid& g = m_grid;
    const double d = std::hypot(x1 - x0, y1 - y0);
    const int n = std::max(1, static_cast<int>(d / 6));
    for (int i = 1; i < n; ++i) {
        const int32_t c = static_cast<int32_t>(std::floor((x0 + (x1 - x0) * i / n) / g.cell));
        const int32_t r = static_cast<int32_t>(std::floor((y0 + (y1 - y0) * i / n) / g.cell));
        if (g.Inside(c, r) && g.sight[static_cast<size_t>(g.At(c, r))]) return false;
    }
    return true;
}

bool LevelDriver::Flood(const std::vector<std::pair<double, double>>& goals) {
    Grid& g = m_grid;
    // Goals that lie still (pickups) give the field of the last flood again
    // until the grid is built anew.
    if (m_floodGrid == m_gridBuilds && goals == m_floodGoals) {
        CInstance* p = PlayerOne();
        return Downhill(Real(p, "x"), Real(p, "y")) >= -1.5;
    }
    m_floodGrid = m_gridBuilds;
    m_floodGoals = goals;
    g.dist.assign(g.walk.size(), -1);
    m_queue.resize(g.walk.size());
    const uint8_t* walk = g.walk.data();
    int32_t* dist = g.dist.data();
    int32_t* queue = m_queue.data();
    size_t queued = 0;
    // The goals' own cells. A goal whose western neighbour cell holds a goal
    // too adds only the eastern edge of its diamond: the rest lies in that
    // neighbour's, which the goals further west in the row cover the same
    // way. This halves the work for the thousands of cells not yet seen;
    // the field does not depend on the order of the cells queued at 0.
    m_goalCells.assign(g.walk.size(), 0);
    uint8_t* goalCells = m_goalCells.data();
    for (const auto& [gx, gy] : goals) {
        const int32_t c = static_cast<int32_t>(gx / g.cell), r = static_cast<int32_t>(gy / g.cell);
        if (g.Inside(c, r)) goalCells[r * g.cols + c] = 1;
    }
    for (const auto& [gx, gy] : goals) {
        const int32_t c = static_cast<int32_t>(gx / g.cell), r = static_cast<int32_t>(gy / g.cell);
        const bool west = c > 0 && c < g.cols && r >= 0 && r < g.rows &&
                          goalCells[r * g.cols + c - 1];
        // A goal against a wall is reached from the free cells next to it:
        // those within two steps across and down.
        for (int32_t dr = -2; dr <= 2; ++dr) {
            const int32_t rr = r + dr, span = 2 - std::abs(dr);
            if (rr < 0 || rr >= g.rows) continue;
            const int32_t c0 = std::max(0, west ? c + span : c - span);
            const int32_t c1 = std::min(g.cols - 1, c + span);
            for (int32_t cc = c0; cc <= c1; ++cc) {
                const int32_t k = rr * g.cols + cc;
                if (walk[k] || dist[k] >= 0) continue;
                dist[k] = 0;
                queue[queued++] = k;
            }
        }
    }
    Spread(g.cols, g.rows, dist, queue, queued, walk);
    CInstance* p = PlayerOne();
    return Downhill(Real(p, "x"), Real(p, "y")) >= -1.5;
}

// The walking direction from (x, y): towards the farthest cell down the
// field that lies on a straight free line, so that routes cut corners as a
// person would. -1 at a goal; -2 when the player's cell has no distance.
double LevelDriver::Downhill(double x, double y) const {
    const Grid& g = m_grid;
    int32_t c = static_cast<int32_t>(x / g.cell), r = static_cast<int32_t>(y / g.cell);
    auto dist = [&](int32_t cc, int32_t rr) {
        return g.Inside(cc, rr) ? g.dist[static_cast<size_t>(g.At(cc, rr))] : -1;
    };
    if (dist(c, r) < 0) {
        // The player's own cell may count as blocked by the margin: the
        // nearest neighbour with a distance stands in.
        int32_t best = -1, bc = c, br = r;
        for (int32_t dr = -2; dr <= 2; ++dr)
            for (int32_t dc = -2; dc <= 2; ++dc) {
                const int32_t d = dist(c + dc, r + dr);
                if (d >= 0 && (best < 0 || d < best)) best = d, bc = c + dc, br = r + dr;
            }
        if (best < 0) return -2;
        return Direction(x, y, (bc + 0.5) * g.cell, (br + 0.5) * g.cell);
    }
    if (dist(c, r) == 0) return -1;
    // Down the field for up to 12 cells.
    int32_t wc = c, wr = r;
    for (int i = 0; i < 12; ++i) {
        int32_t best = dist(wc, wr), nc = wc, nr = wr;
        for (int32_t dr = -1; dr <= 1; ++dr)
            for (int32_t dc = -1; dc <= 1; ++dc) {
                if (!dr && !dc) continue;
                const int32_t d = dist(wc + dc, wr + dr);
                if (d < 0 || d >= best) continue;
                if (dr && dc && (dist(wc + dc, wr) < 0 || dist(wc, wr + dr) < 0)) continue;
                best = d, nc = wc + dc, nr = wr + dr;
            }
        if (nc == wc && nr == wr) break;
        // Only as far as the straight line from the player stays free.
        const double tx = (nc + 0.5) * g.cell, ty = (nr + 0.5) * g.cell;
        const double len = std::hypot(tx - x, ty - y);
        bool clear = true;
        for (double s = 0; s < len && clear; s += g.cell / 3) {
            const int32_t sc = static_cast<int32_t>((x + (tx - x) * s / len) / g.cell);
            const int32_t sr = static_cast<int32_t>((y + (ty - y) * s / len) / g.cell);
            clear = dist(sc, sr) >= 0;
        }
        if (!clear && i > 0) break;
        wc = nc, wr = nr;
        if (best == 0) break;
    }
    if (wc == c && wr == r) return -1;
    return Direction(x, y, (wc + 0.5) * g.cell, (wr + 0.5) * g.cell);
}

// The free direction (of eight) that keeps farthest from the enemies near
// (x, y): each is scored by the nearest enemy's distance from the points 24
// and 48 units along it, and loses when a wall lies close ahead or round
// the point it leads to. With towards, the distance field holds the walk
// to a pickup, and a way that shortens it gains.
double LevelDriver::AwayFrom(double x, double y,
                             const std::vector<std::pair<double, double>>& enemies,
                             bool towards) const {
    const Grid& g = m_grid;
    auto free = [&](double px, double py) {
        const int32_t c = static_cast<int32_t>(px / g.cell), r = static_cast<int32_t>(py / g.cell);
        return g.Inside(c, r) && !g.walk[static_cast<size_t>(g.At(c, r))];
    };
    // The walking distance (in units) to what the field was flooded from,
    // or -1 where no route leads.
    auto walking = [&](double px, double py) {
        const int32_t c = static_cast<int32_t>(px / g.cell), r = static_cast<int32_t>(py / g.cell);
        if (!g.Inside(c, r)) return -1.0;
        const int32_t d = g.dist[static_cast<size_t>(g.At(c, r))];
        return d < 0 ? -1.0 : d * g.cell;
    };
    const double here = towards ? walking(x, y) : -1;
    double best = -1e18, bestDirection = -1;
    // Cornered (between a wall and a terminal, say) no way may be free 24
    // units out: then a way free a step or two out still beats standing.
    for (const double clear : {kAwayClear, kAwayClearCornered}) {
        for (int k = 0; k < 8; ++k) {
            const double a = k * 45 * kPi / 180, ux = std::cos(a), uy = -std::sin(a);
            if (!free(x + ux * clear, y + uy * clear)) continue;
            double score = 1e9;
            for (double reach : {24.0, 48.0})
                for (const auto& [ex, ey] : enemies)
                    if (std::hypot(ex - x, ey - y) < 400)
                        score =
                            std::min(score, std::hypot(x + ux * reach - ex, y + uy * reach - ey));
            if (!free(x + ux * 48, y + uy * 48)) score -= 40;
            if (!free(x + ux * 96, y + uy * 96)) score -= 20;
            // Open ground is worth more than a corridor, where a crowd traps.
            for (int j = 0; j < 8; ++j) {
                const double b = j * 45 * kPi / 180;
                if (!free(x + ux * 48 + std::cos(b) * 80, y + uy * 48 - std::sin(b) * 80))
                    score -= 8;
            }
            // Room to go on backing: a way into open ground beats one into
            // a corner or a dead end, where a crowd closes the way out.
            {
                const int32_t c = static_cast<int32_t>((x + ux * kOpenAhead) / g.cell);
                const int32_t r = static_cast<int32_t>((y + uy * kOpenAhead) / g.cell);
                const int32_t open = g.Inside(c, r) ? g.clear[static_cast<size_t>(g.At(c, r))] : 0;
                score += kOpenWeight * g.cell * std::min(open, kOpenCells);
            }
            // The way to the pickup sought counts for a part: half of what a
            // step along this way gains (or loses) of the walk there.
            const double there = here >= 0 ? walking(x + ux * 48, y + uy * 48) : -1;
            if (there >= 0) score += kTowardsWeight * (here - there);
            if (score > best) best = score, bestDirection = k * 45;
        }
        if (bestDirection >= 0) break;
    }
    return bestDirection;
}

void LevelDriver::WalkAround(double x, double y) {
    Grid& g = m_grid;
    for (const int32_t k : m_aroundCells) g.around[static_cast<size_t>(k)] = -1;
    m_aroundCells.clear();
    g.around.resize(g.walk.size(), -1);
    const int32_t c0 = static_cast<int32_t>(x / g.cell), r0 = static_cast<int32_t>(y / g.cell);
    if (!g.Inside(c0, r0)) return;
    // From the player's cell even when the margin takes it.
    g.around[static_cast<size_t>(g.At(c0, r0))] = 0;
    m_aroundCells.push_back(g.At(c0, r0));
    for (size_t next = 0; next < m_aroundCells.size(); ++next) {
        const int32_t k = m_aroundCells[next];
        const int32_t d = g.around[static_cast<size_t>(k)];
        if (d >= kShortWalkCells) continue;
        const int32_t c = k % g.cols, r = k / g.cols;
        for (const auto& s : kFourWays) {
            if (!g.Inside(c + s[0], r + s[1])) continue;
            const int32_t n = g.At(c + s[0], r + s[1]);
            if (g.walk[static_cast<size_t>(n)] || g.around[static_cast<size_t>(n)] >= 0) continue;
            g.around[static_cast<size_t>(n)] = d + 1;
            m_aroundCells.push_back(n);
        }
    }
}

bool LevelDriver::ShortWalk(double x, double y, double ex, double ey) {
    // The walks round the player are found once a step, at the first ask.
    if (m_aroundStep != steps) {
        WalkAround(x, y);
        m_aroundStep = steps;
    }
    const Grid& g = m_grid;
    const int32_t c = static_cast<int32_t>(ex / g.cell), r = static_cast<int32_t>(ey / g.cell);
    // The enemy's own cell may be taken by the player's margin: its
    // neighbours stand in.
    for (int32_t dr = -1; dr <= 1; ++dr)
        for (int32_t dc = -1; dc <= 1; ++dc)
            if (g.Inside(c + dc, r + dr) &&
                g.around[static_cast<size_t>(g.At(c + dc, r + dr))] >= 0)
                return true;
    return false;
}

// The way back from the enemies: of the cells the player can walk to
// within kEscapeCells along cells no enemy is near, the one farthest (by
// walking) from every enemy, in open ground and, when the field holds the
// walk to a pickup (towards), nearer it; the direction to the cell a few
// along the way there. -1 when no cell but its own is worth the walk, -2
// when the player stands on no cell it can walk from.
double LevelDriver::EscapeFrom(double x, double y,
                               const std::vector<std::pair<double, double>>& enemies,
                               bool towards) const {
    const Grid& g = m_grid;
    const size_t cells = g.walk.size();
    auto free = [&](int32_t c, int32_t r) {
        return g.Inside(c, r) && !g.walk[static_cast<size_t>(g.At(c, r))];
    };
    // The walking distance in cells from the nearest enemy; cells no enemy
    // can walk to count as far.
    std::vector<int32_t> danger(cells, -1);
    std::vector<int32_t> queue(cells);
    size_t queued = 0;
    for (const auto& [ex, ey] : enemies) {
        const int32_t c = static_cast<int32_t>(ex / g.cell), r = static_cast<int32_t>(ey / g.cell);
        if (!g.Inside(c, r) || danger[static_cast<size_t>(g.At(c, r))] == 0) continue;
        danger[static_cast<size_t>(g.At(c, r))] = 0;
        queue[queued++] = g.At(c, r);
    }
    Spread(g.cols, g.rows, danger.data(), queue.data(), queued, g.walk.data());
    auto dangerAt = [&](size_t k) {
        return danger[k] < 0 ? kDangerCells : std::min(danger[k], kDangerCells);
    };
    // The player's cell, or the nearest free one when the margin takes it.
    int32_t start = -1;
    {
        const int32_t c = static_cast<int32_t>(x / g.cell), r = static_cast<int32_t>(y / g.cell);
        double near = 1e18;
        for (int32_t dr = -2; dr <= 2; ++dr)
            for (int32_t dc = -2; dc <= 2; ++dc) {
                if (!free(c + dc, r + dr)) continue;
                const double d =
                    std::hypot((c + dc + 0.5) * g.cell - x, (r + dr + 0.5) * g.cell - y);
                if (d < near) near = d, start = g.At(c + dc, r + dr);
            }
    }
    if (start < 0) return -2;
    std::vector<int32_t> reach(cells, -1), from(cells, -1);
    reach[static_cast<size_t>(start)] = 0;
    queued = 0;
    queue[queued++] = start;
    const int32_t pickupHere = towards ? g.dist[static_cast<size_t>(start)] : -1;
    double best = -1e18;
    int32_t target = start;
    for (size_t head = 0; head < queued; ++head) {
        const int32_t k = queue[head];
        const size_t kk = static_cast<size_t>(k);
        double score = g.cell * (dangerAt(kk) + kOpenWeight * std::min(g.clear[kk], kOpenCells));
        if (pickupHere >= 0 && g.dist[kk] >= 0)
            score += kTowardsWeight * g.cell * (pickupHere - g.dist[kk]);
        if (score > best) best = score, target = k;
        if (reach[kk] >= kEscapeCells) continue;
        const int32_t c = k % g.cols, r = k / g.cols;
        for (const auto& s : kFourWays) {
            if (!free(c + s[0], r + s[1])) continue;
            const size_t n = static_cast<size_t>(g.At(c + s[0], r + s[1]));
            if (reach[n] >= 0) continue;
            // Not past an enemy: a cell the enemies walk to no later than
            // the player does (they come at about half its pace) is shut.
            if (danger[n] >= 0 && danger[n] < kKeepCells + (reach[kk] + 1) / 2) continue;
            reach[n] = reach[kk] + 1;
            from[n] = k;
            queue[queued++] = static_cast<int32_t>(n);
        }
    }
    if (m_log)
        std::printf("   way back from (%d, %d) to (%d, %d): %d and %d cells from the enemies\n",
                    start % g.cols, start / g.cols, target % g.cols, target / g.cols,
                    danger[static_cast<size_t>(start)], danger[static_cast<size_t>(target)]);
    if (target == start) return -1;
    // The cell kEscapeLead along the way there.
    int32_t lead = target;
    while (reach[static_cast<size_t>(lead)] > kEscapeLead) lead = from[static_cast<size_t>(lead)];
    return Direction(x, y, (lead % g.cols + 0.5) * g.cell, (lead / g.cols + 0.5) * g.cell);
}
