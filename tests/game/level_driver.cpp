// The automatic player (see level_driver.h).
#include "tests/game/level_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/object.h"
#include "tests/game/harness_answers.h"

using level_driver::Direction;
using level_driver::kAwayClearCornered;
using level_driver::kPi;

namespace {

// The generator's seed for every drive; LEVEL_DRIVE_SEED=n tries another.
int32_t Seed() {
    const char* seed = std::getenv("LEVEL_DRIVE_SEED");
    return seed ? static_cast<int32_t>(std::atoi(seed)) : 1;
}
// Steps of fire on one target without a hit before it counts as out of
// reach from where the player stands.
constexpr int64_t kMissedFor = 150;
// The same for a person, who sees no health fall (a pistol needs many hits).
constexpr int64_t kPersonMissedFor = 400;
// The person's aim error (AimError() degrees at most, either way) is drawn
// anew every so many steps.
constexpr int64_t kAimErrorFor = 6;
// A place the player stuck at: the point this far ahead of it becomes a
// wall to the routes.
constexpr double kLearnedAhead = 16;
// Steps a way back from enemies is kept once chosen.
constexpr int64_t kAwayFor = 10;
// The hunt for a better gun starts when every threat is farther than the
// first and stops when one comes nearer than the second.
constexpr double kWeaponHuntStart = 300, kWeaponHuntStop = 220;
// An enemy this near is a threat whatever lies between or whether it
// moves; one coming a short walk round something (ShortWalk) is one too.
constexpr double kTouching = 64;
// How much nearer in a step an enemy must come to count as coming.
constexpr double kNearing = 0.3;
// The window the pointer lies in (the harness answers 1280 x 720); the aim
// is the direction from its centre to the pointer.
constexpr double kCentreX = 640, kCentreY = 360;
// Enemies nearer than this are shot at when in sight (the person's targets,
// drawn on the screen, lie nearer: within 327 x 184 units of the player).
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
// With nothing to hunt in an arena, the full profile walks to within
// kPortalNear of the nearest portal. The person goes the round of the
// portals: to the nearest one it has not come within kPortalReached of for
// kPortalRevisit steps. Standing by one portal it would wait for ever on a
// wave held up by a zombie elsewhere (the mother walks her loop), and its
// look round for places not seen, leading away from the portal, would turn
// it back and forth across kPortalNear.
constexpr double kPortalNear = 350, kPortalReached = 250;
constexpr int64_t kPortalRevisit = 2000;
// In defence the player keeps within this distance of the crate.
constexpr double kGuard = 260;
// Weapons by preference (code, key): the rifle, the sub-machine gun, the
// shotgun, the pistols; the saw only when nothing else is owned.
constexpr int kPreferred[] = {3, 5, 4, 1, 2};
// The pickup of each weapon code.
const char* const kPickups[] = {"", "obj_pistols", "obj_saw", "obj_ak", "obj_shot_gun", "obj_smg"};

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
    // The pointer where a freshly started game has it: the aim the last
    // drive left would turn the player at the first step.
    Input("1 mouse move 0 0\n");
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
    const int32_t drawn = seed ? seed : Seed();
    SeedRandom(drawn);
    m_aimRandom.seed(static_cast<uint32_t>(drawn));
    m_aimError = 0;
    SetRandomRepeatable(true);
    // The layout number is drawn as the room before ends.
    HarnessAnswers.forcedIrandom = {static_cast<double>(randomizer)};
    GotoRoom(room);
    HarnessAnswers.forcedIrandom.clear();
    EXPECT_EQ(GlobalReal("room_randomizer"), randomizer) << room;
    StartPlay();
    // Every choice that counts steps counts them from here, not from the
    // harness's start: a drive goes the same after any other.
    m_start = steps;
    m_gridStep = -1000;
    m_trace.clear();
    m_log = std::getenv("LEVEL_DRIVE_LOG") != nullptr;
    m_goal.clear();
    m_missed.clear();
    m_aimId = -1;
    m_aimHp = 0;
    m_aimKills = 0;
    m_firedOn.clear();
    m_aimSince = 0;
    m_awayDirection = -1;
    m_awayUntil = 0;
    m_weaponHunt = false;
    m_portalVisits.clear();
    m_enemyAt.clear();
    m_learned.clear();
    blocked.clear();
    lowestHealth = lastLogged = 100;
    hadWeapon = false;
    weaponStep = -1;
    m_stuck = m_jiggle = 0;
    m_jiggleDirection = 0;
    m_stuckAt = {-1, -1};
    m_weapon = 0;
    m_floodGoals.clear();
    m_floodGrid = -1;
    m_grid = Grid{};
    m_seen.clear();
    m_sight.clear();
    m_remembered.clear();
    m_knownThings.clear();
    m_knownSolids.clear();
    m_solidParts.clear();
    m_knownChanges = 0;
    m_doors.clear();
    m_closedDoors.clear();
    m_solidBoxes.clear();
    m_live.clear();
    m_unknown.clear();
    m_liveKnown = 0;
    m_viewed.clear();
    m_viewedCols = m_viewedRows = 0;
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
    // opens before them). The person knows a door's state from the screen
    // (Look).
    if (!Person()) {
        m_closedDoors.clear();
        for (CInstance* door : Instances("obj_door"))
            if (Real(door, "d") < 1) m_closedDoors.emplace_back(Real(door, "x"), Real(door, "y"));
    }
    Look(x, y);
    const size_t solids = m_liveKnown;
    // The person's grid takes in the solids that come into view, now and
    // then.
    if (steps - m_gridStep >= 120 ||
        (solids != m_solids && (!Person() || steps - m_gridStep >= 10)))
        BuildGrids();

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
        weaponStep = static_cast<int>(steps - m_start);
    }
    for (int code = 1; code <= 5; ++code)
        Press(std::string("#") + std::to_string(48 + code), best && best != weapon && code == best);

    // The crate of a defence arena, which the hunt keeps near.
    CInstance* crate = GlobalReal("game_mode") == 2 ? First("obj_supples") : nullptr;
    const double cx = crate ? Real(crate, "x") : x, cy = crate ? Real(crate, "y") : y;

    // The enemy to fire on: in sight and in range, the nearest; in defence
    // the one nearest the crate comes first when it can be shot. The nearest
    // of all is the one backed away from.
    const Seen* aim = nullptr;
    const Seen* closest = nullptr;
    const Seen* guard = nullptr;
    double aimDistance = 1e18, closestDistance = 1e18, guardDistance = 1e18;
    std::vector<std::pair<double, double>> enemies, threats;
    std::map<double, std::pair<double, double>> seenAt;
    for (const Seen& known : m_seen) {
        const Seen* e = &known;
        const double ex = e->x, ey = e->y;
        // A zombie that has not woken (it waits for a player in its part
        // of the map) and has not moved since the last step is no danger
        // (the person knows no attack flag: to it one that stands is still).
        const double eid = e->id;
        const auto before = m_enemyAt.find(eid);
        const bool still = before != m_enemyAt.end() && before->second.first == ex &&
                           before->second.second == ey && e->attack < 0.5;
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
        const auto missed = m_missed.find(eid);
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
        // A person fires only at what the screen shows.
        if (d >= aimDistance || !seen || !e->drawn) continue;
        aimDistance = d, aim = e;
    }
    if (guard && guard != aim) {
        const double gx = guard->x, gy = guard->y;
        if (guard->drawn && std::hypot(gx - x, gy - y) <= kFireRange && InSight(x, y, gx, gy) &&
            closestDistance > kBackOff * 1.5)
            aim = guard;
    }
    m_enemyAt = std::move(seenAt);
    const bool canShoot = best != 0 && best != 2;
    // A target fired on for a while that has lost no health cannot be hit
    // from here (a corner the lines did not see, a door): the player walks
    // towards it instead for a time.
    if (aim && canShoot) {
        // The person sees no health, only the kill count: fire that has
        // killed nothing for a while counts as out of reach, and only after
        // longer. A new target starts the count afresh, but not one fired on
        // since the last kill (two zombies behind a wall not yet drawn take
        // turns as the nearest).
        const double id = aim->id, hp = aim->hp;
        if (Person()) {
            const double kills = GlobalReal("score");
            if (!m_firing || kills > m_aimKills) m_firedOn.clear();
            if (m_firedOn.insert(id).second) m_aimSince = steps;
            m_aimId = id, m_aimKills = kills;
        } else if (id != m_aimId || hp < m_aimHp) {
            m_aimId = id, m_aimHp = hp, m_aimSince = steps;
        }
        if (steps - m_aimSince > (Person() ? kPersonMissedFor : kMissedFor)) {
            m_missed[id] = steps + kMissedFor;
            // So are the others in range: the person walks towards them.
            if (Person())
                for (const Seen& e : m_seen)
                    if (std::hypot(e.x - x, e.y - y) <= kFireRange)
                        m_missed[e.id] = steps + kMissedFor;
            std::ostringstream out;
            out << "step " << steps - m_start << ": no hit on " << Object_GetName(aim->object)
                << " at (" << std::lround(aim->x) << ", " << std::lround(aim->y) << ") from ("
                << std::lround(x) << ", " << std::lround(y) << ")";
            m_trace.push_back(out.str());
            m_aimId = -1;
            aim = nullptr;
        }
    }
    if (aim && canShoot) {
        // The person's hand misses by up to AimError() degrees, drawn anew
        // every reaction time.
        if (Person() && (steps - m_start) % kAimErrorFor == 0)
            m_aimError =
                std::uniform_real_distribution<double>(-AimError(), AimError())(m_aimRandom);
        const double d = std::max(1.0, std::hypot(aim->x - x, aim->y - y));
        double ux = (aim->x - x) / d, uy = (aim->y - y) / d;
        if (Person()) {
            const double a = (Direction(x, y, aim->x, aim->y) + m_aimError) * kPi / 180;
            ux = std::cos(a), uy = -std::sin(a);
        }
        const int mx = static_cast<int>(kCentreX + ux * 300);
        const int my = static_cast<int>(kCentreY + uy * 300);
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
            for (CInstance* pack : Things("obj_health"))
                if (Real(pack, "heal") < 0.5) fetch.emplace_back(Real(pack, "x"), Real(pack, "y"));
            fetchWhat = "a health pack";
        }
        if (fetch.empty()) {
            for (CInstance* i : Things("obj_par_powerup"))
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
                 (!crate || (aim == guard && std::hypot(aim->x - x, aim->y - y) < kHold)))) {
        std::vector<std::pair<double, double>> goals;
        const char* what = "an enemy";
        bool towardsEnemies = false;
        auto add = [&](const char* object) {
            for (CInstance* i : Things(object)) goals.emplace_back(Real(i, "x"), Real(i, "y"));
        };
        if (!fetch.empty()) {
            goals = fetch;
            what = fetchWhat;
        } else if (health < kHurt && !Things("obj_health").empty()) {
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
            // One that cannot be walked to (against a wall, beyond one not
            // yet seen round) is no reason to stand: the hunt goes on.
            if (Person() && !goals.empty() && !Flood(goals)) {
                goals.clear();
                what = "an enemy";
            }
        }
        // An arena's portals open only to a player within 600 of one: with
        // nothing to hunt, the player walks up to the nearest (the person
        // to one after another).
        if (goals.empty() && hunting && enemies.empty() && !crate) {
            bool near = false;
            for (CInstance* portal : Things("obj_spawner")) {
                const double px = Real(portal, "x"), py = Real(portal, "y");
                const double d = std::hypot(px - x, py - y);
                near |= d < kPortalNear;
                if (!Person()) continue;
                if (d < kPortalReached) m_portalVisits[portal->i_id] = steps;
                const auto visit = m_portalVisits.find(portal->i_id);
                if (visit == m_portalVisits.end() || steps - visit->second > kPortalRevisit)
                    goals.emplace_back(px, py);
            }
            if (!Person() && !near) add("obj_spawner");
            what = "a portal";
        }
        if (goals.empty() && hunting) {
            if (guard && guardDistance < kGuard * 1.5)
                goals.emplace_back(guard->x, guard->y), towardsEnemies = true;
            else if (crate && std::hypot(x - cx, y - cy) > kGuard)
                goals.emplace_back(cx, cy);
            else
                goals = enemies, towardsEnemies = true;
        }
        // A person does not stand for what it cannot walk to (a zombie in a
        // pen whose gap is narrower than the routes' margin, a pack beyond a
        // wall): for enemies it goes where a shot reaches one; else, as when
        // it knows of nothing to go for, it looks round where it has not
        // been; having been everywhere it can walk to, it goes the way the
        // mini-map's rim shows the enemies beyond its reach, else looks
        // round again (an arena's zombies come and go). Not while it fires.
        std::vector<std::pair<double, double>> shootAt;
        if (Person() && (goals.empty() || (!(aim && canShoot) && !Flood(goals)))) {
            bool routed = false;
            auto tryGoals = [&](std::vector<std::pair<double, double>> next, const char* label) {
                if (routed || next.empty() || !Flood(next)) return;
                goals = std::move(next);
                what = label;
                routed = true;
            };
            if (towardsEnemies) {
                shootAt = goals;
                tryGoals(FiringPlaces(goals), "a place to shoot from");
                if (!routed) shootAt.clear();
            }
            tryGoals(Unexplored(), "a place not seen");
            // (Not before the first look round has begun.)
            if (!m_viewed.empty()) tryGoals(RimPoints(x, y), "the way the mini-map's rim points");
            if (!routed) {
                std::fill(m_viewed.begin(), m_viewed.end(), 0);
                goals = Unexplored();
                what = "a place not seen";
            }
            towardsEnemies = false;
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
                    // At a place to shoot from with no shot (the line from
                    // where it stands grazes the gap's side, the target is
                    // out of reach for a time): on towards the enemy, along
                    // the line that was clear.
                    if (direction < 0 && !shootAt.empty()) {
                        near = 1e18;
                        for (const auto& [ex, ey] : shootAt)
                            if (std::hypot(ex - x, ey - y) < near) {
                                near = std::hypot(ex - x, ey - y);
                                direction = Direction(x, y, ex, ey);
                            }
                    }
                }
                blocked.clear();
            } else if (blocked.empty()) {
                std::ostringstream out;
                out << "step " << steps - m_start << ": no route from (" << x << ", " << y
                    << ") to " << what << " (first at " << goals[0].first << ", " << goals[0].second
                    << ")";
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
                out << "step " << steps - m_start << ": stuck at (" << m_stuckAt.first << ", "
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
            m_jiggleDirection = std::fmod(direction + ((steps - m_start) % 2 ? 90 : 270), 360);
            // What stopped the player is a wall to the routes from now on:
            // its true shape (a turned mask, a corner) can reach further
            // than the boxes say.
            const double a = direction * kPi / 180;
            m_learned.emplace_back(x + std::cos(a) * kLearnedAhead,
                                   y - std::sin(a) * kLearnedAhead);
            BuildGrids();
        }
    }
    if ((steps - m_start) % 1000 == 0) {
        // Where the drive stands now and then, for a drive that stalls.
        std::ostringstream out;
        out << "step " << steps - m_start << ": at (" << std::lround(x) << ", " << std::lround(y)
            << "), health " << std::lround(health) << ", " << enemies.size()
            << " enemies, going for " << m_goal << ", walking " << std::lround(direction);
        m_trace.push_back(out.str());
    }
    if (m_log && (steps - m_start) % 5 == 0) {
        // LEVEL_DRIVE_LOG: a line every five steps, for following a drive
        // by hand (the enemies within 100 and 200 and in all).
        int within100 = 0, within200 = 0;
        for (const auto& [ex, ey] : enemies) {
            within100 += std::hypot(ex - x, ey - y) < 100;
            within200 += std::hypot(ex - x, ey - y) < 200;
        }
        std::printf(
            "%lld (%ld, %ld) health %.0f enemies %d/%d/%zu threats %zu, %s, walking %.0f%s\n",
            static_cast<long long>(steps - m_start), std::lround(x), std::lround(y), health,
            within100, within200, enemies.size(), threats.size(), m_goal.c_str(), direction,
            aim && canShoot ? ", firing" : "");
    }
    if (health < 30 && lastLogged > 30) {
        // How the player came to be low, for the failure message.
        int near = 0;
        for (const auto& [ex, ey] : enemies) near += std::hypot(ex - x, ey - y) < 200;
        std::ostringstream out;
        out << "step " << steps - m_start << ": health " << health << " at (" << x << ", " << y
            << "), " << near << " enemies within 200, walking " << direction << ", weapon "
            << weapon << (aim && canShoot ? ", firing" : "");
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
    out << "steps " << steps - m_start << ", weapon at step " << weaponStep << ", lowest health "
        << lowestHealth << ", enemies left " << Instances("obj_par_enemy").size();
    for (const std::string& t : m_trace) out << "\n  " << t;
    return out.str();
}
