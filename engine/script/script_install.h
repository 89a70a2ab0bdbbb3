// What script execution gives the runtime core below it: the error report
// that raised runtime errors go to, and the variable-name registry that gives
// objects their slots.
#pragma once

void Script_Install();
