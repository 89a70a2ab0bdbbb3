// Stand-ins for networking and the remote debugger, replaced when they are
// built in this folder. No socket or debugger exists yet, so each call does
// nothing.
#pragma once

#include <cstdint>

// Per-frame service: sockets and servers are polled.
void Network_Process();
// Shutdown: every socket and server destroyed.
void Network_Shutdown();
// The remote debugger: a tag recorded for the current frame, the service at
// the end of every main tick, and its start-up step.
void Debug_AddTag(int32_t kind, const char* text);
void Debug_Update();
void Debug_InitRemoteInterface();
// Built-in family: network_* ("Networking..").
void InitNetworkingFunctions();
