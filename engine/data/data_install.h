// What the data loader and the resource tables give the modules below them:
// timeline names and the abort-on-every-error option for error reports, and
// the timeline and shader name lookups of constants. And the module's reset.
#pragma once

void Data_Install();
// The game's options, the options file's values and the loader's records
// (the first data file, the working directory) as a fresh process has them.
void Data_Reset();
