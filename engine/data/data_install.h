// What the data loader and the resource tables give the modules below them:
// timeline names and the abort-on-every-error option for error reports, and
// the timeline and shader name lookups of constants.
#pragma once

void Data_Install();
