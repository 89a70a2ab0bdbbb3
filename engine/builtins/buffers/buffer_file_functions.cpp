// Sections: [files] [asynchronous saves and loads] [digests and Base64]
// [surfaces and vertex buffers] [compression]
//
// The buffer built-ins that move whole ranges: files, asynchronous groups,
// digests, Base64, surface pixels, vertex data and zlib streams.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffers/buffer_builtin_parts.h"
#include "engine/builtins/buffers/buffer_builtins.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/script/error_report.h"
#include "engine/support/base64.h"
#include "engine/support/buffer_async.h"

// Each built-in here turns its script arguments into a call on a buffer, an asynchronous helper or
// a hook, and stores an index, a number or a text where it has one to give. Buffers made from
// files, Base64 text or zlib blocks are filled first and get their index from AddBuffer last,
// while those made from vertices are created by index and then filled. Decoded text and vertex
// bytes both go through CopyMemoryToBuffer, whose grow and wrap flags the caller picks. Surfaces
// and vertex buffers are reached through Buffers.hooks, and a hook that is not set counts as a
// missing surface or vertex buffer.
std::string Buffer_Base64Encode(const IBuffer& buffer, int32_t offset, int32_t count) {
    // The clamp has to come first, because the pointer and the text length below use both values
    // without another test.
    BufferClampRange(buffer.m_Size, &offset, &count);
    // One character more than the encoded length is reserved and taken off again by the resize.
    // Three bytes encode to four characters, so five are reserved and four returned.
    std::string text(Base64EncodedLength(static_cast<size_t>(count)) + 1, '\0');
    Base64Encode(buffer.m_pData + offset, static_cast<size_t>(count), text.data());
    text.resize(text.size() - 1);
    return text;
}

bool Buffer_Base64Decode(IBuffer* buffer, const char* text, int32_t destOffset, int32_t count) {
    if (!text) return false;
    const size_t length = std::strlen(text);
    // The decoded bytes are followed by zero bytes up to this length.
    const size_t capacity = (length * 3) / 4 + 4;
    // The length is narrowed to int32_t for the copy below, so a larger one must stop here. The
    // buffer is still untouched at this point.
    if (capacity > static_cast<size_t>(kMaxBufferSize)) return false;
    // A text of 8 characters gives 8 * 3 / 4 + 4 = 10 bytes but decodes to 6 at most. With a count
    // of -1 all 10 are copied, the last four being zero.
    std::vector<uint8_t> bytes(capacity, 0);
    Base64Decode(text, capacity, bytes.data(), false);
    CopyMemoryToBuffer(buffer, bytes.data(), static_cast<int32_t>(capacity), 0, count, destOffset,
                       buffer->m_Type == buffer_grow || buffer->m_Size == 0,
                       buffer->m_Type == buffer_wrap, false);
    return true;
}

namespace {

void SetText(RValue& result, const std::string& text) {
    SetStringValue(&result, text.c_str());
}

// A new buffer over a block the caller made; its index, or -1.
int32_t AddBlockBuffer(uint8_t* block, int32_t length) {
    // Ownership ends here on both paths: a refused block is freed and a good one goes to the new
    // buffer, so callers must not free it themselves. No error is reported for a refused block;
    // the script just sees -1.
    if (!block || length <= 0) {
        MemoryManager::Free(block);
        return -1;
    }
    return AddBuffer(new Buffer_Standard(block, length, buffer_fixed, 1, true));
}

}  // namespace

// [files] ----------------------------------------------------------------------

// [0] whatever the write gave.
BUFFER_BUILTIN(F_BufferSave) {
    result = RValue::Real(0);
    // Offset 0 and count -1 ask for the whole buffer. What Save returns is dropped, so a script
    // cannot tell a failed write from the result.
    if (IBuffer* b = BufferArg(args, 0)) b->Save(GetArgString(args, 1), 0, -1);
}

