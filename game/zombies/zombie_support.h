// What the zombie kinds share: the HUD's speed level and the two formulas
// built on it, the mode tests, the target (a player id, or the supply
// crate's object index in defence) and its position, the death that leaves a
// corpse, the mission alert with its one ring of neighbours, the idle sway,
// the choice of the next target, the separation of overlapping zombies and
// the flat drawing of a body.
//
// A target that no longer exists (a player destroyed, no supply crate) is
// never read: the zombie stands until its next end step chooses again.
#pragma once

#include <cstdint>

#include "game/game_support.h"
#include "game/player/player_support.h"

namespace zombies {

using gamesupport::kEpsilon;

constexpr double kWhite = 16777215;
constexpr double kRed = 255;
constexpr int32_t kNoone = -4;
constexpr double kAlertRing = 96;
constexpr double kArenaChargeRange = 150;
constexpr double kArenaChargeUntilScore = 150;
constexpr double kSpawnScale = 0.6;

// zombie_speed of the first HUD (0 without one).
double ZombieSpeed(CInstance* self, CInstance* other);
// image_speed = (zombie_speed + attack) * 0.5 / 5.
double AnimationSpeed(CInstance* self, CInstance* other, double attack);
// (attack + zombie_speed / 2) / (slow + 1): the length of one walking step.
double StepLength(CInstance* self, CInstance* other);
bool Mission();
bool Defence();
bool Paused();
double Score(CInstance* self);
double MissionHp();  // 75 + 2 * global.map: a mission zombie's full health

int32_t ToId(const RValue& value);
bool Exists(CInstance* self, CInstance* other, int32_t target);
// The position of the target in `player`; false when it does not exist.
bool TargetPosition(CInstance* self, CInstance* other, double* x, double* y);
// distance_to_object(target): bounding boxes; 1000000 when nothing is there.
double DistanceTo(CInstance* self, CInstance* other, int32_t target);
// No solid instance crosses the line from the caller to (x, y).
bool ClearLine(CInstance* self, CInstance* other, double x, double y, bool precise);
RValue Create(CInstance* self, CInstance* other, double x, double y, int32_t object);
void DestroySelf(CInstance* self, CInstance* other);
void Destroy(CInstance* self, CInstance* other, int32_t target);
double Random(CInstance* self, CInstance* other, double range);
void Squish(CInstance* self, CInstance* other);

// An arena zombie's spawn animation, its master set to the caller.
void StartSpawnAnimation(CInstance* self, CInstance* other);
// The mission or arena start that walking, ranged, crawling and exploding
// zombies share (direction first, so forced randoms line up).
void CreateCommon(CInstance* self, CInstance* other, double missionScale, double arenaHp);
// zombie_sprite from ceil(random(3)): 3, 2, anything else.
void ChooseSprite(CInstance* self, CInstance* other, const int32_t (&sprites)[3]);
// The first target: the supply crate in defence, else the nearest player.
void FirstTarget(CInstance* self, CInstance* other);

// The kill's record (and the squish of a burst): skipped when the bomb
// power-up marked the zombie, since the bomb records its kills itself. The
// mark is a flag of its own: a bombed zombie hit again before it dies still
// records nothing.
void CountKill(CInstance* self, CInstance* other, bool squish);
// score + 1, then the wave-end test (which reads the new score).
void ScoreKill(CInstance* self, CInstance* other);
// Destroys the caller, counts its kill and leaves a corpse.
void DieLeavingCorpse(CInstance* self, CInstance* other);
// One potential-field step toward the target, around solids.
void WalkToTarget(CInstance* self, CInstance* other);
// The grow-in while the spawn animation holds the zombie.
void Grow(CInstance* self, double limit);

// Missions, while not attacking: the alert test (hurt, or a player inside
// the range box) and, alerted, the ring of zombies within 96; then the sway.
// Player 2's box counts in co-op: `global.coop` above 0.5, or with
// `coopWhole` its whole part at least 1 (the crawler's test).
void MissionAlertAndSway(CInstance* self, CInstance* other, bool coopWhole = false);
// Arenas before 150 kills: attack only within 150 of the target.
void ArenaCharge(CInstance* self, CInstance* other, double distance);
// The nearest player, falling back on player 1 and then player 2 when the
// chosen one is down; the supply crate in defence when `crateInDefence`.
void ChooseTarget(CInstance* self, CInstance* other, bool crateInDefence);
// The higher id of two overlapping zombies steps back, and only when the
// other moved on both axes in this step.
void Separate(CInstance* self, CInstance* other);
// The close-range rule of ranged and crawling zombies: within 30 with a
// clear line the zombie faces its target and stops.
void CloseRange(CInstance* self, CInstance* other, double distance);

// Lighting off, translation to (x, y, height), the sprite at the origin with
// the shade, lighting on again (left off with `lightingStaysOff`, for a
// caller that draws more before switching it on).
void DrawBody(CInstance* self, CInstance* other, double sprite, double height, double scale,
              double angle, bool lightingStaysOff = false);
double Shade(CInstance* self, CInstance* other);

}  // namespace zombies
