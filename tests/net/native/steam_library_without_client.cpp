// A client library with every entry point the Steam layer resolves, whose
// client is not running: loading it works, starting the client fails.
extern "C" {

bool SteamAPI_Init() {
    return false;
}
bool SteamAPI_InitSafe() {
    return false;
}
void* SteamClient() {
    return nullptr;
}
void SteamAPI_RunCallbacks() {}
void SteamAPI_Shutdown() {}
int SteamAPI_GetHSteamUser() {
    return 0;
}
int SteamAPI_GetHSteamPipe() {
    return 0;
}
void SteamAPI_RegisterCallback(void*, int) {}
void SteamAPI_UnregisterCallback(void*) {}
void SteamAPI_RegisterCallResult(void*, unsigned long long) {}
void SteamAPI_UnregisterCallResult(void*, unsigned long long) {}
}
