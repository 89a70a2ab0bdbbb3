// The Misc family ("Misc.."): the built-ins that belong to no asset kind.
// So far it holds the event built-ins, which run object events on a script's
// own initiative.
#pragma once

#include "engine/runtime/rvalue.h"

class CInstance;

// Registers the family in its fixed order.
void InitMiscFunctions();

// The event built-ins (event_functions.cpp). None writes a result.
#define MISC_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

MISC_BUILTIN(F_EventInherited);      // event_inherited()
MISC_BUILTIN(F_EventPerform);        // event_perform(type, number)
MISC_BUILTIN(F_EventUser);           // event_user(n)
MISC_BUILTIN(F_EventPerformObject);  // event_perform_object(object, type, number)
