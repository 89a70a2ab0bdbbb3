// The checks-enabled setting: whether the built-ins that have a validating
// and a fast form (the ds grid cell accessors and the vertex writers) run
// their validating forms, and whether the ds grid queries warn about mixed
// kinds. On by default; the game's release-mode switch turns it off
// (Runner_SetReleaseMode). The fast forms still keep their cheap tests.
#pragma once

struct CBoundsChecking {
    bool enabled = true;
};
extern CBoundsChecking BoundsChecking;

// Back to the default (every start-up).
void BoundsChecking_Reset();
