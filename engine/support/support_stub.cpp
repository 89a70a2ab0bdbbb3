// File, buffer and ds calls of start-up and shutdown (stand-in).
#include "engine/support/support_stub.h"

void RegisterFileFunctions() {}
void RegisterDataStructureFunctions() {}
void RegisterBufferFunctions() {}
void FileBin_CloseAll() {}
void Buffer_FreeAll() {}
