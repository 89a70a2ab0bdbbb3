#include "platform/sdl_events.h"

#include <SDL2/SDL.h>

CSdlEventPump SdlEventPump;

void SdlEvents_Pump() {
    SDL_PumpEvents();
    ++SdlEventPump.pumps;
}

void SdlEvents_DropDeviceEvents() {
    // 0x600..0x6ff: joystick, then game controller events.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
}
