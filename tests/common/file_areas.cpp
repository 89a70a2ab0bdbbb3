/*
 * Both directories point at the TempDir members, which outlive the destructor body that resets
 * them.
 */
#include "tests/common/file_areas.h"

#include "engine/support/save_area.h"

ScopedFileAreas::ScopedFileAreas() {
    SaveArea_SetDirectory(save.Path().c_str());
    Bundle_SetDirectory(bundle.Path().c_str());
}

ScopedFileAreas::~ScopedFileAreas() {
    SaveArea_SetDirectory(nullptr);
    Bundle_SetDirectory(nullptr);
}
