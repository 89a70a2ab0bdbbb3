/*
 * Supplies an empty Action registration, which keeps InitVTLFunctions' table linkable.
 */
#include "engine/builtins/builtin_families_stub.h"

void InitActionFunctions() {}
