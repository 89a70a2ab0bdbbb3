// Stand-ins for Steam, replaced when it is built in this folder. No Steam
// connection exists yet, so each call does nothing.
#pragma once

// Per-frame service: Steam callbacks run.
void Steam_Tick();
// Shutdown: Steam shut down.
void Steam_Shutdown();
// Built-in family: steam_* (after Steam starts).
void InitSteamFunctions();
