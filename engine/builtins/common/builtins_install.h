// What the built-ins give the modules below them: the registration of every
// built-in family for the header scan, the end of a launched game for fatal
// errors, and the frame loop's HTTP poll (the HTTP built-ins' requests).
#pragma once

void Builtins_Install();
