// Results that built-ins of several families write alike.
//
// An instance is yielded as its id, a real. Where there is none the result is
// a number of the built-in's own: -4 (noone) for the searches, -1 for a
// creation that made nothing. With the script-object switch on, the creation
// built-ins and instance_find yield an object value holding the instance
// instead (holding nothing when there is none); all others yield ids in
// both modes.
#pragma once

class CInstance;
struct RValue;

// The instance's id as a real, or none without an instance.
void Builtin_SetInstanceResult(RValue& result, const CInstance* instance, double none = -4.0);
// With the script-object switch on, an object value holding the instance
// (null without one); otherwise as Builtin_SetInstanceResult.
void Builtin_SetInstanceObjectResult(RValue& result, CInstance* instance, double none);
