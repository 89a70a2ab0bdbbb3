// What effects give the modules below them: the particle shapes' look-up of
// their replacement images once a data file's chunks are read.
#pragma once

void Effects_Install();
