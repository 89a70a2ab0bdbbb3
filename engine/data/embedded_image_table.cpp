// This runner's embedded image table: its bytes are written at build time
// (tools/imagetable), so nothing is made when the runner starts.
#include <cstddef>
#include <cstdint>

#include "engine/data/embedded_images.h"

extern const size_t kEmbeddedImageTableSize;
extern const uint8_t kEmbeddedImageTable[];

const uint8_t* EmbeddedImages_RunnerTable(size_t* size) {
    if (size) *size = kEmbeddedImageTableSize;
    return kEmbeddedImageTable;
}

void EmbeddedImages_InitRunnerTable() {
    EmbeddedImages_InitWhenWanted(EmbeddedImages_RunnerTable);
}
