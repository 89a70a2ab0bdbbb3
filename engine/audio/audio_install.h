#pragma once

// Fills the hooks of lower modules that reach the sound engine.
void Audio_Install();
