// The activation commands behind instance_activate_* and
// instance_deactivate_*. A deactivated instance stays in its room but takes
// part in nothing: events, queries, iterations, collisions and drawing pass
// it by.
//
// The flag changes at once and the instance goes on the activation queue;
// the list update after the event phase then moves it between the room's
// active and inactive lists. Until then an instance may sit in the list that
// no longer matches its flag, so the commands walk both lists and test the
// flag. Destroyed (marked) instances are never changed.
//
// Regions: an instance lies outside the rectangle when its bounding box does
// not meet it (touching edges meet). Activation tests an instance that has
// neither a sprite nor a mask by its position instead.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

struct ActivationRegion {
    float left, top, width, height;
    // True: the instances overlapping the rectangle; false: those outside.
    bool inside;
};

// Objects or instances a special deactivation forces or keeps: each value an
// object index (matching its instances and its descendants' too) or an
// instance id.
using ActivationList = std::vector<double>;

// Every live instance deactivated; with notme the caller stays active.
void Command_DeactivateAll(CInstance* self, bool notme);
// Every live instance of the target (-1 self, -2 other, -3 all, an object
// with its descendants, an instance id).
void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target);
// The live instances inside (or outside) the region; with notme the caller
// stays active. With lists (special form): an instance that force names is
// deactivated wherever it is, then one that keep names is left active.
void Command_DeactivateRegion(CInstance* self, const ActivationRegion& region, bool notme,
                              const ActivationList* keep = nullptr,
                              const ActivationList* force = nullptr);
void Command_ActivateAll();
// -3 every instance, -1 self, -2 other (queued even when active), an object
// with its descendants, an instance id.
void Command_ActivateObject(CInstance* self, CInstance* other, int32_t target);
void Command_ActivateRegion(const ActivationRegion& region);

// The module's record: the instances a command is about to change, gathered
// before any changes (kept between calls).
struct CActivationState {
    std::vector<CInstance*> scratch;
};
extern CActivationState Activation;
