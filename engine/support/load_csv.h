// The loader behind load_csv: a comma-separated text file into a new ds grid.
#pragma once

#include <cstdint>

// Reads name from the save area, else the bundle. One grid row per line break
// (a carriage return and line feed together count once; text after the last
// line break is not loaded); the width is the field count of the first line.
// Fields may be quoted: a double quote at the start of a field opens it, one
// followed by a comma or the end of the line closes it, and a doubled quote
// inside stands for one. Every field becomes a string cell; cells of missing
// fields, and every cell of an empty line, keep their initial value 0.
// Returns the grid's index, or -1 when the file is missing, empty or has no
// line break, or (with a line on the log console) when the grid would have
// far more cells than the text has fields.
int32_t Support_LoadCsv(const char* name);