BUFFER_BUILTIN(F_BufferSaveExt) {
    // The result is not set here, unlike in buffer_save.
    if (IBuffer* b = BufferArg(args, 0))
        b->Save(GetArgString(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
}

// [-1]
BUFFER_BUILTIN(F_BufferLoad) {
    result = RValue::Real(-1);
    const char* name = GetArgString(args, 0);
    auto* b = new Buffer_Standard();
    // The buffer has no index until AddBuffer takes it, so a failed load must delete it here.
    if (!b->Load(name, 0, -1, 0)) {
        delete b;
        RuntimeError("Cannot load buffer file %s", name ? name : "");
        return;
    }
    // Rewound so that the script's first read starts at the first byte, wherever the load left the
    // position.
    b->m_Position = 0;
    result = RValue::Real(AddBuffer(b));
}

BUFFER_BUILTIN(F_BufferLoadExt) {
    // The last argument is the destination offset in the existing buffer; the file is still read
    // from its start and in full.
    if (IBuffer* b = BufferArg(args, 0)) b->Load(GetArgString(args, 1), 0, -1, GetArgInt32(args, 2));
}

BUFFER_BUILTIN(F_BufferLoadPartial) {
    // The script's order is kept: file offset, byte count, then destination offset.
    if (IBuffer* b = BufferArg(args, 0))
        b->Load(GetArgString(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                GetArgInt32(args, 4));
}

// [asynchronous saves and loads] ------------------------------------------------

// [-1]
BUFFER_BUILTIN(F_BufferSaveAsync) {
    // The buffer goes on as a plain index, with no BufferArg check here, so an illegal one is left
    // to BufferAsync_Save to handle.
    result = RValue::Real(BufferAsync_Save(GetArgInt32(args, 0), GetArgString(args, 1),
                                           GetArgInt32(args, 2), GetArgInt32(args, 3)));
}

// [-1]
BUFFER_BUILTIN(F_BufferLoadAsync) {
    result = RValue::Real(BufferAsync_Load(GetArgInt32(args, 0), GetArgString(args, 1),
                                           GetArgInt32(args, 2), GetArgInt32(args, 3)));
}

BUFFER_BUILTIN(F_BufferAsyncGroupBegin) {
    BufferAsync_GroupBegin(GetArgString(args, 0));
}

// [-1]
BUFFER_BUILTIN(F_BufferAsyncGroupEnd) {
    result = RValue::Real(BufferAsync_GroupEnd());
}

// [0]
BUFFER_BUILTIN(F_BufferAsyncGroupOption) {
    const RValue& value = args[1];
    // The kind of the value picks the form: a string goes as text with a number of 0.0, anything
    // else as a null text with its number. The null is what tells the two apart, so a text
    // argument must not be turned into null.
    const bool text = value.Kind() == VALUE_STRING;
    result = RValue::Real(BufferAsync_Option(GetArgString(args, 0),
                                             text ? GetArgString(args, 1) : nullptr,
                                             text ? 0.0 : GetArgReal(args, 1)));
}

// [digests and Base64] ----------------------------------------------------------

BUFFER_BUILTIN(F_BufferMD5) {
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    // An empty buffer has no digest here: the result is left alone.
    const std::string digest = b->MD5(GetArgInt32(args, 1), GetArgInt32(args, 2));
    if (!digest.empty()) SetText(result, digest);
}

BUFFER_BUILTIN(F_BufferSHA1) {
    // There is no test for an empty digest as in the MD5 form: the text is stored whatever it is.
    if (IBuffer* b = BufferArg(args, 0)) SetText(result, b->SHA1(GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

BUFFER_BUILTIN(F_BufferBase64Encode) {
    if (const IBuffer* b = BufferArg(args, 0))
        SetText(result, Buffer_Base64Encode(*b, GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

// [-1]
BUFFER_BUILTIN(F_BufferBase64Decode) {
    result = RValue::Real(-1);
    // An argument that is not a string becomes a null text instead of being converted, so it takes
    // the same failure path as a text too long to decode.
    const char* text = args[0].Kind() == VALUE_STRING ? GetArgString(args, 0) : nullptr;
    auto* b = new Buffer_Standard();
    // The new buffer has size 0, which is what lets the decoder grow it to the decoded length. On
    // failure it is not in the table yet and must be deleted here.
    if (!Buffer_Base64Decode(b, text, 0, -1)) {
        delete b;
        RuntimeError("Cannot load buffer file %s", "");
        return;
    }
    result = RValue::Real(AddBuffer(b));
}

BUFFER_BUILTIN(F_BufferBase64DecodeExt) {
    // The decoder's false is ignored, so a text it refuses leaves the buffer as it was without any
    // message.
    if (IBuffer* b = BufferArg(args, 0))
        Buffer_Base64Decode(b, GetArgString(args, 1), GetArgInt32(args, 2), -1);
}

// [surfaces and vertex buffers] -------------------------------------------------

namespace {

bool SurfaceExists(int32_t surface) {
    // The size is asked for only because the hook's answer tells whether the surface exists; both
    // numbers are dropped.
    int32_t w = 0, h = 0;
    const CBufferHooks& hooks = Buffers.hooks;
    if (hooks.surfaceSize && hooks.surfaceSize(surface, &w, &h)) return true;
    RuntimeError("surface does not exist %d", surface);
    return false;
}

// The vertex buffer of argument n after the checks every vertex built-in
// makes, each failure an error report prefixed with the built-in's name.
bool VertexBufferArg(const char* prefix, RValue* args, int n, VertexBufferView* view) {
    const CBufferHooks& hooks = Buffers.hooks;
    // The order of the tests matters, since the view may be read only after the hook has filled
    // it. The vertex size is not tested here, so each caller has to do that before using it.
    const char* failure = nullptr;
    if (!hooks.vertexBuffer || !hooks.vertexBuffer(GetArgInt32(args, n), view))
        failure = "Specified vertex buffer doesn't exist.";
    else if (view->frozen)
        failure = "Can't create buffer from frozen vertex buffer.";
    else if (view->vertexCount <= 0 || !view->formatFinished)
        failure = "Can't create buffer from empty vertex buffer.";
    if (!failure) return true;
    RaiseError((std::string(prefix) + failure).c_str(), false);
    return false;
}

// Start vertex and count checked against the vertex buffer, the count cut
// to the vertices after the start; false after the error report.
bool VertexRange(const char* prefix, const VertexBufferView& view, int32_t start, int32_t* count) {
    // The count is tested before the start, so a call with both wrong reports the count. A start
    // that passes lies below vertexCount, so the cut count is at least 1: with 10 vertices, start
    // 8 and count 5 leave 2.
    const char* failure = nullptr;
    if (*count <= 0)
        failure = "Specified number of verts invalid.";
    else if (start < 0 || start >= view.vertexCount)
        failure = "Specified start vertex out of range.";
    else if (view.vertexSize <= 0)
        failure = "vertex format is invalid.";
    if (failure) {
        RaiseError((std::string(prefix) + failure).c_str(), false);
        return false;
    }
    *count = std::min(*count, view.vertexCount - start);
    return true;
}

bool AlignmentArg(const char* prefix, int32_t alignment) {
    // The same limits as in buffer_create, both ends included.
    if (alignment >= 1 && alignment <= 1024) return true;
    RaiseError((std::string(prefix) + "Illegal alignment size").c_str(), false);
    return false;
}

// A new buffer holding count vertices from start; -1 after the report.
int32_t BufferFromVertices(const char* prefix, const VertexBufferView& view, int32_t kind,
                           int32_t alignment, int32_t start, int32_t count) {
    // The product is taken in 64 bits because it can pass the int32_t range: 100000000 vertices of
    // 36 bytes make 3600000000. It is narrowed only after the test against kMaxBufferSize.
    const int64_t bytes = int64_t{count} * view.vertexSize;
    const int32_t index =
        bytes > 0 && bytes <= kMaxBufferSize ? CreateBuffer(static_cast<int32_t>(bytes), kind, alignment) : -1;
    // A size out of range and a failed creation both arrive here as an index without a buffer, and
    // so share one report.
    IBuffer* b = GetBuffer(index);
    if (!b) {
        RaiseError((std::string(prefix) + "Error occurred created buffer").c_str(), false);
        return -1;
    }
    // The buffer was made with exactly this many bytes, so it needs neither growing nor wrapping.
    // With start 2, count 3 and a vertex size of 20, 60 bytes are taken from byte 40 on.
    CopyMemoryToBuffer(b, view.data + int64_t{start} * view.vertexSize, static_cast<int32_t>(bytes), 0,
                       -1, 0, false, false, false);
    return index;
}

}  // namespace

BUFFER_BUILTIN(F_BufferGetSurface) {
    IBuffer* b = BufferArg(args, 0);
    const int32_t surface = GetArgInt32(args, 1);
    // The surface is looked up only for a valid buffer, so a call with both wrong gives one
    // report, the buffer's.
    if (b && SurfaceExists(surface)) b->GetSurface(surface, GetArgInt32(args, 3), GetArgInt32(args, 4));
}

BUFFER_BUILTIN(F_BufferSetSurface) {
    IBuffer* b = BufferArg(args, 0);
    const int32_t surface = GetArgInt32(args, 1);
    // Checked in the same order as buffer_get_surface: buffer first, then surface.
    if (b && SurfaceExists(surface)) b->SetSurface(surface, GetArgInt32(args, 3));
}

// [-1]
BUFFER_BUILTIN(F_BufferCreateFromVertexBuffer) {
    result = RValue::Real(-1);
    static const char kPrefix[] = "buffer_create_from_vertex_buffer: ";
    VertexBufferView view;
    const int32_t alignment = GetArgInt32(args, 2);
    // The tests stop at the first failure, so one report is raised at most.
    if (!VertexBufferArg(kPrefix, args, 0, &view) || !AlignmentArg(kPrefix, alignment)) return;
    // A format that cannot be found counts as an empty vertex buffer.
    if (view.vertexSize <= 0) {
        RaiseError((std::string(kPrefix) + "Can't create buffer from empty vertex buffer.").c_str(),
                   false);
        return;
    }
    result = RValue::Real(BufferFromVertices(kPrefix, view, GetArgInt32(args, 1), alignment, 0,
                                             view.vertexCount));
}

// [-1]
BUFFER_BUILTIN(F_BufferCreateFromVertexBufferExt) {
    result = RValue::Real(-1);
    static const char kPrefix[] = "buffer_create_from_vertex_buffer_ext: ";
    VertexBufferView view;
    const int32_t alignment = GetArgInt32(args, 2);
    const int32_t start = GetArgInt32(args, 3);
    int32_t count = GetArgInt32(args, 4);
    // VertexRange must come last: it reads the view that VertexBufferArg fills, and it cuts count
    // to what the buffer holds before the copy.
    if (!VertexBufferArg(kPrefix, args, 0, &view) || !AlignmentArg(kPrefix, alignment) ||
        !VertexRange(kPrefix, view, start, &count))
        return;
    result = RValue::Real(
        BufferFromVertices(kPrefix, view, GetArgInt32(args, 1), alignment, start, count));
}

BUFFER_BUILTIN(F_BufferCopyFromVertexBuffer) {
    static const char kPrefix[] = "buffer_copy_from_vertex_buffer: ";
    VertexBufferView view;
    const int32_t start = GetArgInt32(args, 1);
    int32_t count = GetArgInt32(args, 2);
    const CBufferHooks& hooks = Buffers.hooks;
    // VertexBufferArg is not used because this built-in words its failures differently, but the
    // order is the same: existence, frozen, then empty or unfinished.
    if (!hooks.vertexBuffer || !hooks.vertexBuffer(GetArgInt32(args, 0), &view)) {
        RaiseError((std::string(kPrefix) + "Illegal Vertex Buffer Index").c_str(), false);
        return;
    }
    const char* failure = view.frozen ? "Can't copy from frozen vertex buffer."
                          : view.vertexCount <= 0 || !view.formatFinished
                              ? "Can't copy from empty vertex buffer."
                              : nullptr;
    if (failure) {
        RaiseError((std::string(kPrefix) + failure).c_str(), false);
        return;
    }
    // This also refuses a vertex size of 0 or less, on which the byte offsets below depend.
    if (!VertexRange(kPrefix, view, start, &count)) return;
    IBuffer* dest = GetBuffer(GetArgInt32(args, 3));
    if (!dest) {
        RaiseError((std::string(kPrefix) + "Illegal Destination Buffer Index").c_str(), false);
        return;
    }
    // The whole vertex buffer is the source block, and start and count pick a part of it. For 10
    // vertices of 24 bytes, start 8 and a count cut to 2, total is 240, the offset 192 and the
    // length 48.
    const int64_t total = int64_t{view.vertexCount} * view.vertexSize;
    if (total > kMaxBufferSize) return;
    // Both products lie inside total, which fits.
    CopyMemoryToBuffer(dest, view.data, static_cast<int32_t>(total), start * view.vertexSize,
                       count * view.vertexSize, GetArgInt32(args, 4),
                       dest->m_Type == buffer_grow || dest->m_Size == 0,
                       dest->m_Type == buffer_wrap, false);
}

// [compression] -------------------------------------------------------------------

// [-1]
BUFFER_BUILTIN(F_BufferCompress) {
    result = RValue::Real(-1);
    // GetBuffer is used directly so that the message can name the built-in; BufferArg would report
    // its own text.
    IBuffer* b = GetBuffer(GetArgInt32(args, 0));
    if (!b) {
        RaiseError("Error in buffer_compress(): Illegal Buffer Index", false);
        return;
    }
    // Starting from 0 means that a call which sets no length is refused by AddBlockBuffer.
    int32_t length = 0;
    uint8_t* block = b->Compress(GetArgInt32(args, 1), GetArgInt32(args, 2), &length);
    result = RValue::Real(AddBlockBuffer(block, length));
}

// [-1]
BUFFER_BUILTIN(F_BufferDecompress) {
    result = RValue::Real(-1);
    IBuffer* b = GetBuffer(GetArgInt32(args, 0));
    if (!b) {
        RaiseError("Error in buffer_decompress(): Illegal Buffer Index", false);
        return;
    }
    int32_t length = 0;
    uint8_t* block = b->Decompress(&length);
    // The source buffer is kept as it is; the output becomes a separate fixed buffer with
    // alignment 1.
    result = RValue::Real(AddBlockBuffer(block, length));
}
