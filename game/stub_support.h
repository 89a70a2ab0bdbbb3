// What the generated stand-in bodies of not-yet-written game functions share
// (game/stubs.txt lists them): a log line at a stub's first call, a count of
// its calls for tests, and the default drawing their draw events fall back on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CInstance;
struct RValue;

// Counts a call of the stub named (its __func__, whose address stays the
// same for the run); the first call logs "Game function NAME is a stub".
// While recording is on, a script stub's call is also kept as
// "NAME arg arg ..." (numbers, texts in quotes; other values as "?").
void GameStub_Called(const char* name, int argc = 0, RValue** args = nullptr);
void GameStub_Record(bool on);
const std::vector<std::string>& GameStub_Recorded();
// Calls of the stub of that name since the last reset (0 for a name never
// called).
int64_t GameStub_CallCount(const char* name);
// Forgets the counts, the logged names and the recorded calls.
void GameStub_ResetCounts();
// The instance's sprite at its frame, position, scales, angle, colour and
// alpha, as an instance without a draw event is drawn.
void GameStub_DrawDefault(CInstance* self);
