// What the runtime core gives the platform layers below it: the log console
// their reports go to.
#pragma once

void Runtime_Install();
