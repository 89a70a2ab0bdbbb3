// The pickup spawner's restart, shared with the power-ups: whenever a
// power-up goes, every spawner waits a fresh random(30) steps before its
// long countdown.
#pragma once

class CInstance;

// alarm[1] = random(30). A draw below 0.5 rounds to 0, which never fires:
// that spawner then waits for the next power-up to go.
void PickupSpawner_Restart(CInstance* self, CInstance* other);
