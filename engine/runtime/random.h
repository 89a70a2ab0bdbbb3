// The process-wide pseudo-random generator: WELL512a (32-bit form), seeded
// through a linear congruential sequence. Every draw from any caller advances
// the one shared sequence. Main thread only; no lock.
#pragma once

#include <cstdint>

// Keeps seed (readable with GetRandomSeed) and refills the state from it.
// Returns seed.
int32_t SeedRandom(int32_t seed);
// The seed last given to SeedRandom; 0 at start.
int32_t GetRandomSeed();
// The next 32-bit output.
uint32_t NextRandom();
// u * 2^-32 * x for the next output u: in [0, x) for positive x.
double RandomReal(double x);
// The next output modulo |n|; n = 0 gives 0 (the draw still happens).
uint32_t RandomInt(int32_t n);
// A non-negative 63-bit draw from the next two outputs: the first gives the
// low 32 bits, the second, its top bit cleared, the high 31.
int64_t RandomInt63();
// Picks the older tempering mask. Both masks differ only in bits the shifted
// value never has, so the outputs are the same either way.
void SetOldRandomMode(bool old);
bool GetOldRandomMode();
// A repeatable run (the runner was given a fixed seed): whatever would seed
// the generator from the clock takes its seed from the generator instead, so
// the run still draws the same numbers every time.
void SetRandomRepeatable(bool repeatable);
bool GetRandomRepeatable();
