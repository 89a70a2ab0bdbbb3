// Sections: [creating and deleting] [typed access] [inspecting and changing]
// [registration]
//
// The buffer built-ins that make, read, write and inspect buffers, and the
// family's registration. A result in brackets in a comment is set before any
// check, so every failure leaves it.
#include <cstdio>

#include "engine/builtins/buffers/buffer_builtin_parts.h"
#include "engine/builtins/buffers/buffer_builtins.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"

// Resolves script arguments to buffers, checks what the buffer's own methods are not left to
// check, and passes the rest on to them. Most built-ins go through BufferArg, which reports an
// illegal index and gives null, so the caller just skips its work. The existence, type and
// alignment queries use a silent lookup instead, and deleting and copying call GetBuffer for their
// own handling. Deleting and resizing both respect m_UseCount, which must be 0 before a buffer's
// block may go or change. Registration ties the script names to these functions and to those for
// files, digests, surfaces, vertices and compression.
IBuffer* BufferArg(RValue* args, int n) {
    const int32_t index = GetArgInt32(args, n);
    IBuffer* b = GetBuffer(index);
    if (!b) RuntimeError("Illegal Buffer Index %d", index);
    return b;
}

namespace {

// The index of a plain argument kind naming a filled slot, without messages.
IBuffer* QuietBufferArg(RValue* args, int n) {
    // The kind is tested before the conversion, so an argument of another kind, such as a pointer,
    // gives null without reaching GetArgInt32.
    switch (args[n].Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return GetBuffer(GetArgInt32(args, n));
        default:
            return nullptr;
    }
}

// [creating and deleting] ------------------------------------------------------

// [-1]
BUFFER_BUILTIN(F_BufferCreate) {
    result = RValue::Real(-1);
    const int32_t size = GetArgInt32(args, 0);
    const int32_t kind = GetArgInt32(args, 1);
    const int32_t alignment = GetArgInt32(args, 2);
    // Both ends are allowed, 1 and kMaxBufferSize. The buffer kind is not tested here but handed
    // to CreateBuffer as it is.
    if (size < 1 || size > kMaxBufferSize) {
        RuntimeError("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        RuntimeError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    result = RValue::Real(CreateBuffer(size, kind, alignment));
}

// An illegal index is ignored silently.
BUFFER_BUILTIN(F_BufferDelete) {
    const int32_t index = GetArgInt32(args, 0);
    IBuffer* b = GetBuffer(index);
    if (!b) return;
    // Others still hold the buffer while this count is above 0, so freeing the slot would take the
    // bytes from under them.
    if (b->m_UseCount > 0) {
        RuntimeError("Cannot delete buffer, it's in use by %d others", b->m_UseCount);
        return;
    }
    FreeBufferSlot(index);
}

// [typed access] ---------------------------------------------------------------

// [-1]
BUFFER_BUILTIN(F_BufferWrite) {
    result = RValue::Real(-1);
    // The value is passed as a pointer to the argument itself, unconverted, so that Write can
    // treat it according to the type in argument 1.
    if (IBuffer* b = BufferArg(args, 0)) result = RValue::Real(b->Write(GetArgInt32(args, 1), &args[2]));
}

// [0]
BUFFER_BUILTIN(F_BufferRead) {
    result = RValue::Real(0);
    IBuffer* b = BufferArg(args, 0);
    // Read gives 0 on success and has then put the value in result, which must be kept. Other
    // returns go on to the lines below.
    if (!b || b->Read(GetArgInt32(args, 1), &result) == 0) return;
    // On failure result may hold the marker -3, which means a read outside the buffer. A stored
    // value of -3 is not mistaken for it, because a successful read has already returned. Other
    // failures end as 0 without a message.
    if (result.Kind() == VALUE_REAL && result.val == -3.0)
        RuntimeError("Attempting to read from outside the buffer, returning 0");
    result = RValue::Real(0);
}

BUFFER_BUILTIN(F_BufferPoke) {
    // Nothing is stored in result, so the script gets no sign of whether the poke was done.
    if (IBuffer* b = BufferArg(args, 0))
        b->Poke(GetArgInt32(args, 1), GetArgInt32(args, 2), &args[3]);
}

// [undefined]: a peek outside the buffer leaves it.
BUFFER_BUILTIN(F_BufferPeek) {
    // The old value is released before Peek may write, so a failed peek cannot show an earlier
    // result.
    result.ReleaseAndClear();
    if (IBuffer* b = BufferArg(args, 0))
        b->Peek(GetArgInt32(args, 1), GetArgInt32(args, 2), &result);
}

// [-1]
BUFFER_BUILTIN(F_BufferSeek) {
    result = RValue::Real(-1);
    if (IBuffer* b = BufferArg(args, 0))
        result = RValue::Real(b->Seek(GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

BUFFER_BUILTIN(F_BufferFill) {
    // The order changes here: the script gives offset, type, value, size, while Fill takes offset,
    // size, type, value.
    if (IBuffer* b = BufferArg(args, 0))
        b->Fill(GetArgInt32(args, 1), GetArgInt32(args, 4), GetArgInt32(args, 2), &args[3]);
}

// [inspecting and changing] ----------------------------------------------------

// [false]
BUFFER_BUILTIN(F_BufferExists) {
    result = RValue::Bool(QuietBufferArg(args, 0) != nullptr);
}

// [-1]
BUFFER_BUILTIN(F_BufferGetType) {
    const IBuffer* b = QuietBufferArg(args, 0);
    // An illegal index gives -1 without a message, so a script can probe with it.
    result = RValue::Real(b ? b->m_Type : -1);
}

// [-1]
BUFFER_BUILTIN(F_BufferGetAlignment) {
    const IBuffer* b = QuietBufferArg(args, 0);
    result = RValue::Real(b ? b->m_Alignment : -1);
}

// [-1]
BUFFER_BUILTIN(F_BufferGetSize) {
    result = RValue::Real(-1);
    // Unlike the type and alignment queries, this one reports an illegal index as well as giving
    // -1.
    if (const IBuffer* b = BufferArg(args, 0)) result = RValue::Real(b->m_Size);
}

// [-1]
BUFFER_BUILTIN(F_BufferTell) {
    result = RValue::Real(-1);
    if (const IBuffer* b = BufferArg(args, 0)) result = RValue::Real(b->m_Position);
}

// A size below 1 would leave a buffer no operation can serve, and a buffer
// whose bytes a sound plays must keep its block: both are refused.
BUFFER_BUILTIN(F_BufferResize) {
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t size = GetArgInt32(args, 1);
    // Use is tested before the size, so a buffer in use is reported as such even when the size is
    // illegal too.
    if (b->m_UseCount > 0) {
        // RaiseError gets a finished text, so the number is put in here. The longest message, with
        // an 11-character number, takes 56 bytes with its terminator.
        char text[96];
        std::snprintf(text, sizeof text, "Cannot resize buffer, it's in use by %d others",
                      b->m_UseCount);
        RaiseError(text, false);
    } else if (!b->Resize(size)) {
        char text[64];
        std::snprintf(text, sizeof text, "buffer_resize: Illegal size %d", size);
        RaiseError(text, false);
    }
}

// [0]
BUFFER_BUILTIN(F_BufferCopy) {
    result = RValue::Real(0);
    const int32_t source = GetArgInt32(args, 0);
    const int32_t dest = GetArgInt32(args, 3);
    // Both indexes are looked up first and tested in turn, so one message is given at most. Equal
    // indexes are compared only once both are valid: the same illegal index twice is reported as
    // an illegal source.
    IBuffer* s = GetBuffer(source);
    IBuffer* d = GetBuffer(dest);
    if (!s) {
        RuntimeError("Illegal Source Buffer Index %d", source);
    } else if (!d) {
        RuntimeError("Illegal Destination Buffer Index %d", dest);
    } else if (source == dest) {
        RuntimeError("Source and Destination buffers can't be the same");
    } else {
        // The result stays 0 after a copy too, so it does not tell success from failure.
        s->Copy(GetArgInt32(args, 1), GetArgInt32(args, 2), d, GetArgInt32(args, 4));
    }
}

BUFFER_BUILTIN(F_BufferSizeof) {
    result = RValue::Real(BufferSizeOfType(GetArgInt32(args, 0)));
}

BUFFER_BUILTIN(F_BufferGetAddress) {
    IBuffer* b = BufferArg(args, 0);
    // Kind and pointer are written directly below, so whatever result held must be released first.
    // An illegal index still gives a pointer value, a null one.
    result.ReleaseAndClear();
    result.kind = VALUE_PTR;
    result.ptr = b ? b->m_pData : nullptr;
}

}  // namespace

// [registration] ---------------------------------------------------------------

void RegisterBufferFunctions() {
    // The functions index args without looking at argc, so the argument count must cover the
    // highest index each one reads: buffer_fill reads args[4] and is entered with 5.
    struct Entry {
        const char* name;
        BuiltinFunction function;
        int32_t arguments;
    };
    static const Entry kFamily[] = {
        {"buffer_create", F_BufferCreate, 3},
        {"buffer_delete", F_BufferDelete, 1},
        {"buffer_write", F_BufferWrite, 3},
        {"buffer_read", F_BufferRead, 2},
        {"buffer_poke", F_BufferPoke, 4},
        {"buffer_peek", F_BufferPeek, 3},
        {"buffer_seek", F_BufferSeek, 3},
        {"buffer_save", F_BufferSave, 2},
        {"buffer_save_ext", F_BufferSaveExt, 4},
        {"buffer_load", F_BufferLoad, 1},
        {"buffer_load_ext", F_BufferLoadExt, 3},
        {"buffer_load_partial", F_BufferLoadPartial, 5},
        {"buffer_save_async", F_BufferSaveAsync, 4},
        {"buffer_load_async", F_BufferLoadAsync, 4},
        {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
        {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
        {"buffer_async_group_option", F_BufferAsyncGroupOption, 2},
        {"buffer_copy", F_BufferCopy, 5},
        {"buffer_exists", F_BufferExists, 1},
        {"buffer_get_type", F_BufferGetType, 1},
        {"buffer_get_alignment", F_BufferGetAlignment, 1},
        {"buffer_fill", F_BufferFill, 5},
        {"buffer_get_size", F_BufferGetSize, 1},
        {"buffer_tell", F_BufferTell, 1},
        {"buffer_resize", F_BufferResize, 2},
        {"buffer_md5", F_BufferMD5, 3},
        {"buffer_sha1", F_BufferSHA1, 3},
        {"buffer_base64_encode", F_BufferBase64Encode, 3},
        {"buffer_base64_decode", F_BufferBase64Decode, 1},
        {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
        {"buffer_sizeof", F_BufferSizeof, 1},
        {"buffer_get_address", F_BufferGetAddress, 1},
        {"buffer_get_surface", F_BufferGetSurface, 5},
        {"buffer_set_surface", F_BufferSetSurface, 5},
        {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
        {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
        {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
        {"buffer_compress", F_BufferCompress, 3},
        {"buffer_decompress", F_BufferDecompress, 1},
    };
    for (const Entry& e : kFamily) AddBuiltinFunction(e.name, e.function, e.arguments, true);
}
