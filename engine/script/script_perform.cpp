// Script calls by index (stand-in until scripts are built in this folder):
// there is no script table yet, so no index names a script.
#include "engine/script/script_perform.h"

bool Script_Perform(int32_t, CInstance*, CInstance*, int32_t, RValue*, RValue*) {
    return false;
}
