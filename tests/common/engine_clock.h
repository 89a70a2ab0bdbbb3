// Clocks for tests: the engine owns the clock it runs on, so a test hands it
// one and keeps a reference to drive it.
#pragma once

#include <memory>
#include <utility>

#include "engine/runtime/platform_services.h"
#include "engine/runtime/timing.h"
#include "platform/clock.h"

// Makes a clock of type C, hands it to the engine, takes the engine's time
// base from it and returns it (valid until the engine's clock is replaced).
template <typename C = VirtualClock, typename... Args>
C& UseClock(Args&&... args) {
    auto clock = std::make_unique<C>(std::forward<Args>(args)...);
    C& held = *clock;
    Engine_SetClock(std::move(clock));
    Timing_Init();
    return held;
}

// Back to the system clock.
inline void UseSystemClock() {
    Engine_SetClock(nullptr);
    Timing_Init();
}
