// The pickup spawner's restart, shared with the power-ups: whenever a
// power-up goes, every spawner waits a fresh random(30) steps before its
// long countdown.
#pragma once

class CInstance;

// alarm[1] = random(30), at least 1: an alarm of 0 would never fire, and the
// spawner would stay idle until another power-up went.
void PickupSpawner_Restart(CInstance* self, CInstance* other);
