// The built-in constants: the fixed table of named values the built-in
// families define (colours, key codes, event types, enumerations), entered
// into the constant registry at start-up.
#pragma once

// Adds the built-in constant table, then the platform constants.
void RegisterBuiltinConstants();
