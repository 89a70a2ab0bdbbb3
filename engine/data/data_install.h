// What the data loader and the resource tables give the modules below them:
// timeline names and the abort-on-every-error option for error reports, and
// the timeline and shader name lookups of constants. And the module's reset.
#pragma once

void Data_Install();
// The game's options and the options file's values as a fresh process has
// them (the loader's own records go with its shutdown step).
void Data_Reset();
