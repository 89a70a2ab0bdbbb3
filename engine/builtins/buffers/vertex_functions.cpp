// The vertex buffer built-ins, the switch to their fast writer forms and the
// direct entry points of compiled scripts. Sections: [messages] [validating
// writers] [buffers] [drawing] [byte buffers] [registration] [direct entry
// points].
#include <algorithm>
#include <string>

#include "engine/builtins/buffers/vertex_builtins.h"
#include "engine/builtins/buffers/vertex_fast_writers.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"

// Checks script arguments for the vertex buffer calls, hands the work to the VertexBuffer_
// functions and turns the statuses they return into error messages. A buffer's own fields carry
// the state between calls: buildingFormat is set while it is being built, lastFormat once it has
// finished contents, and frozen closes it to writing. Scripts therefore begin, write whole
// vertices, end, and then submit or freeze. Registration binds the checking forms first; a later
// switch can swap the writers, submit and freeze for forms that skip the messages. Byte buffers
// connect in both directions, as a source for new vertex buffers and through a view that the
// buffer copies read.
class CInstance;

namespace {

// The signature must stay that of BuiltinFunction, since these functions are stored in the writer
// table and passed to registration. The answer goes out through result, and argc is the count the
// script really passed.
#define VB_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// [messages] -------------------------------------------------------------------

void Fatal(const std::string& message) {
    // Callers set their result before they come here and leave straight afterwards, so the script
    // gets a defined value even if RaiseError returns.
    RaiseError(message.c_str(), true);
}

// The writers' texts for a refused write; false when the write was made.
bool ReportWriter(VertexStatus s) {
    // The default case takes every status without a text of its own, NoFormat included, so a
    // status added later is reported as an invalid format until it gets a case here.
    switch (s) {
        case VertexStatus::Ok:
            return false;
        case VertexStatus::NoBuffer:
            Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
            break;
        case VertexStatus::NotBuilding:
            Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
            break;
        case VertexStatus::AlreadyWritten:
            Fatal("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
            break;
        case VertexStatus::NoSuchElement:
            Fatal("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
            break;
        default:
            Fatal("VERTEX BUILDER: vertex format invalid\n\n");
            break;
    }
    return true;
}

// A texture argument: -1 for none, a texture handle in use, or a texture
// value of a sprite, background, font or surface (its page's texture: the
// buffer's own coordinates address the whole page). Anything else is refused
// rather than read as an address.
bool TextureOf(RValue* args, int n, GLTexture** texture) {
    // The argument may be a handle or a plain number, so it is resolved to a kind first and only
    // then looked up.
    const CTextureRef ref = GR_TextureValue_Resolve(GetArgPtrOrInt(args, n));
    *texture = nullptr;
    // Invalid and None both leave *texture null; only the return value tells a refused argument
    // from a deliberate "no texture", so callers must test it.
    if (ref.kind == TextureValueKind::Invalid) return false;
    if (ref.kind != TextureValueKind::None) *texture = GR_Texture_Get(ref.handle);
    return true;
}

// [validating writers] -----------------------------------------------------------

// Element kinds of the writers: usage (0 any) and type.
struct ElementKind {
    // With a usage of 0 the type alone selects the element, so vertex_float2 passes {0, 2} where
    // vertex_position passes {kUsagePosition, 2}.
    int32_t usage;
    // Float elements use their component count, 1 to 4, as the type; the colour writers pass 5 and
    // vertex_ubyte4 passes 6.
    int32_t type;
};

// The checks each validating writer runs before it reads its values. kArgs counts the buffer
// argument too, and a null return means the message has already been given, so the writer just
// returns.
template <int kArgs>
CVertexBuffer* CheckedBuffer(RValue& result, int argc, RValue* args) {
    // Set before any check, so that a refused write and a successful one both give the script 0.
    result = RValue::Real(0);
    if (argc != kArgs) {
        Fatal("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    CVertexBuffer* b = GetVertexBuffer(GetArgInt32(args, 0));
    // A frozen buffer still exists but takes no more writes, so it gets the same message as an id
    // with no buffer.
    if (!b || b->frozen) {
        ReportWriter(VertexStatus::NoBuffer);
        return nullptr;
    }
    // buildingFormat is negative outside vertex_begin and vertex_end, when there is no layout to
    // match the element against.
    if (b->buildingFormat < 0) {
        ReportWriter(VertexStatus::NotBuilding);
        return nullptr;
    }
    return b;
}

// kArgs must be kFloats + 1, because the values are read from args[1] to args[kFloats] and
// CheckedBuffer has only verified kArgs of them. WriteFloats<4, 3>, for example, takes a buffer
// and three floats and writes 12 bytes.
template <int kArgs, int kFloats>
void WriteFloats(RValue& result, int argc, RValue* args, ElementKind kind) {
    CVertexBuffer* b = CheckedBuffer<kArgs>(result, argc, args);
    if (!b) return;
    float v[kFloats];
    for (int i = 0; i < kFloats; ++i) v[i] = GetArgFloat(args, i + 1);
    // Whether the element fits the format, or was already written in this vertex, is decided
    // inside the write; its status is all that is left to report.
    ReportWriter(VertexBuffer_Write(b, kind.usage, kind.type, v, sizeof v));
}

VB_BUILTIN(F_Position) {
    WriteFloats<3, 2>(result, argc, args, {kUsagePosition, 2});
}
VB_BUILTIN(F_Position3d) {
    WriteFloats<4, 3>(result, argc, args, {kUsagePosition, 3});
}
VB_BUILTIN(F_Texcoord) {
    WriteFloats<3, 2>(result, argc, args, {kUsageTexcoord, 2});
}
VB_BUILTIN(F_Normal) {
    WriteFloats<4, 3>(result, argc, args, {kUsageNormal, 3});
}
VB_BUILTIN(F_Float1) {
    WriteFloats<2, 1>(result, argc, args, {0, 1});
}
VB_BUILTIN(F_Float2) {
    WriteFloats<3, 2>(result, argc, args, {0, 2});
}
VB_BUILTIN(F_Float3) {
    WriteFloats<4, 3>(result, argc, args, {0, 3});
}
VB_BUILTIN(F_Float4) {
    WriteFloats<5, 4>(result, argc, args, {0, 4});
}
VB_BUILTIN(F_Colour) {
    CVertexBuffer* b = CheckedBuffer<3>(result, argc, args);
    if (!b) return;
    // The colour and the alpha argument are packed into one word, so the element is 4 bytes, just
    // as for vertex_argb, which takes its word from a single argument.
    const uint32_t word = Vertex_ColourWord(GetArgUInt32(args, 1), GetArgReal(args, 2));
    ReportWriter(VertexBuffer_Write(b, kUsageColour, 5, &word, 4));
}
VB_BUILTIN(F_Argb) {
    CVertexBuffer* b = CheckedBuffer<2>(result, argc, args);
    if (!b) return;
    const uint32_t word = Vertex_ArgbWord(GetArgUInt32(args, 1));
    ReportWriter(VertexBuffer_Write(b, kUsageColour, 5, &word, 4));
}
VB_BUILTIN(F_Ubyte4) {
    CVertexBuffer* b = CheckedBuffer<5>(result, argc, args);
    if (!b) return;
    uint8_t v[4];
    // The cast keeps the low 8 bits and does not clamp: 255 stays 255, 256 becomes 0 and 300
    // becomes 44.
    for (int i = 0; i < 4; ++i) v[i] = static_cast<uint8_t>(GetArgUInt32(args, i + 1));
    ReportWriter(VertexBuffer_Write(b, 0, 6, v, 4));
}

// [buffers] -------------------------------------------------------------------------

VB_BUILTIN(F_CreateBuffer) {
    if (argc != 0) {
        RuntimeError("vertex_create_buffer: Illegal argument count");
        result = RValue::Real(-1);
        return;
    }
    result = RValue::Real(VertexBuffer_Create(kVertexBufferDefaultSize));
}

VB_BUILTIN(F_CreateBufferExt) {
    // Read as 64 bits so that a size beyond the 32-bit range fails the check below instead of
    // being cut down to one that passes.
    const int64_t size = GetArgInt64(args, 0);
    if (size < 0 || size > kVertexBufferMaxSize) {
        RuntimeError("vertex_create_buffer_ext: Illegal buffer size");
        result = RValue::Real(-1);
        return;
    }
    // The range check has to come first, as it makes the narrowing exact. A small size, 0
    // included, is raised to the minimum rather than refused.
    const uint32_t bytes = std::max(static_cast<uint32_t>(size), kVertexBufferMinSize);
    result = RValue::Real(VertexBuffer_Create(bytes));
}

VB_BUILTIN(F_DeleteBuffer) {
    // The result is -1 whether or not the buffer existed, so scripts can't use it to test for
    // success.
    result = RValue::Real(-1);
    if (!VertexBuffer_Delete(GetArgInt32(args, 0)))
        RuntimeError("vertex_delete_buffer: Invalid vertex buffer specified");
}

VB_BUILTIN(F_Begin) {
    result = RValue::Real(0);
    // Only a bad buffer and a bad format have messages; any other status passes silently.
    switch (VertexBuffer_Begin(GetArgInt32(args, 0), GetArgUInt32(args, 1))) {
        case VertexStatus::NoBuffer:
            RuntimeError("Illegal vertex buffer specified");
            break;
        case VertexStatus::NoFormat:
            RuntimeError("Illegal vertex format specified");
            break;
        default:
            break;
    }
}

VB_BUILTIN(F_End) {
    result = RValue::Real(0);
    // A vertex with elements still to be written is refused with its own message, so the last
    // vertex must be completed before the call.
    switch (VertexBuffer_End(GetArgInt32(args, 0))) {
        case VertexStatus::NoBuffer:
            RuntimeError("Illegal vertex buffer specified.");
            break;
        case VertexStatus::PartVertex:
            RuntimeError("Must finish writing vertex before end.");
            break;
        default:
            break;
    }
}

VB_BUILTIN(F_GetNumber) {
    result = RValue::Real(0);
    if (argc != 1) {
        Fatal("vertex_get_number: Illegal argument count");
        return;
    }
    const CVertexBuffer* b = GetVertexBuffer(GetArgInt32(args, 0));
    if (!b) {
        Fatal("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    // This is the running vertex count, which can be read during building too, as neither
    // buildingFormat nor lastFormat is checked.
    result = RValue::Real(b->vertexCount);
}

VB_BUILTIN(F_GetBufferSize) {
    const CVertexBuffer* b = GetVertexBuffer(GetArgInt32(args, 0));
    if (!b) {
        result = RValue::Real(-1);
        RuntimeError("Vertex Buffer index is out of range");
        return;
    }
    // The answer is the capacity of the block, not the bytes written: a new, empty buffer already
    // reports a size.
    result = RValue::Real(b->capacity);
}

// [drawing] -------------------------------------------------------------------------

VB_BUILTIN(F_FreezeFast) {
    // Bound in place of F_Freeze by the release-mode switch. The status of the freeze is dropped,
    // so a refusal goes unnoticed by the script.
    result = RValue::Real(-1);
    VertexBuffer_Freeze(GetArgInt32(args, 0));
}

VB_BUILTIN(F_Freeze) {
    result = RValue::Real(-1);
    if (argc != 1) {
        Fatal("vertex_freeze: Illegal argument count");
        return;
    }
    const CVertexBuffer* b = GetVertexBuffer(GetArgInt32(args, 0));
    // Freezing twice is an error here, with the same message as a missing buffer.
    if (!b || b->frozen) {
        Fatal("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    // A buffer still being built could hold part of a vertex, so vertex_end has to come first.
    if (b->buildingFormat >= 0) {
        Fatal("vertex_freeze: must end the vertex builder first");
        return;
    }
    VertexBuffer_Freeze(GetArgInt32(args, 0));
}

VB_BUILTIN(F_SubmitFast) {
    result = RValue::Real(-1);
    GLTexture* texture = nullptr;
    // The count is tested before TextureOf because that reads args[2]. A texture that can't be
    // resolved skips the draw without a message.
    if (argc < 3 || !TextureOf(args, 2, &texture)) return;
    VertexBuffer_Submit(GetArgInt32(args, 0), GetArgInt32(args, 1), texture);
}

VB_BUILTIN(F_Submit) {
    result = RValue::Real(-1);
    if (argc != 3) {
        Fatal("vertex_submit: Illegal argument count");
        return;
    }
    const CVertexBuffer* b = GetVertexBuffer(GetArgInt32(args, 0));
    if (!b) {
        Fatal("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    // lastFormat is negative until the buffer has finished contents, and without it there is no
    // layout to draw with.
    if (b->lastFormat < 0) {
        Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    const int32_t kind = GetArgInt32(args, 1);
    // The upper limit depends on the buffer: a frozen one stops at kPrimTriangleStrip, while one
    // that isn't frozen goes on to kPrimTriangleFan.
    if (kind < kPrimPointList || kind > (b->frozen ? kPrimTriangleStrip : kPrimTriangleFan)) {
        Fatal("vertex_submit: Primitive type error.");
        return;
    }
    GLTexture* texture = nullptr;
    if (!TextureOf(args, 2, &texture)) {
        Fatal("vertex_submit: Illegal texture supplied.");
        return;
    }
    // NoFormat is the one status reported here; others are dropped, the common misuses having been
    // caught above.
    if (VertexBuffer_Submit(GetArgInt32(args, 0), kind, texture) == VertexStatus::NoFormat)
        Fatal("vertex_submit: vertex format invalid");
}

// [byte buffers] --------------------------------------------------------------------

// The checks both copies share; the byte buffer, or null after the message.
IBuffer* SourceOf(const char* builtin, int argc, int want, RValue* args,
                  const ZKVertexFormat** format) {
    // The name of the calling built-in goes in front of each message, as both copies share these
    // checks.
    const std::string prefix = std::string(builtin) + ": ";
    if (argc != want) {
        Fatal(prefix + "Illegal argument count");
        return nullptr;
    }
    IBuffer* source = GetBuffer(GetArgInt32(args, 0));
    if (!source) {
        Fatal(prefix + "specified buffer doesn't exists");
        return nullptr;
    }
    *format = VertexFormat_Find(GetArgUInt32(args, 1));
    // The stride must be positive because F_FromBuffer divides by it.
    if (!*format || (*format)->stride <= 0) {
        Fatal(prefix + "specified vertex format doesn't exist");
        return nullptr;
    }
    return source;
}

VB_BUILTIN(F_FromBuffer) {
    result = RValue::Real(-1);
    const ZKVertexFormat* f = nullptr;
    IBuffer* source = SourceOf("vertex_create_buffer_from_buffer", argc, 2, args, &f);
    if (!source) return;
    // A negative used size counts as 0; cast directly to unsigned it would become a huge length.
    const uint32_t used = static_cast<uint32_t>(std::max(source->m_UsedSize, 0));
    // The vertex count rounds down: 100 used bytes with a stride of 24 give 4 vertices, and the 4
    // bytes left over are still copied. The capacity is raised to the minimum, but the used size
    // passed on stays the true one.
    const int32_t id = VertexBuffer_CreateFinished(std::max(kVertexBufferMinSize, used), used,
                                                   f->id, static_cast<int32_t>(used / f->stride));
    if (id < 0) {
        Fatal("vertex_create_buffer_from_buffer: could not create vertex buffer");
        return;
    }
    // An empty source makes a valid buffer of 0 vertices and its data pointer isn't touched.
    if (used > 0) std::memcpy(GetVertexBuffer(id)->data, source->m_pData, used);
    result = RValue::Real(id);
}

VB_BUILTIN(F_FromBufferExt) {
    result = RValue::Real(-1);
    const char* name = "vertex_create_buffer_from_buffer_ext";
    const ZKVertexFormat* f = nullptr;
    IBuffer* source = SourceOf(name, argc, 4, args, &f);
    if (!source) return;
    const int64_t count = GetArgInt64(args, 3);
    const int64_t bytes = count * f->stride;
    if (count < 0 || count > kVertexBufferMaxSize || bytes > kVertexBufferMaxSize) {
        RuntimeError("%s: Illegal vertex count", name);
        return;
    }
    // The buffer is made at its full length before the source range is looked at, so its vertex
    // count is always the one asked for, however few bytes the source can supply.
    const int32_t id =
        VertexBuffer_CreateFinished(static_cast<uint32_t>(bytes), static_cast<uint32_t>(bytes),
                                    f->id, static_cast<int32_t>(count));
    if (id < 0) {
        Fatal(std::string(name) + ": could not create vertex buffer");
        return;
    }
    uint8_t* to = GetVertexBuffer(id)->data;
    const int64_t size = source->m_Size;
    int64_t offset = GetArgInt64(args, 2);
    // Guards the remainder by size and the clamp to size - 1, neither of which works for an empty
    // source.
    if (size > 0 && bytes > 0) {
        if (source->m_Type == buffer_wrap) {
            // The remainder of a negative number is negative in C++, hence the second step: with
            // size 10, an offset of -3 gives -3, then 7, and the copy reads bytes 7, 8, 9, 0, 1
            // and so on.
            offset = ((offset % size) + size) % size;
            // Copied byte by byte because a wrap buffer repeats as often as needed: 25 bytes from
            // a 10-byte source go round two and a half times.
            for (int64_t i = 0; i < bytes; ++i) to[i] = source->m_pData[(offset + i) % size];
        } else {
            // Other buffer types clamp instead of wrapping. With size 100, an offset of 250
            // becomes 99 and a single byte is copied; a negative offset starts at 0. Bytes beyond
            // n stay as VertexBuffer_CreateFinished left them.
            offset = std::clamp<int64_t>(offset, 0, size - 1);
            const int64_t n = std::min(bytes, size - offset);
            std::memcpy(to, source->m_pData + offset, static_cast<size_t>(n));
        }
    }
    result = RValue::Real(id);
}

// The buffer copies' view of a vertex buffer.
bool ViewOf(int32_t id, VertexBufferView* view) {
    const CVertexBuffer* b = GetVertexBuffer(id);
    if (!b) return false;
    const ZKVertexFormat* f =
        b->lastFormat < 0 ? nullptr : VertexFormat_Find(static_cast<uint32_t>(b->lastFormat));
    // The view borrows the buffer's block rather than copying it, so it should be used before a
    // later write or delete can move or release that block.
    view->data = b->data;
    // A size of 0 tells the reader that no format is known, either because none was finished or
    // because its id is no longer found.
    view->vertexSize = f ? f->stride : 0;
    // Never more vertices than the bytes written hold.
    view->vertexCount =
        f && f->stride > 0
            ? std::min<int32_t>(b->vertexCount, static_cast<int32_t>(b->writeOffset / f->stride))
            : 0;
    view->frozen = b->frozen;
    view->formatFinished = b->lastFormat >= 0;
    return true;
}

// [registration] --------------------------------------------------------------------

struct WriterPair {
    // The key for the swap, so it must match the name given in RegisterVertexFunctions exactly.
    const char* name;
    BuiltinFunction validating;
    // The fast writers know nothing of usage: vertex_position, vertex_texcoord and vertex_float2
    // share one function, and the order of the calls alone decides which element is filled.
    BuiltinFunction fast;
    // The fast writer's typed form (none for the validating writer, which
    // reports misuse).
    BuiltinTypedForm typed;
};
// The writers re-bound by the release-mode switch, in their order.
const WriterPair kWriters[] = {
    {"vertex_position", F_Position, vertex_fast::F_Float2Fast,
     BuiltinTypedReal3(vertex_position_typed)},
    {"vertex_position_3d", F_Position3d, vertex_fast::F_Float3Fast,
     BuiltinTypedReal4(vertex_position_3d_typed)},
    {"vertex_colour", F_Colour, vertex_fast::F_ColourFast, BuiltinTypedReal3(vertex_colour_typed)},
    {"vertex_color", F_Colour, vertex_fast::F_ColourFast, BuiltinTypedReal3(vertex_colour_typed)},
    {"vertex_argb", F_Argb, vertex_fast::F_ArgbFast, BuiltinTypedReal2(vertex_argb_typed)},
    {"vertex_texcoord", F_Texcoord, vertex_fast::F_Float2Fast,
     BuiltinTypedReal3(vertex_texcoord_typed)},
    {"vertex_normal", F_Normal, vertex_fast::F_Float3Fast, BuiltinTypedReal4(vertex_normal_typed)},
    {"vertex_float1", F_Float1, vertex_fast::F_Float1Fast, BuiltinTypedReal2(vertex_float1_typed)},
    {"vertex_float2", F_Float2, vertex_fast::F_Float2Fast, BuiltinTypedReal3(vertex_float2_typed)},
    {"vertex_float3", F_Float3, vertex_fast::F_Float3Fast, BuiltinTypedReal4(vertex_float3_typed)},
    {"vertex_float4", F_Float4, vertex_fast::F_Float4Fast, BuiltinTypedReal5(vertex_float4_typed)},
    {"vertex_ubyte4", F_Ubyte4, vertex_fast::F_Ubyte4Fast, BuiltinTypedReal5(vertex_ubyte4_typed)},
    {"vertex_submit", F_Submit, F_SubmitFast, {}},
    {"vertex_freeze", F_Freeze, F_FreezeFast, {}},
};

}  // namespace

// Both directions work, so checking can be turned back on. The typed form is then replaced by an
// empty one; otherwise typed calls would keep reaching the fast writer past the checks.
void SelectVertexWriters(bool validate) {
    for (const WriterPair& w : kWriters)
        ReplaceBuiltinFunction(w.name, validate ? w.validating : w.fast,
                               validate ? BuiltinTypedForm{} : w.typed);
}

// Binds the validating forms, so misuse is reported until SelectVertexWriters(false) runs. The
// numbers are argument counts with the buffer included, and must agree with the counts the
// functions check themselves.
void RegisterVertexFunctions() {
    AddBuiltinFunction("vertex_create_buffer", F_CreateBuffer, 0, false);
    AddBuiltinFunction("vertex_create_buffer_ext", F_CreateBufferExt, 1, false);
    AddBuiltinFunction("vertex_delete_buffer", F_DeleteBuffer, 1, false);
    AddBuiltinFunction("vertex_begin", F_Begin, 2, false);
    AddBuiltinFunction("vertex_end", F_End, 1, false);
    AddBuiltinFunction("vertex_position", F_Position, 3, false);
    AddBuiltinFunction("vertex_position_3d", F_Position3d, 4, false);
    AddBuiltinFunction("vertex_colour", F_Colour, 3, false);
    AddBuiltinFunction("vertex_color", F_Colour, 3, false);
    AddBuiltinFunction("vertex_argb", F_Argb, 2, false);
    AddBuiltinFunction("vertex_texcoord", F_Texcoord, 3, false);
    AddBuiltinFunction("vertex_normal", F_Normal, 4, false);
    AddBuiltinFunction("vertex_float1", F_Float1, 2, false);
    AddBuiltinFunction("vertex_float2", F_Float2, 3, false);
    AddBuiltinFunction("vertex_float3", F_Float3, 4, false);
    AddBuiltinFunction("vertex_float4", F_Float4, 5, false);
    AddBuiltinFunction("vertex_ubyte4", F_Ubyte4, 5, false);
    AddBuiltinFunction("vertex_submit", F_Submit, 3, false);
    AddBuiltinFunction("vertex_freeze", F_Freeze, 1, false);
    AddBuiltinFunction("vertex_get_number", F_GetNumber, 1, false);
    AddBuiltinFunction("vertex_get_buffer_size", F_GetBufferSize, 1, false);
    AddBuiltinFunction("vertex_create_buffer_from_buffer", F_FromBuffer, 2, false);
    AddBuiltinFunction("vertex_create_buffer_from_buffer_ext", F_FromBufferExt, 4, false);
    // Lets the byte buffer code read vertex buffers through a hook, without needing to know
    // CVertexBuffer.
    Buffers.hooks.vertexBuffer = ViewOf;
}

// [direct entry points] --------------------------------------------------------------

void vertex_begin_direct(int32_t buffer, uint32_t format) {
    // The arguments are boxed so that the call runs the same built-in, with the same messages, as
    // one from a script. Every 32-bit value fits a real exactly, and self and other can be null
    // because F_Begin doesn't use them.
    RValue result, args[2] = {RValue::Real(buffer), RValue::Real(format)};
    F_Begin(result, nullptr, nullptr, 2, args);
}
void vertex_end_direct(int32_t buffer) {
    // The result is discarded, so a caller learns of a failed end only through the error report.
    RValue result, args[1] = {RValue::Real(buffer)};
    F_End(result, nullptr, nullptr, 1, args);
}
