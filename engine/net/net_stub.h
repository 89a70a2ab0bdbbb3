// Stand-ins for networking, Steam and the remote debugger, replaced when they
// are built in this folder. No socket, Steam connection or debugger exists
// yet, so each call does nothing.
#pragma once

#include <cstdint>

// Per-frame services: sockets and servers are polled; Steam callbacks run.
void Network_Process();
void Steam_Tick();
// Shutdown: every socket and server destroyed; Steam shut down.
void Network_Shutdown();
void Steam_Shutdown();
// The remote debugger: a tag recorded for the current frame, the service at
// the end of every main tick, and its start-up step.
void Debug_AddTag(int32_t kind, const char* text);
void Debug_Update();
void Debug_InitRemoteInterface();
// Built-in families: network_* ("Networking.."), steam_* (after Steam starts).
void InitNetworkingFunctions();
void InitSteamFunctions();
