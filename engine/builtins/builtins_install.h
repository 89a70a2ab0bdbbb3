// What the built-ins give the modules below them: the registration of every
// built-in family for the header scan, and the end of a launched game for
// fatal errors.
#pragma once

void Builtins_Install();
