// What start-up and shutdown ask of files and buffers beyond what exists in
// this folder (stand-in until they are built): the built-in families they
// register and the slots they close at shutdown.
#pragma once

// Built-in families: "File..", "Buffers.." (the buffer_* part).
void RegisterFileFunctions();
void RegisterBufferFunctions();
// Shutdown: the binary-file slots are closed; every buffer is freed.
void FileBin_CloseAll();
void Buffer_FreeAll();
