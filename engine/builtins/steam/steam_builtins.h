// The Steam built-ins ("steam_" names): the scripts' whole view of Steam.
// Each tests whether Steam is running; without it every one answers its
// failure value (-1 for most, 0, "", or the 64-bit -1; two write nothing)
// and reads no argument.
#pragma once

// Starts Steam with the data file's application id, then registers the
// family in its fixed order (overlay and user, cloud files, statistics and
// leaderboards, workshop items) whether Steam started or not.
void InitSteamFunctions();
