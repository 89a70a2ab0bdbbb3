// An automatic player for the level rooms: it plays player 1 alone through
// the game's own controls (the direction keys, the weapon keys, the pointer
// and its left button, queued as scripted input), choosing its targets and
// routes from what the room holds. Each step it reads the room: the solids
// give a walking grid (cells the player's box fits in) and a sight grid
// (the solids' own boxes), a breadth-first search from the targets gives
// every cell its distance, and the player walks down that field. Its
// targets, in order: a health pack when hurt or a power-up (fetched even
// while it fires), a weapon pickup while it has no gun, a better gun while
// no enemy is near (the hunt starts and stops at two distances), then the
// nearest enemy (in defence the one nearest the supply crate, in an arena
// with no enemy the nearest portal; the person goes from portal to portal). An enemy in sight within range is
// aimed at and fired on. An enemy in the open, or coming a short walk round
// something, is a threat; when threats come too near (sooner the more there
// are) the player backs away towards the cell it can reach that lies
// farthest by walking from every enemy, in open ground and on the way to
// the pickup it wants; with no such cell, in the free direction (of eight)
// that keeps farthest from them.
//
// That is the full profile, which knows the room as the game holds it and
// proves every room can be cleared. The person profile plays as a person at
// the screen would (level_driver_sight.cpp): it knows the enemies and
// pickups only inside the drawn view and the radar's reach, and fires only
// at an enemy the screen showed; of a solid it knows the parts drawn so far
// (the rest counts as open ground, explored when nothing else is known), of
// a door the state it had when last on the screen; no enemy's health or
// attack; it acts on what it saw a reaction time ago and aims at where its
// target was then, within a random error. The novice is a person slower to
// react (15 steps, not 6) and less sure of aim (15 degrees, not 8).
// What it cannot walk to it does not stand for: an enemy it goes where a
// shot reaches from, else it looks round, else goes the way the mini-map's
// rim points; fire that kills nothing for long it gives up, walking nearer.
//
// LEVEL_DRIVE_SEED=n seeds the generator with n instead of 1;
// LEVEL_DRIVE_LOG prints the drive's course every five steps.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/game_harness.h"

// What the driver's two files (level_driver.cpp, level_driver_ways.cpp)
// share: directions in degrees as the game counts them (anticlockwise from
// east, with y growing down), and how far ahead a cornered player's way
// back must be free.
namespace level_driver {
constexpr double kPi = 3.14159265358979323846;
constexpr double kAwayClearCornered = 10;
// The direction from (x0, y0) to (x1, y1), in [0, 360).
double Direction(double x0, double y0, double x1, double y1);
}  // namespace level_driver

struct LevelDriverBox {
    double left, top, right, bottom;
};

class LevelDriver : public GameHarness {
protected:
    void TearDown() override;

    // The novice is a person slower to react and less sure of aim.
    enum class Profile { kFull, kPerson, kNovice };
    // Set before EnterLevel.
    Profile profile = Profile::kFull;
    // The seed of the game's generator and of the person's aim (0: the one
    // LEVEL_DRIVE_SEED gives, else 1).
    int32_t seed = 0;

    // What the room is played as: the globals the menus set before entering
    // it (mode, map, weather at noon, the difficulty, one player), then the
    // room built in the layout asked for and its start-up screen left.
    // Difficulty 0 is Easy Street, 3 The Grinder.
    void EnterLevel(const char* room, int mode, int map, int randomizer, int difficulty = 0);
    // Plays one step: reads the room, queues this step's input, steps.
    void Drive();
    // Plays until the results room is reached or the budget is spent; the
    // step of arrival, or -1.
    int DriveToResults(int budget);
    // The title the results screen shows ("" when it is not shown).
    std::string ResultsTitle() const;

    CInstance* PlayerOne() const;
    bool PlayerDead() const;

