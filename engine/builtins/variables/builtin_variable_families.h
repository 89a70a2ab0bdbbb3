// The built-in variables: the instance and global variables the runner
// defines, entered into the variable table at start-up.
#pragma once

// Empties the table, starts a new name map and registers every built-in
// variable: the instance variables (x is 0, y is 1), then the globals, which
// end with the operating-system variables. Called once before the data file
// is read.
void InitBuiltinVariables();
