// What rendering gives the modules below it: surface pixels for the buffer
// built-ins.
#pragma once

void Graphics_Install();
