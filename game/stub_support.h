// What the generated stand-in bodies of not-yet-written game functions share
// (game/stubs.txt lists them): a log line at a stub's first call, and the
// default drawing their draw events fall back on.
#pragma once

class CInstance;

// Logs "Game function NAME is a stub" the first time *called is false, then
// sets it.
void GameStub_FirstCall(bool* called, const char* name);
// The instance's sprite at its frame, position, scales, angle, colour and
// alpha, as an instance without a draw event is drawn.
void GameStub_DrawDefault(CInstance* self);
