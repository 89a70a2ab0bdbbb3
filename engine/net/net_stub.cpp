#include "engine/net/net_stub.h"

void Steam_Tick() {}
void Steam_Shutdown() {}
void InitSteamFunctions() {}
