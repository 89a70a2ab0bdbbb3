// InitVTLFunctions, which registers the built-in families of the first and
// second built-in libraries in their fixed order, each entry marked with its
// family's label, and the listing of the table it fills.
//
// Each family declares its registration in its own folder's header. A
// family's registration keeps its established name, of one of three forms:
// Init<Family>Functions, Register<Family>Functions, or, for the ones the
// graphics module names, GR_<Subject>_Register_Builtins. The parts a
// family's registration calls in turn are all Register<Family><Part>Functions.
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

// The table as registered, one line per entry in table order: the label of
// the family that registered it, its name, its argument count and the name
// of the first earlier entry sharing its function, joined by tabs (a field
// is empty for an entry outside the families or with a function of its own).
std::string BuiltinFamilies_Listing();
