/*
 * Holds the one RunState object, its reset and start-up values, and the setters that raise the
 * run-out events.
 */
#include "engine/run/run_state.h"

#include <initializer_list>

#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"

CRunState RunState;

void RunState_Reset() {
    // Assigning a fresh CRunState below drops the pointers, so the references held here must be
    // given back first.
    for (RefString* caption :
         {RunState.captionScore, RunState.captionLives, RunState.captionHealth}) {
        if (caption) caption->Release();
    }
    RunState = CRunState{};
}

void RunState_Init() {
    RunState_Reset();
    RValue caption;
    MakeStringValue(&caption, "Health: ");
    RunState.captionHealth = caption.pString;
    // RunState takes its own reference, which RunState_Reset releases.
    ++RunState.captionHealth->m_RefCount;
}

void RunState_SetLives(int32_t lives) {
    const int32_t old = RunState.lives;
    RunState.lives = lives;
    // The new value is already stored when the events run: 1 to 0 fires, 0 to -1 does not.
    if (old > 0 && lives <= 0) PerformEventAll(EVENT_OTHER, EVENT_OTHER_NO_MORE_LIVES);
}

void RunState_SetHealth(double health) {
    const double old = RunState.health;
    RunState.health = health;
    // The negated test also counts NaN as run out.
    if (old > 0.0 && !(health > 0.0)) PerformEventAll(EVENT_OTHER, EVENT_OTHER_NO_MORE_HEALTH);
}
