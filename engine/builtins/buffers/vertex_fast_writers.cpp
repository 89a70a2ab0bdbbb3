// The fast vertex writers: the values of a call stored at the writers'
// cursor in call order (vertex_buffer.h), with no message for misuse.
//
// Each writer has two paths. The inline one takes the common call of a
// script's loop: every argument a real, the buffer argument exactly the id
// of the buffer the cursor holds (its bits, CVertexCursor::idReal), a result
// that owns nothing, and room past the write position for the widest value.
// It reads the reals as they are and makes no call. Any other call goes the
// general way (out of line, so that the inline path keeps no frame), which
// converts each argument, takes the buffer and grows the block as needed;
// both store the same bytes.
#include "engine/builtins/buffers/vertex_fast_writers.h"

#include <bit>
#include <cstring>

#include "engine/graphics/vertex_buffer.h"
#include "engine/script/builtin_args.h"

namespace vertex_fast {

namespace {

static_assert(VALUE_REAL == 0, "the kinds of the arguments are tested together");

// [the inline path] ---------------------------------------------------------------

// The write position for a call of kArgs arguments taking the inline path,
// or null when it must go the general way.
template <int kArgs>
inline uint8_t* InlineWriteAt(const RValue& result, int argc, const RValue* args) {
    if (argc < kArgs) return nullptr;
    uint32_t kinds = 0;
    for (int i = 0; i < kArgs; ++i) kinds |= args[i].kind;
    const CVertexCursor& c = VertexCursor;
    if ((kinds & VALUE_KIND_MASK) != VALUE_REAL || static_cast<uint64_t>(args[0].v64) != c.idReal ||
        result.OwnsMemory())
        return nullptr;
    // At or below the limit and not null, in one test: the empty cursor's
    // write is null (and its limit 0), which wraps to the highest address,
    // so that whatever real matched its bits the call goes the general way.
    return reinterpret_cast<uintptr_t>(c.write) - 1 < c.limit ? c.write : nullptr;
}

// After the store of bytes at the write position: the cursor advanced and
// counted as VertexCursor_Put advances it, and the result 0.
inline void InlineDone(uint64_t bytes, RValue& result) {
    CVertexCursor& c = VertexCursor;
    c.write += bytes;
    if (--c.left == 0) {
        c.left = c.perVertex;
        ++c.vertices;
    }
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// A real argument's value, read as its own 8 bytes. The float writers'
// reads of neighbouring arguments are otherwise merged into 16-byte loads
// that take in a kind word too, which the caller's separate stores of value
// and kind cannot be forwarded to: each such load waits for the stores to
// reach the cache.
inline double Real(const RValue& value) {
    return std::bit_cast<double>(*static_cast<const volatile int64_t*>(&value.v64));
}

// The arguments' readings of a real, as the getters read one.
inline uint32_t RealToUInt32(double d) {
    return static_cast<uint32_t>(Builtin_RealToInt32(d));
}

// [the general path] --------------------------------------------------------------

// Each takes the writer's own arguments, so that the inline path hands a call
// over with a jump. GCC would otherwise make copies of them without the
// arguments they leave unread, and each inline path would move the others
// into place before its jump.
#if defined(__clang__)
#define VERTEX_GENERAL [[gnu::noinline]]
#else
#define VERTEX_GENERAL [[gnu::noinline, gnu::noipa]]
#endif

template <int kFloats>
VERTEX_GENERAL VERTEX_FAST_WRITER(FloatsGeneral) {
    result = RValue::Real(0);
    if (argc <= kFloats) return;
    float v[kFloats];
    for (int i = 0; i < kFloats; ++i) v[i] = GetArgFloat(args, i + 1);
    VertexCursor_Put(GetArgInt32(args, 0), v);
}

VERTEX_GENERAL VERTEX_FAST_WRITER(ColourGeneral) {
    result = RValue::Real(0);
    if (argc < 3) return;
    const uint32_t word[1] = {Vertex_ColourWord(GetArgUInt32(args, 1), GetArgReal(args, 2))};
    VertexCursor_Put(GetArgInt32(args, 0), word);
}

VERTEX_GENERAL VERTEX_FAST_WRITER(ArgbGeneral) {
    result = RValue::Real(0);
    if (argc < 2) return;
    const uint32_t word[1] = {Vertex_ArgbWord(GetArgUInt32(args, 1))};
    VertexCursor_Put(GetArgInt32(args, 0), word);
}

// The bytes in memory order as one word.
uint32_t Ubyte4Word(const uint32_t (&values)[4]) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(values[i]);
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

VERTEX_GENERAL VERTEX_FAST_WRITER(Ubyte4General) {
    result = RValue::Real(0);
    if (argc < 5) return;
    uint32_t values[4];
    for (int i = 0; i < 4; ++i) values[i] = GetArgUInt32(args, i + 1);
    const uint32_t word[1] = {Ubyte4Word(values)};
    VertexCursor_Put(GetArgInt32(args, 0), word);
}

template <int kFloats>
inline VERTEX_FAST_WRITER(Floats) {
    uint8_t* at = InlineWriteAt<kFloats + 1>(result, argc, args);
    if (!at) return FloatsGeneral<kFloats>(result, self, other, argc, args);
    // Typed stores, as the cursor's writer makes them.
    float* to = reinterpret_cast<float*>(at);
    for (int i = 0; i < kFloats; ++i) to[i] = static_cast<float>(Real(args[i + 1]));
    InlineDone(sizeof(float) * kFloats, result);
}

// One word stored by the inline path.
inline void InlineWord(uint8_t* at, uint32_t word, RValue& result) {
    *reinterpret_cast<uint32_t*>(at) = word;
    InlineDone(sizeof word, result);
}

}  // namespace

// [the writers] -------------------------------------------------------------------

VERTEX_FAST_WRITER(F_Float1Fast) {
    Floats<1>(result, self, other, argc, args);
}
VERTEX_FAST_WRITER(F_Float2Fast) {
    Floats<2>(result, self, other, argc, args);
}
VERTEX_FAST_WRITER(F_Float3Fast) {
    Floats<3>(result, self, other, argc, args);
}
VERTEX_FAST_WRITER(F_Float4Fast) {
    Floats<4>(result, self, other, argc, args);
}
VERTEX_FAST_WRITER(F_ColourFast) {
    uint8_t* at = InlineWriteAt<3>(result, argc, args);
    if (!at) return ColourGeneral(result, self, other, argc, args);
    InlineWord(at, Vertex_ColourWord(RealToUInt32(args[1].val), args[2].val), result);
}
VERTEX_FAST_WRITER(F_ArgbFast) {
    uint8_t* at = InlineWriteAt<2>(result, argc, args);
    if (!at) return ArgbGeneral(result, self, other, argc, args);
    InlineWord(at, Vertex_ArgbWord(RealToUInt32(args[1].val)), result);
}
VERTEX_FAST_WRITER(F_Ubyte4Fast) {
    uint8_t* at = InlineWriteAt<5>(result, argc, args);
    if (!at) return Ubyte4General(result, self, other, argc, args);
    const uint32_t values[4] = {RealToUInt32(args[1].val), RealToUInt32(args[2].val),
                                RealToUInt32(args[3].val), RealToUInt32(args[4].val)};
    InlineWord(at, Ubyte4Word(values), result);
}

}  // namespace vertex_fast
