// The runner's built-in variables as properties of the script object
// runtime: the global-scope ones on the vt object (made with the
// environment), every other one as an accessor property of each game
// instance, and the scope chain through which bytecode names reach them
// (the global object, then the vt object).
#pragma once

class ZKObjectBase;

// After the environment is built: the scope chain, and the accessor pairs
// that every new instance will share (kept alive by an internal property
// of the global object).
void JS_LinkBuiltinVariables();
// Gives a new instance one enumerable accessor property per instance
// built-in variable (the hook of instance creation).
void JS_AddInstanceAccessors(ZKObjectBase* instance);
