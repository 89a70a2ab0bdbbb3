// Points the save area and the bundle at fresh temporary folders for one scope,
// and back to their defaults afterwards.
#pragma once

#include "tests/common/temp_dir.h"

class ScopedFileAreas {
public:
    ScopedFileAreas();
    ~ScopedFileAreas();
    ScopedFileAreas(const ScopedFileAreas&) = delete;
    ScopedFileAreas& operator=(const ScopedFileAreas&) = delete;

    TempDir save;
    TempDir bundle;
};
