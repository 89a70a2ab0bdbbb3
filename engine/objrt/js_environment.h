// The global environment of the script object runtime, built once per game
// load when the data file switches the runtime on: the global object's
// prototype and values, the vt object over the runner's built-in functions,
// constants and global built-in variables, and the constructors and
// prototypes of Object, Function, Array, String, Boolean, Number, Math and
// the error types.
#pragma once

// Builds the environment on the runner's global object (which must exist).
void JS_InitGlobalEnvironment();
// True for the names of built-in variables that the vt object exposes.
bool JS_IsExposedBuiltinVariable(const char* name);
