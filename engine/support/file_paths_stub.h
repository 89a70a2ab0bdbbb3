// Path helpers (stand-in until files are built in this folder).
#pragma once

#include <cstdint>

// A new copy (memory manager; the caller frees it) of the temporary
// directory: $TMPDIR when set and not empty, else "/tmp/"; ends in "/".
char* GetTempDirectory();
// A new copy (the caller frees it) of the part of the path before its last
// "\" or "/", the separator excluded; "" when the path has neither or starts
// with it; null for a null path.
char* FilenamePath(const char* path);
