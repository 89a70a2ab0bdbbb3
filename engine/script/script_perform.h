// Running a script by index (stand-in until scripts are built in this
// folder): timeline moments that name a script call it.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// Runs script index with self, other and argc arguments, which the call
// consumes. False for an index that names no script; here every index does.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                    RValue* args);