    // What the drive did, for the failure messages.
    std::string Trace() const;
    double lastHealth = 0;
    double lowestHealth = 100;
    double lastLogged = 100;
    bool hadWeapon = false;
    int weaponStep = -1;
    // Where the last goal of the hunt lay when no goal could be reached.
    std::string blocked;

private:
    // An enemy as the driver knows it: where it stood when seen, and, for
    // the full profile only, its health and attack flag.
    struct Seen {
        double id = 0, x = 0, y = 0, hp = 0, attack = 0;
        int32_t object = 0;
        // On the screen when seen (not only a mini-map dot or a memory):
        // only such an enemy is fired on.
        bool drawn = true;
    };
    // What the player knows this step (m_seen, the pickups and solids known),
    // from what it sees (level_driver_sight.cpp).
    void Look(double x, double y);
    // The live instances of the object that the player knows of.
    std::vector<CInstance*> Things(const char* object) const;
    // The centres of the cells never in view that the solids known leave
    // free (the person's goals when it knows of nothing else).
    std::vector<std::pair<double, double>> Unexplored() const;
    // Points the way the mini-map's rim shows the enemies beyond its reach
    // (a direction each, no distance).
    std::vector<std::pair<double, double>> RimPoints(double x, double y) const;
    bool InView(double px, double py, double x, double y) const;
    // Whether (x, y) is drawn on the screen of a player at (px, py).
    static bool OnScreen(double px, double py, double x, double y);
    bool Person() const { return profile != Profile::kFull; }
    // Steps between seeing a thing and acting on it, and the most the aim
    // misses by (degrees either way).
    size_t Reaction() const { return profile == Profile::kNovice ? 15 : 6; }
    double AimError() const { return profile == Profile::kNovice ? 15 : 8; }
    struct Grid {
        int32_t cols = 0, rows = 0;
        double cell = 16;
        std::vector<uint8_t> walk;   // 1: the player's box would meet a solid
        std::vector<uint8_t> sight;  // 1: a solid's box covers the cell
        std::vector<int32_t> dist;
        // Cells to the nearest cell of walk set (or the room's edge).
        std::vector<int32_t> clear;
        // The walk in cells from the player, up to kShortWalkCells; -1
        // beyond.
        std::vector<int32_t> around;
        bool Inside(int32_t c, int32_t r) const { return c >= 0 && r >= 0 && c < cols && r < rows; }
        int32_t At(int32_t c, int32_t r) const { return r * cols + c; }
    };
    void BuildGrids();
    bool InSight(double x0, double y0, double x1, double y1) const;
    // A line with no solid across it (a walker's line, thinner than a shot's).
    bool OpenLine(double x0, double y0, double x1, double y1) const;
    // Distances from the goals over the walking grid; false when none lies
    // on a cell that can be walked to from the player's.
    bool Flood(const std::vector<std::pair<double, double>>& goals);
    // The centres of the free cells a shot reaches one of the enemies from,
    // for an enemy that cannot be walked to (in a pen, beyond water).
    std::vector<std::pair<double, double>> FiringPlaces(
        const std::vector<std::pair<double, double>>& enemies) const;
    // The walking direction (degrees) down the field from (x, y), or -1.
    double Downhill(double x, double y) const;
    // The short walks round the player (Grid::around).
    void WalkAround(double x, double y);
    // Whether (ex, ey) lies a short walk from the player at (x, y).
    bool ShortWalk(double x, double y, double ex, double ey);
    // The walking direction (degrees) of a way back from enemies, -1 or -2
    // when there is none worth taking (see the definitions).
    double EscapeFrom(double x, double y, const std::vector<std::pair<double, double>>& enemies,
                      bool towards) const;
    double AwayFrom(double x, double y, const std::vector<std::pair<double, double>>& enemies,
                    bool towards) const;
    void Keys(double direction);
    void Press(const std::string& key, bool down);

