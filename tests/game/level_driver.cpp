// The automatic player (see level_driver.h).
#include "tests/game/level_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/object.h"
#include "tests/game/harness_answers.h"

namespace {

// The generator's seed for every drive; LEVEL_DRIVE_SEED=n tries another.
int32_t Seed() {
    const char* seed = std::getenv("LEVEL_DRIVE_SEED");
    return seed ? static_cast<int32_t>(std::atoi(seed)) : 1;
}
// Half the width of the band a shot needs clear.
constexpr double kShotHalfWidth = 8;
// The dual pistols fire from either hand; the other guns from the middle.
constexpr int kPistols = 1;
// Steps of fire on one target without a hit before it counts as out of
// reach from where the player stands.
constexpr int64_t kMissedFor = 150;
// A place the player stuck at: the point ahead of it that becomes a wall to
// the routes, and the half size of that wall.
constexpr double kLearnedAhead = 16, kLearnedReach = 8;
// How far ahead a way back from enemies must be free; when no way is, how
// far ahead the cornered player settles for.
constexpr double kAwayClear = 24, kAwayClearCornered = 10;
// The part the walk to a pickup has in the choice of a way back: units of
// distance from the enemies a unit nearer the pickup is worth.
constexpr double kTowardsWeight = 0.5;
// How a way back weighs the open ground it leads to: the clearance (in
// cells, up to kOpenCells) kOpenAhead units along it, in units of distance
// from the enemies per unit of clearance.
constexpr double kOpenAhead = 64, kOpenWeight = 0.5;
constexpr int32_t kOpenCells = 12;
// The way back from a crowd looks this many cells out, sees every threat
// at most kDangerCells away, keeps kKeepCells from any and heads for the
// cell kEscapeLead along the way.
constexpr int32_t kEscapeCells = 12, kDangerCells = 30, kKeepCells = 3, kEscapeLead = 3;
// Steps a way back from enemies is kept once chosen.
constexpr int64_t kAwayFor = 10;
// What a line of fire keeps clear of a solid's box.
constexpr double kLineMargin = 3;
// The hunt for a better gun starts when every threat is farther than the
// first and stops when one comes nearer than the second.
constexpr double kWeaponHuntStart = 300, kWeaponHuntStop = 220;
// An enemy this near is a threat whatever lies between or whether it
// moves; one a walk of at most kShortWalkCells cells away is one too.
constexpr double kTouching = 64;
constexpr int32_t kShortWalkCells = 14;
// How much nearer in a step an enemy must come to count as coming.
constexpr double kNearing = 0.3;
// Half the square a door stands on.
constexpr double kDoorReach = 16;
constexpr double kPi = 3.14159265358979323846;
// The window the pointer lies in (the harness answers 1280 x 720); the aim
// is the direction from its centre to the pointer.
constexpr double kCentreX = 640, kCentreY = 360;
// Enemies nearer than this are shot at when in sight; the view shows about
// 440 units to each side of the player and 300 up and down.
constexpr double kFireRange = 430;
// An enemy nearer than this is backed away from; one nearer than kHold is
// not walked towards.
constexpr double kBackOff = 150, kHold = 260;
// Each threat in sight, up to kCrowd of them, adds this to the distance
// at which the player backs away.
constexpr double kCrowdBackOff = 6;
constexpr size_t kCrowd = 20;
// Threats nearer than this that stand on every side of the player make it
// back away however far the nearest is.
constexpr double kRingReach = 300;
// How much farther than kBackOff a way back, once taken, is followed.
constexpr double kBackOffSlack = 40;
// Health under which the nearest health pack becomes the goal.
constexpr double kHurt = 70;
// In defence the player keeps within this distance of the crate.
constexpr double kGuard = 260;
// Weapons by preference (code, key): the rifle, the sub-machine gun, the
// shotgun, the pistols; the saw only when nothing else is owned.
constexpr int kPreferred[] = {3, 5, 4, 1, 2};
// The pickup of each weapon code.
const char* const kPickups[] = {"", "obj_pistols", "obj_saw", "obj_ak", "obj_shot_gun", "obj_smg"};

double Direction(double x0, double y0, double x1, double y1) {
    double d = std::atan2(-(y1 - y0), x1 - x0) * 180 / kPi;
    if (d < 0) d += 360;
    return d;
}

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

// Spreads a count of steps breadth first from the cells queued (their
// counts set) to every cell of the cols x rows grid that open lets through
// and that has no count yet (-1).
template <typename Open>
void Spread(int32_t cols, int32_t rows, std::vector<int32_t>& field, std::deque<int32_t>& queue,
            const Open& open) {
    while (!queue.empty()) {
        const int32_t k = queue.front();
        queue.pop_front();
        const int32_t c = k % cols, r = k / cols;
        for (const auto& s : kFourWays) {
            const int32_t cc = c + s[0], rr = r + s[1];
            if (cc < 0 || rr < 0 || cc >= cols || rr >= rows) continue;
            const size_t n = static_cast<size_t>(rr * cols + cc);
            if (field[n] >= 0 || !open(n)) continue;
            field[n] = field[static_cast<size_t>(k)] + 1;
            queue.push_back(static_cast<int32_t>(n));
        }
    }
}

}  // namespace

