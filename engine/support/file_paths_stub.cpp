// Path helpers (stand-in until the file built-ins are built in this folder).
#include "engine/support/file_paths_stub.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/runtime/string_values.h"

char* GetTempDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    // The fallback also covers an empty variable, so dir has at least one character and back()
    // below is valid.
    std::string dir = (tmp && *tmp) ? tmp : "/tmp/";
    if (dir.back() != '/') dir += '/';
    return DuplicateString(dir.c_str());
}

char* FilenamePath(const char* path) {
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    // Even the empty result is a fresh copy, so the caller frees every non-null result the same
    // way.
    if (!last || last == path) return DuplicateString("");
    return DuplicateString(std::string(path, static_cast<size_t>(last - path)).c_str());
}
