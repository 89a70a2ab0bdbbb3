// Path helpers and the asynchronous-event map id that the built-in variables
// use (stand-in until files and asynchronous events are built in this folder).
#pragma once

#include <cstdint>

// A new copy (memory manager; the caller frees it) of the temporary
// directory: $TMPDIR when set and not empty, else "/tmp/"; ends in "/".
char* GetTempDirectory();
// A new copy (the caller frees it) of the part of the path before its last
// "\" or "/", the separator excluded; "" when the path has neither or starts
// with it; null for a null path.
char* FilenamePath(const char* path);

// The id of the ds map offered to the asynchronous event being performed, -1
// outside one.
extern int32_t AsyncLoadMap;
