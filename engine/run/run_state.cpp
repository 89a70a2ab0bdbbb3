#include "engine/run/run_state.h"

#include <initializer_list>

#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"

CRunState RunState;

void RunState_Reset() {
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
    ++RunState.captionHealth->m_RefCount;
}
