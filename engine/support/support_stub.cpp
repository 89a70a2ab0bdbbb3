// File and buffer calls of start-up and shutdown (stand-in).
#include "engine/support/support_stub.h"

void RegisterFileFunctions() {}
void RegisterBufferFunctions() {}
void FileBin_CloseAll() {}
void Buffer_FreeAll() {}
