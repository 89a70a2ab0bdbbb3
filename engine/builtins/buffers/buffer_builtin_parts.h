// Internal header of the buffer built-ins: the argument checks shared by the
// family's files and the registration of its two halves.
#pragma once

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"

class CInstance;

#define BUFFER_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// The buffer of argument n, or null after "Illegal Buffer Index %d".
IBuffer* BufferArg(RValue* args, int n);

// The file, asynchronous, digest, encoding, surface, vertex and compression
// built-ins (buffer_file_functions.cpp), registered with the rest of the
// family in its order.
BUFFER_BUILTIN(F_BufferSave);
BUFFER_BUILTIN(F_BufferSaveExt);
BUFFER_BUILTIN(F_BufferLoad);
BUFFER_BUILTIN(F_BufferLoadExt);
BUFFER_BUILTIN(F_BufferLoadPartial);
BUFFER_BUILTIN(F_BufferSaveAsync);
BUFFER_BUILTIN(F_BufferLoadAsync);
BUFFER_BUILTIN(F_BufferAsyncGroupBegin);
BUFFER_BUILTIN(F_BufferAsyncGroupEnd);
BUFFER_BUILTIN(F_BufferAsyncGroupOption);
BUFFER_BUILTIN(F_BufferMD5);
BUFFER_BUILTIN(F_BufferSHA1);
BUFFER_BUILTIN(F_BufferBase64Encode);
BUFFER_BUILTIN(F_BufferBase64Decode);
BUFFER_BUILTIN(F_BufferBase64DecodeExt);
BUFFER_BUILTIN(F_BufferGetSurface);
BUFFER_BUILTIN(F_BufferSetSurface);
BUFFER_BUILTIN(F_BufferCreateFromVertexBuffer);
BUFFER_BUILTIN(F_BufferCreateFromVertexBufferExt);
BUFFER_BUILTIN(F_BufferCopyFromVertexBuffer);
BUFFER_BUILTIN(F_BufferCompress);
BUFFER_BUILTIN(F_BufferDecompress);
