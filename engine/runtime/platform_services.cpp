/*
 * Holds the one platform record and picks the clock and HTTP client on each call, so a returned
 * reference must not be kept past a swap or release.
 */
#include "engine/runtime/platform_services.h"

CEngine Engine;

Clock& Engine_Clock() {
    // Never destroyed: threads may still read time during process exit.
    static SystemClock* systemClock = new SystemClock;
    return Engine.clock ? *Engine.clock : *systemClock;
}

IHttpClient& Engine_Http() {
    // release() gives up ownership, so the fallback client is never destroyed.
    static IHttpClient* offline = HttpClient_CreateNull().release();
    return Engine.http ? *Engine.http : *offline;
}

void Engine_SetClock(std::unique_ptr<Clock> clock) {
    Engine.clock = std::move(clock);
}

void Engine_ReleasePlatform() {
    if (Engine.audioOut) Engine.audioOut->Close();
    if (Engine.video) Engine.video->Close();
    if (Engine.gamepads) Engine.gamepads->Close();
    Engine.gamepads.reset();
    Engine.audioOut.reset();
    if (Engine.audioIn) Engine.audioIn->Close();
    Engine.audioIn.reset();
    Engine.video.reset();
    Engine.clock.reset();
    Engine.http.reset();
}
