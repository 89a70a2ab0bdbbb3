// Internal header of the built-in variable families.
//
// Shared by the files that define the built-in variables: result helpers,
// the setter conversions that go beyond builtin_variables.h, and the
// registration of each family, called in table order.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_variables.h"

// A number result (flags 0); true.
inline bool BuiltinResult(RValue* out, double value) {
    *out = RValue::Real(value);
    return true;
}
// The undefined value; true.
inline bool BuiltinUndefined(RValue* out) {
    out->ReleaseAndClear();
    return true;
}
// A new string holding a copy of the text (null: a string with no text); true.
bool BuiltinText(RValue* out, const char* text);

// The string a caption or error-text variable keeps for a written value,
// with one reference for the caller: a string value's own string (shared),
// else a new string holding the value's text form (null only for a string
// value without a string record).
RefString* Builtin_CaptionString(const RValue* value);

// The nearest integer to the value first narrowed to single precision.
inline int32_t BuiltinValue_FNearest(const RValue* value) {
    return NearestToInt32(static_cast<double>(BuiltinValue_Float(value)));
}

// Steps per second of the game: the frame rate in second-generation games,
// else the current room's speed (30 outside a room).
double Builtin_GameRate();

// The two families, in the order InitBuiltinVariables calls them; the global
// registration first records the count as FirstGlobalBuiltin.
void RegisterInstanceVariables();
void RegisterGlobalVariables();

// Instance variables (ids from 0): position and motion, identity, alarms,
// flags and depth, bounding box, sprite and image, path and timeline, values
// common to all instances; then the physics properties; then the rest and
// the layer.
void RegisterInstanceMotionVariables();
void RegisterPhysicsVariables();
void RegisterInstanceLayerVariables();
// Global variables: arguments, fixed values, room and run state, game
// information; room properties, backgrounds and views; input and display;
// time, events and errors.
void RegisterArgumentAndRunVariables();
void RegisterRoomVariables();
void RegisterInputAndDisplayVariables();
void RegisterTimeAndEventVariables();