    using Box = LevelDriverBox;
    // The step the drive began at.
    int64_t m_start = 0;
    Grid m_grid;
    // The grids built so far; the goals Grid::dist was last flooded from,
    // and the build it was flooded over.
    int64_t m_gridBuilds = 0;
    std::vector<std::pair<double, double>> m_floodGoals;
    int64_t m_floodGrid = -1;
    // The queue of the breadth-first counts, kept from one to the next, and
    // the cells Flood's goals lie on.
    std::vector<int32_t> m_queue;
    std::vector<uint8_t> m_goalCells;
    // The cells Grid::around holds a walk for, and the step it was found.
    std::vector<int32_t> m_aroundCells;
    int64_t m_aroundStep = -1;
    // The solids' boxes, grown by the margin a line of fire keeps.
    std::vector<Box> m_boxes;
    std::vector<std::pair<double, double>> m_closedDoors;
    // The person's doors: each one's place and whether it was closed when
    // last on the screen.
    struct DoorSeen {
        double x, y;
        bool closed;
    };
    std::map<int32_t, DoorSeen> m_doors;
    std::set<std::string> m_held;
    bool m_firing = false;
    int64_t m_gridStep = -1000;
    size_t m_solids = 0;
    double m_lastX = 0, m_lastY = 0;
    int32_t m_stuck = 0, m_jiggle = 0;
    double m_jiggleDirection = 0;
    std::pair<long, long> m_stuckAt{-1, -1};
    // The target fired on, its health and since when it has lost none (for
    // the person, since when the fire has brought no kill on a target it
    // has fired on since the last kill, the kill count then and those
    // targets); the targets found out of reach, until when.
    double m_aimId = -1, m_aimHp = 0, m_aimKills = 0;
    std::set<double> m_firedOn;
    int64_t m_aimSince = 0;
    std::map<double, int64_t> m_missed;
    // The way back from enemies and until when it is kept.
    double m_awayDirection = -1;
    int64_t m_awayUntil = 0;
    // Whether the hunt for a better gun is on.
    bool m_weaponHunt = false;
    // The step each portal was last come near (see kPortalReached).
    std::map<int32_t, int64_t> m_portalVisits;
    // The weapon in hand (its code).
    int m_weapon = 0;
    // Where each enemy stood at the last step, by id.
    std::map<double, std::pair<double, double>> m_enemyAt;
    // Points ahead of where the player stuck, walls to the routes.
    std::vector<std::pair<double, double>> m_learned;
    std::vector<std::string> m_trace;
    // Whether each drive's course is printed as it goes.
    bool m_log = false;
    // What the walk made for last ("an enemy", "a health pack" ...).
    std::string m_goal;

    // The enemies known this step.
    std::vector<Seen> m_seen;
    // The person's sight: what it saw at each of the last steps (the
    // enemies; the ids of pickups and portals), oldest first; the enemies
    // out of sight where they were last seen; the ids of the things and
    // solids known; the solids' boxes by id; the cells that were in view.
    struct Sight {
        double x, y;  // where the player stood
        std::vector<Seen> enemies;
        std::vector<int32_t> things;
    };
    std::deque<Sight> m_sight;
    std::map<double, Seen> m_remembered;
    std::set<int32_t> m_knownThings, m_knownSolids;
    std::map<int32_t, Box> m_solidBoxes;
    // The live solids as Look found them this step, whether the player
    // knows each (its box is drawn on the grids), the ones it does not yet
    // know (their places in m_live) and how many it knows. The lists are
    // made anew only when the live solids change: a solid once known stays
    // known, and a box once read is kept, so each step looks only at the
    // solids still unknown.
    struct LiveSolid {
        CInstance* instance;
        int32_t id;
        bool known;
        Box box;  // read only while unknown
    };
    // The parts of each solid not yet known whole that the screen has shown
    // (by id): a long wall is learnt as far as it was drawn. Overlapping
    // parts of one band (the same two edges across) are kept as one.
    std::map<int32_t, std::vector<Box>> m_solidParts;
    // Counts every change of what is known of the solids, so that the grids
    // are built anew when it moves.
    size_t m_knownChanges = 0;
    std::vector<LiveSolid> m_live;
    std::vector<size_t> m_unknown;
    size_t m_liveKnown = 0;
    std::vector<uint8_t> m_viewed;
    int32_t m_viewedCols = 0, m_viewedRows = 0;
    // The person's aim error (degrees) and its generator, apart from the
    // game's.
    std::mt19937 m_aimRandom;
    double m_aimError = 0;
};