void LevelDriver::TearDown() {
    SetRandomRepeatable(false);
    EXPECT_EQ(Errors(), "");
    GameHarness::TearDown();
}

CInstance* LevelDriver::PlayerOne() const {
    const double id = GlobalReal("player1");
    for (CInstance* p : Instances("obj_player"))
        if (Real(p, "id") == id) return p;
    return nullptr;
}

bool LevelDriver::PlayerDead() const {
    return GlobalReal("player_died") > 0.5;
}

void LevelDriver::EnterLevel(const char* room, int mode, int map, int randomizer, int difficulty) {
    for (const std::string& key : std::set<std::string>(m_held)) Press(key, false);
    if (m_firing) Input("1 mouse up left\n");
    m_firing = false;
    Step(1);
    // The game reaches a level only through a menu screen, whose room start
    // releases the floor and wall models the last level built; straight
    // from one level to the next, the new room would find them built and
    // keep every floor tile as an instance of its own.
    GotoRoom("rm_main_menu");
    // The track the last level played, which the next level's pick of a
    // track draws again to avoid: as at start-up, none, so that the draws
    // of a drive do not depend on the drives before it.
    SetGlobal("previous_music", -1);
    SetGlobal("game_mode", mode);
    SetGlobal("map", map);
    SetGlobal("weather", 0);
    SetGlobal("difficulty", difficulty);
    SetGlobal("coop", 0);
    SetGlobal("survival_mode", 0);
    SetGlobal("input_mode", 3);
    SetGlobal("cam_rotating", 0);
    // The kill count the level select clears.
    SetGlobal("score", 0);
    // Each drive repeats itself: the generator starts from the same seed and
    // the game's own seeding from the clock leaves it.
    SeedRandom(Seed());
    SetRandomRepeatable(true);
    // The layout number is drawn as the room before ends.
    HarnessAnswers.forcedIrandom = {static_cast<double>(randomizer)};
    GotoRoom(room);
    HarnessAnswers.forcedIrandom.clear();
    EXPECT_EQ(GlobalReal("room_randomizer"), randomizer) << room;
    StartPlay();
    m_gridStep = -1000;
    m_trace.clear();
    m_log = std::getenv("LEVEL_DRIVE_LOG") != nullptr;
    m_goal.clear();
    m_missed.clear();
    m_aimId = -1;
    m_awayUntil = 0;
    m_weaponHunt = false;
    m_enemyAt.clear();
    m_learned.clear();
    blocked.clear();
    lowestHealth = lastLogged = 100;
    hadWeapon = false;
    weaponStep = -1;
    m_stuck = m_jiggle = 0;
    CInstance* p = PlayerOne();
    ASSERT_NE(p, nullptr) << room << " places no player";
    m_lastX = Real(p, "x");
    m_lastY = Real(p, "y");
    lastHealth = Real(p, "health");
}

void LevelDriver::Press(const std::string& key, bool down) {
    if (down == (m_held.count(key) > 0)) return;
    Input(std::string("1 key ") + (down ? "down " : "up ") + key + "\n");
    if (down)
        m_held.insert(key);
    else
        m_held.erase(key);
}

