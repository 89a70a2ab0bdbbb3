/*
 * Every body is empty, so callers link and nothing happens.
 */
#include "engine/net/net_stub.h"

void Network_Process() {}
void Network_Shutdown() {}
void Debug_AddTag(int32_t, const char*) {}
void Debug_Update() {}
void Debug_InitRemoteInterface() {}
void InitNetworkingFunctions() {}
