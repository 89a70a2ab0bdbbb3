// Stand-in for the part of the application shell not built yet: the cached
// game directory.
#pragma once

// The cached game directory is computed again on its next use (shutdown).
void GameDirectory_Invalidate();