void LevelDriver::Keys(double direction) {
    bool up = false, down = false, left = false, right = false;
    if (direction >= 0) {
        const int octant = static_cast<int>(std::lround(direction / 45)) % 8;
        right = octant == 7 || octant == 0 || octant == 1;
        up = octant >= 1 && octant <= 3;
        left = octant >= 3 && octant <= 5;
        down = octant >= 5 && octant <= 7;
    }
    Press("w", up);
    Press("s", down);
    Press("a", left);
    Press("d", right);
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
    const std::vector<CInstance*> solids = Instances("obj_par_solid");
    m_solids = solids.size();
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
    for (CInstance* s : solids) {
        const double sl = Real(s, "bbox_left"), sr = Real(s, "bbox_right");
        const double st = Real(s, "bbox_top"), sb = Real(s, "bbox_bottom");
        if (sr < sl || sb < st) continue;
        // Cell centres from which the player's box would meet this one.
        mark(g.walk, sl - r, st - b, sr - l, sb - t);
        m_boxes.push_back({sl - kLineMargin, st - kLineMargin, sr + kLineMargin, sb + kLineMargin});
        mark(g.sight, sl, st, sr, sb);
    }
    for (const auto& [lx, ly] : m_learned)
        mark(g.walk, lx - kLearnedReach, ly - kLearnedReach, lx + kLearnedReach,
             ly + kLearnedReach);
    // Each free cell's distance in cells to the nearest one the player
    // cannot stand on (the room's edge counts as one).
    g.clear.assign(g.walk.size(), -1);
    std::deque<int32_t> queue;
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            const int32_t k = g.At(c, r);
            if (g.walk[static_cast<size_t>(k)] || c == 0 || r == 0 || c == g.cols - 1 ||
                r == g.rows - 1) {
                g.clear[static_cast<size_t>(k)] = 0;
                queue.push_back(k);
            }
        }
    Spread(g.cols, g.rows, g.clear, queue, [](size_t) { return true; });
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
        for (const Box& b : m_boxes)
            if (SegmentMeetsBox(ax, ay, bx, by, b)) return false;
        for (const auto& [dx, dy] : m_closedDoors)
            if (SegmentMeetsBox(
                    ax, ay, bx, by,
                    {dx - kDoorReach, dy - kDoorReach, dx + kDoorReach, dy + kDoorReach}))
                return false;
    }
    return true;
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
    std::deque<int32_t> queue;
    for (const auto& [gx, gy] : goals) {
        const int32_t c = static_cast<int32_t>(gx / g.cell), r = static_cast<int32_t>(gy / g.cell);
        // A goal against a wall is reached from the free cells next to it.
        for (int32_t dr = -3; dr <= 3; ++dr)
            for (int32_t dc = -3; dc <= 3; ++dc) {
                if (!g.Inside(c + dc, r + dr)) continue;
                const int32_t k = g.At(c + dc, r + dr);
                if (g.walk[static_cast<size_t>(k)] || g.dist[static_cast<size_t>(k)] >= 0) continue;
                if (std::abs(dr) + std::abs(dc) > 2) continue;
                g.dist[static_cast<size_t>(k)] = 0;
                queue.push_back(k);
            }
    }
    Spread(g.cols, g.rows, g.dist, queue, [&](size_t n) { return !g.walk[n]; });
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
    std::deque<int32_t> queue;
    for (const auto& [ex, ey] : enemies) {
        const int32_t c = static_cast<int32_t>(ex / g.cell), r = static_cast<int32_t>(ey / g.cell);
        if (!g.Inside(c, r) || danger[static_cast<size_t>(g.At(c, r))] == 0) continue;
        danger[static_cast<size_t>(g.At(c, r))] = 0;
        queue.push_back(g.At(c, r));
    }
    Spread(g.cols, g.rows, danger, queue, [&](size_t n) { return !g.walk[n]; });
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
    queue.push_back(start);
    const int32_t pickupHere = towards ? g.dist[static_cast<size_t>(start)] : -1;
    double best = -1e18;
    int32_t target = start;
    while (!queue.empty()) {
        const int32_t k = queue.front();
        queue.pop_front();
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
            queue.push_back(static_cast<int32_t>(n));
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

void LevelDriver::Drive() {
    HarnessAnswers.calls.clear();
    CInstance* p = PlayerOne();
    if (!p || GlobalReal("pause") > 0.5) {
        Keys(-1);
        if (m_firing) Input("1 mouse up left\n");
        m_firing = false;
        Step(1);
        return;
    }
    const double x = Real(p, "x"), y = Real(p, "y");
    const double health = Real(p, "health");
    if (health < lastHealth) lowestHealth = std::min(lowestHealth, health);
    lastHealth = health;
    // A closed door stops bullets, though it lets walkers through (it
    // opens before them).
    m_closedDoors.clear();
    for (CInstance* door : Instances("obj_door"))
        if (Real(door, "d") < 1) m_closedDoors.emplace_back(Real(door, "x"), Real(door, "y"));
    const size_t solids = Instances("obj_par_solid").size();
    if (steps - m_gridStep >= 120 || solids != m_solids) BuildGrids();

    // The weapon: the best one owned, chosen by its key.
    const int weapon = static_cast<int>(std::lround(Real(p, "pistol", 0)));
    int best = 0;
    for (int code : kPreferred)
        if (Real(p, "pistol", code) > 0.5) {
            best = code;
            break;
        }
    m_weapon = weapon;
    if (best && !hadWeapon) {
        hadWeapon = true;
        weaponStep = static_cast<int>(steps);
    }
    for (int code = 1; code <= 5; ++code)
        Press(std::string("#") + std::to_string(48 + code), best && best != weapon && code == best);

    // The crate of a defence arena, which the hunt keeps near.
    CInstance* crate = GlobalReal("game_mode") == 2 ? First("obj_supples") : nullptr;
    const double cx = crate ? Real(crate, "x") : x, cy = crate ? Real(crate, "y") : y;

    // The enemy to fire on: in sight and in range, the nearest; in defence
    // the one nearest the crate comes first when it can be shot. The nearest
    // of all is the one backed away from.
    CInstance* aim = nullptr;
    CInstance* closest = nullptr;
    CInstance* guard = nullptr;
    double aimDistance = 1e18, closestDistance = 1e18, guardDistance = 1e18;
    std::vector<std::pair<double, double>> enemies, threats;
    std::map<double, std::pair<double, double>> seenAt;
    for (CInstance* e : Instances("obj_par_enemy")) {
        const double ex = Real(e, "x"), ey = Real(e, "y");
        // A zombie that has not woken (it waits for a player in its part
        // of the map) and has not moved since the last step is no danger.
        const double eid = Real(e, "id");
        const auto before = m_enemyAt.find(eid);
        const bool still = before != m_enemyAt.end() && before->second.first == ex &&
                           before->second.second == ey && Real(e, "attack") < 0.5;
        // Whether it came nearer the player in the last step.
        const bool nearing = before != m_enemyAt.end() &&
                             std::hypot(before->second.first - x, before->second.second - y) >
                                 std::hypot(ex - x, ey - y) + kNearing;
        seenAt[eid] = {ex, ey};
        const double d = std::hypot(ex - x, ey - y), dc = std::hypot(ex - cx, ey - cy);
        if (crate && dc > 700 && d > kFireRange) continue;
        enemies.emplace_back(ex, ey);
        if (crate && dc < guardDistance) guardDistance = dc, guard = e;
        if (d > kFireRange) continue;
        const auto missed = m_missed.find(Real(e, "id"));
        const bool seen =
            InSight(x, y, ex, ey) && (missed == m_missed.end() || missed->second < steps);
        // Only an enemy with an open line to the player, or one coming a
        // short walk round a bale or a desk, is backed away from: one
        // behind a wall is no danger yet, nor one that keeps its place out
        // of sight (the ranged kind), and backing from it while the hunt
        // walks towards it would rock the player in place.
        if ((!still || (d < kTouching && seen)) &&
            (d < kTouching || seen || OpenLine(x, y, ex, ey) ||
             (nearing && ShortWalk(x, y, ex, ey)))) {
            threats.emplace_back(ex, ey);
            if (d < closestDistance) closestDistance = d, closest = e;
        }
        if (d >= aimDistance || !seen) continue;
        aimDistance = d, aim = e;
    }
    if (guard && guard != aim) {
        const double gx = Real(guard, "x"), gy = Real(guard, "y");
        if (std::hypot(gx - x, gy - y) <= kFireRange && InSight(x, y, gx, gy) &&
            closestDistance > kBackOff * 1.5)
            aim = guard;
    }
    m_enemyAt = std::move(seenAt);
    const bool canShoot = best != 0 && best != 2;
    // A target fired on for a while that has lost no health cannot be hit
    // from here (a corner the lines did not see, a door): the player walks
    // towards it instead for a time.
    if (aim && canShoot) {
        const double id = Real(aim, "id"), hp = Real(aim, "hp");
        if (id != m_aimId || hp < m_aimHp) m_aimId = id, m_aimHp = hp, m_aimSince = steps;
        if (steps - m_aimSince > kMissedFor) {
            m_missed[id] = steps + kMissedFor;
            std::ostringstream out;
            out << "step " << steps << ": no hit on " << Object_GetName(aim->i_objindex) << " at ("
                << std::lround(Real(aim, "x")) << ", " << std::lround(Real(aim, "y")) << ") from ("
                << std::lround(x) << ", " << std::lround(y) << ")";
            m_trace.push_back(out.str());
            m_aimId = -1;
            aim = nullptr;
        }
    }
    if (aim && canShoot) {
        const double ex = Real(aim, "x"), ey = Real(aim, "y");
        const double d = std::max(1.0, std::hypot(ex - x, ey - y));
        const int mx = static_cast<int>(kCentreX + (ex - x) / d * 300);
        const int my = static_cast<int>(kCentreY + (ey - y) / d * 300);
        Input("1 mouse move " + std::to_string(mx) + " " + std::to_string(my) + "\n");
        if (!m_firing) Input("1 mouse down left\n");
        m_firing = true;
    } else if (m_firing) {
        Input("1 mouse up left\n");
        m_firing = false;
    }

    // Where to walk.
    double direction = -1;
    const bool hunting = best != 0;
    m_goal = "a shot from where it stands";
    // A wounded player keeps farther off, and a crowd is backed away from
    // sooner: standing, the player lets it close round it from several
    // sides before the nearest comes in reach.
    const double crowd =
        kCrowdBackOff * static_cast<double>(std::min<size_t>(threats.size(), kCrowd));
    const double backOff = (health < 40 ? kBackOff * 1.5 : kBackOff) + crowd;
    // Once backing away, the player goes on until the nearest is a little
    // farther than the distance that started it, not to and fro across it.
    const bool backing = steps < m_awayUntil && closestDistance < backOff + kBackOffSlack;
    // Threats on every side (no half of the compass free of them) close a
    // ring round a player who stands and fires: it moves off before they
    // come near.
    std::vector<double> bearings;
    for (const auto& [ex, ey] : threats)
        if (std::hypot(ex - x, ey - y) < kRingReach) bearings.push_back(Direction(x, y, ex, ey));
    bool ringed = false;
    if (bearings.size() >= 3) {
        std::sort(bearings.begin(), bearings.end());
        double gap = bearings.front() + 360 - bearings.back();
        for (size_t i = 1; i < bearings.size(); ++i)
            gap = std::max(gap, bearings[i] - bearings[i - 1]);
        ringed = gap < 180;
    }
    const bool away =
        hunting && closest && (closestDistance < backOff || backing || ringed) && best != 2;
    // What is worth fetching even with enemies in sight (the bomb clears the
    // map, a pack heals): it is walked to while the player fires, and a way
    // back from enemies leans towards it.
    std::vector<std::pair<double, double>> fetch;
    const char* fetchWhat = "";
    if (hunting) {
        if (health < kHurt) {
            for (CInstance* pack : Instances("obj_health"))
                if (Real(pack, "heal") < 0.5) fetch.emplace_back(Real(pack, "x"), Real(pack, "y"));
            fetchWhat = "a health pack";
        }
        if (fetch.empty()) {
            for (CInstance* i : Instances("obj_par_powerup"))
                if (!crate || std::hypot(Real(i, "x") - cx, Real(i, "y") - cy) < kGuard * 2)
                    fetch.emplace_back(Real(i, "x"), Real(i, "y"));
            fetchWhat = "a power-up";
        }
    }
    // The hunt for a better gun starts only with every threat well off and
    // goes on until one comes a good deal nearer, not on and off at once.
    if (closestDistance > kWeaponHuntStart)
        m_weaponHunt = true;
    else if (closestDistance < kWeaponHuntStop)
        m_weaponHunt = false;
    if (away) {
        // A way back once chosen is kept for a few steps: chosen afresh each
        // step, two ways of equal worth can take turns and hold the player
        // in place.
        if (steps < m_awayUntil && m_awayDirection >= 0) {
            const double a = m_awayDirection * kPi / 180;
            const int32_t c =
                static_cast<int32_t>((x + std::cos(a) * kAwayClearCornered) / m_grid.cell);
            const int32_t r =
                static_cast<int32_t>((y - std::sin(a) * kAwayClearCornered) / m_grid.cell);
            if (!m_grid.Inside(c, r) || m_grid.walk[static_cast<size_t>(m_grid.At(c, r))])
                m_awayUntil = 0;
        }
        if (steps >= m_awayUntil) {
            const bool towards = !fetch.empty() && Flood(fetch);
            m_awayDirection = EscapeFrom(x, y, enemies, towards);
            if (m_awayDirection < 0) m_awayDirection = AwayFrom(x, y, threats, towards);
            m_awayUntil = steps + kAwayFor;
        }
        direction = m_awayDirection;
        m_goal = "away";
    } else if (!fetch.empty() ||
               !(aim && canShoot &&
                 (!crate ||
                  (aim == guard && std::hypot(Real(aim, "x") - x, Real(aim, "y") - y) < kHold)))) {
        std::vector<std::pair<double, double>> goals;
        const char* what = "an enemy";
        bool towardsEnemies = false;
        auto add = [&](const char* object) {
            for (CInstance* i : Instances(object)) goals.emplace_back(Real(i, "x"), Real(i, "y"));
        };
        if (!fetch.empty()) {
            goals = fetch;
            what = fetchWhat;
        } else if (health < kHurt && !Instances("obj_health").empty()) {
            add("obj_health");
            what = "a health pack";
        } else if (!hunting) {
            add("obj_par_gun_pickup");
            what = "a weapon pickup";
        } else if (m_weaponHunt) {
            // A better gun than the one held.
            const int rank =
                static_cast<int>(std::find(std::begin(kPreferred), std::end(kPreferred), best) -
                                 std::begin(kPreferred));
            for (int k = 0; k < rank; ++k)
                if (Real(p, "pistol", kPreferred[k]) < 0.5) add(kPickups[kPreferred[k]]);
            what = "a better weapon";
        }
        // An arena's portals open only to a player within 600 of one: with
        // nothing to hunt, the player walks up to the nearest.
        if (goals.empty() && hunting && enemies.empty() && !crate) {
            bool near = false;
            for (CInstance* portal : Instances("obj_spawner"))
                near |= std::hypot(Real(portal, "x") - x, Real(portal, "y") - y) < 350;
            if (!near) add("obj_spawner");
            what = "a portal";
        }
        if (goals.empty() && hunting) {
            if (guard && guardDistance < kGuard * 1.5)
                goals.emplace_back(Real(guard, "x"), Real(guard, "y")), towardsEnemies = true;
            else if (crate && std::hypot(x - cx, y - cy) > kGuard)
                goals.emplace_back(cx, cy);
            else
                goals = enemies, towardsEnemies = true;
        }
        m_goal = goals.empty() ? "nothing" : what;
        if (!goals.empty()) {
            if (Flood(goals)) {
                direction = Downhill(x, y);
                if (direction < 0) {
                    // Within reach of a goal: straight to the nearest one,
                    // which a pickup must be touched to be taken.
                    direction = -1;
                    double near = 1e18;
                    for (const auto& [gx, gy] : goals)
                        if (std::hypot(gx - x, gy - y) < near) {
                            near = std::hypot(gx - x, gy - y);
                            if (near > 4 && !towardsEnemies) direction = Direction(x, y, gx, gy);
                        }
                }
                blocked.clear();
            } else if (blocked.empty()) {
                std::ostringstream out;
                out << "step " << steps << ": no route from (" << x << ", " << y << ") to " << what
                    << " (first at " << goals[0].first << ", " << goals[0].second << ")";
                blocked = out.str();
                m_trace.push_back(blocked);
            }
        }
    }
    // A walker that has not moved for a while tries a side step.
    if (m_jiggle > 0) {
        --m_jiggle;
        direction = m_jiggleDirection;
    } else if (direction >= 0) {
        if (std::hypot(x - m_lastX, y - m_lastY) < 1)
            ++m_stuck;
        else
            m_stuck = 0;
        if (m_stuck > 20) {
            if (m_stuckAt != std::make_pair(std::lround(x), std::lround(y))) {
                // What the player stands against, once per place.
                m_stuckAt = {std::lround(x), std::lround(y)};
                std::ostringstream out;
                out << "step " << steps << ": stuck at (" << m_stuckAt.first << ", "
                    << m_stuckAt.second << ") walking " << std::lround(direction) << " against";
                const double l = Real(p, "bbox_left") - 4, r = Real(p, "bbox_right") + 4;
                const double t = Real(p, "bbox_top") - 4, b = Real(p, "bbox_bottom") + 4;
                for (CInstance* s : Instances("obj_par_solid"))
                    if (Real(s, "bbox_right") >= l && Real(s, "bbox_left") <= r &&
                        Real(s, "bbox_bottom") >= t && Real(s, "bbox_top") <= b)
                        out << " " << Object_GetName(s->i_objindex) << " ("
                            << std::lround(Real(s, "x")) << ", " << std::lround(Real(s, "y"))
                            << ")";
                m_trace.push_back(out.str());
            }
            m_stuck = 0;
            m_jiggle = 12;
            m_jiggleDirection = std::fmod(direction + (steps % 2 ? 90 : 270), 360);
            // What stopped the player is a wall to the routes from now on:
            // its true shape (a turned mask, a corner) can reach further
            // than the boxes say.
            const double a = direction * kPi / 180;
            m_learned.emplace_back(x + std::cos(a) * kLearnedAhead,
                                   y - std::sin(a) * kLearnedAhead);
            BuildGrids();
        }
    }
    if (steps % 1000 == 0) {
        // Where the drive stands now and then, for a drive that stalls.
        std::ostringstream out;
        out << "step " << steps << ": at (" << std::lround(x) << ", " << std::lround(y)
            << "), health " << std::lround(health) << ", " << enemies.size()
            << " enemies, going for " << m_goal << ", walking " << std::lround(direction);
        m_trace.push_back(out.str());
    }
    if (m_log && steps % 5 == 0) {
        // LEVEL_DRIVE_LOG: a line every five steps, for following a drive
        // by hand (the enemies within 100 and 200 and in all).
        int within100 = 0, within200 = 0;
        for (const auto& [ex, ey] : enemies) {
            within100 += std::hypot(ex - x, ey - y) < 100;
            within200 += std::hypot(ex - x, ey - y) < 200;
        }
        std::printf(
            "%lld (%ld, %ld) health %.0f enemies %d/%d/%zu threats %zu, %s, walking %.0f%s\n",
            static_cast<long long>(steps), std::lround(x), std::lround(y), health, within100,
            within200, enemies.size(), threats.size(), m_goal.c_str(), direction,
            aim && canShoot ? ", firing" : "");
    }
    if (health < 30 && lastLogged > 30) {
        // How the player came to be low, for the failure message.
        int near = 0;
        for (const auto& [ex, ey] : enemies) near += std::hypot(ex - x, ey - y) < 200;
        std::ostringstream out;
        out << "step " << steps << ": health " << health << " at (" << x << ", " << y << "), "
            << near << " enemies within 200, walking " << direction << ", weapon " << weapon
            << (aim && canShoot ? ", firing" : "");
        m_trace.push_back(out.str());
    }
    lastLogged = health;
    m_lastX = x;
    m_lastY = y;
    Keys(direction);
    Step(1);
}

int LevelDriver::DriveToResults(int budget) {
    for (int i = 0; i < budget; ++i) {
        if (First("obj_mnu_dead")) return i;
        Drive();
    }
    return First("obj_mnu_dead") ? budget : -1;
}

std::string LevelDriver::ResultsTitle() const {
    CInstance* screen = First("obj_mnu_dead");
    if (!screen) return "";
    const RValue title = Var(screen, "menu_title");
    return title.pString ? title.pString->Text() : "";
}

std::string LevelDriver::Trace() const {
    std::ostringstream out;
    out << "steps " << steps << ", weapon at step " << weaponStep << ", lowest health "
        << lowestHealth << ", enemies left " << Instances("obj_par_enemy").size();
    for (const std::string& t : m_trace) out << "\n  " << t;
    return out.str();
}
