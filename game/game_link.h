// The compiled game's entry: the link record the runner loads the data file
// with (compiled function table in code-index order, name records, the
// stack-trace top).
#pragma once

#include "engine/script/compiled_link.h"

void CompiledGame_GetLink(CompiledGameLink* link);
