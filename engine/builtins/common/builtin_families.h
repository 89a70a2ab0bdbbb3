// The built-in families of the first and second built-in libraries, one
// registration function each, and InitVTLFunctions, which registers them all
// in their fixed order, each entry marked with its family's label.
#pragma once

#include <string>

#include "engine/script/builtin_functions.h"

// Registers every built-in family in its fixed order, each announced by its
// label on the debug console ("HighScore..", "Game.." ... "Zeko..", "Fini").
// The data file's header scan calls it.
void InitVTLFunctions();

// Where the last registration put the families in the table: positions
// [start, end), the first of them being firstFunction.
struct CBuiltinFamilies {
    int32_t start = 0;
    int32_t end = 0;
    BuiltinFunction firstFunction = nullptr;
};
extern CBuiltinFamilies BuiltinFamilies;

void InitGameFunctions();  // "Game.."
void InitMathFunctions();  // "Math.."

// The table as registered, one line per entry in table order: the label of
// the family that registered it, its name, its argument count and the name
// of the first earlier entry sharing its function, joined by tabs (a field
// is empty for an entry outside the families or with a function of its own).
std::string BuiltinFamilies_Listing();

// Empties the table, starts a new name map and registers every built-in
// variable: the instance variables (x is 0, y is 1), then the globals, which
// end with the operating-system variables. Called once before the data file
// is read.
void InitBuiltinVariables();
