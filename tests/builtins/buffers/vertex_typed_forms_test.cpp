// The vertex writers' typed forms: while the fast writers are bound, a call
// whose arguments are all reals runs the typed form instead of the built-in,
// through the table (the call by index) or inline (compiled code naming the
// form, compiled_typed_calls.h). Each must store what the fast built-in
// stores; while the validating writers are bound there is no form, and every
// road reports misuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/builtins/buffers/vertex_builtins.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_link.h"
#include "engine/script/compiled_typed_calls.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

namespace {

class VertexTypedForms : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        RegisterVertexFunctions();
        VertexBuffer_FreeAll();
        VertexFormat_Free_All();
    }
    void TearDown() override {
        SelectVertexWriters(true);
        VertexBuffer_FreeAll();
        VertexFormat_Free_All();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
};

// The roads a writer's call can take: the built-in itself, the call by index,
// and compiled code naming the form, with the values as they are or as
// numbers, keeping the result or as a statement.
enum class Road {
    kBuiltin,
    kByIndex,
    kInlineValues,
    kInlineNumbers,
    kStatementValues,
    kStatementNumbers
};
const Road kRoads[] = {Road::kByIndex, Road::kInlineValues, Road::kInlineNumbers,
                       Road::kStatementValues, Road::kStatementNumbers};

template <auto kForm, size_t... I>
void Inline(const CompiledFunctionRef& ref, RValue& result, const std::vector<RValue>& args,
            Road road, std::index_sequence<I...>) {
    switch (road) {
        case Road::kInlineValues:
            CallBuiltinTyped<kForm>(ref, nullptr, nullptr, result, args[I]...);
            break;
        case Road::kInlineNumbers:
            CallBuiltinTyped<kForm>(ref, nullptr, nullptr, result, args[I].val...);
            break;
        case Road::kStatementValues:
            CallBuiltinTypedStatement<kForm>(ref, nullptr, nullptr, args[I]...);
            break;
        default:
            CallBuiltinTypedStatement<kForm>(ref, nullptr, nullptr, args[I].val...);
            break;
    }
}
template <auto kForm, size_t kCount>
void InlineCall(const CompiledFunctionRef& ref, RValue& result, const std::vector<RValue>& args,
                Road road) {
    Inline<kForm>(ref, result, args, road, std::make_index_sequence<kCount>{});
}

using InlineFn = void (*)(const CompiledFunctionRef&, RValue&, const std::vector<RValue>&, Road);

struct Writer {
    const char* builtin;
    int32_t type;  // of both elements of the format: 1..4 float1..float4, 5 colour, 6 ubyte4
    InlineFn call;
    size_t count;  // its arguments, the buffer first
};

const Writer kWriters[] = {
    {"vertex_position", 2, InlineCall<vertex_position_typed, 3>, 3},
    {"vertex_position_3d", 3, InlineCall<vertex_position_3d_typed, 4>, 4},
    {"vertex_colour", 5, InlineCall<vertex_colour_typed, 3>, 3},
    {"vertex_color", 5, InlineCall<vertex_colour_typed, 3>, 3},
    {"vertex_argb", 5, InlineCall<vertex_argb_typed, 2>, 2},
    {"vertex_texcoord", 2, InlineCall<vertex_texcoord_typed, 3>, 3},
    {"vertex_normal", 3, InlineCall<vertex_normal_typed, 4>, 4},
    {"vertex_float1", 1, InlineCall<vertex_float1_typed, 2>, 2},
    {"vertex_float2", 2, InlineCall<vertex_float2_typed, 3>, 3},
    {"vertex_float3", 3, InlineCall<vertex_float3_typed, 4>, 4},
    {"vertex_float4", 4, InlineCall<vertex_float4_typed, 5>, 5},
    {"vertex_ubyte4", 6, InlineCall<vertex_ubyte4_typed, 5>, 5},
};

// Argument k (after the buffer) of call i: reals of every reading's edges
// (past int32 and float, NaN, negative, fractions, signed zero).
RValue Value(int32_t i, size_t k) {
    const double odd[] = {
        4294967296.0 + i, -1.0 - i, std::nan(""), 1e300, 255.75, 1e40, -0.0, 0.1, 2.5, -7.25, 0.999,
        16777217.0 + i};
    if (i % 3 == 0) return N(odd[(static_cast<size_t>(i) / 3 + k) % 12]);
    return N(0x10203u * static_cast<uint32_t>(i) + 0x50607080u * k + i * 0.37);
}

// The buffer argument of call i, for a build in buffer 0: mostly its exact
// id, else the same id truncated (-0, 0.25), a buffer that does not exist or
// the id -1.
RValue BufferArgument(int32_t i) {
    const double names[] = {-0.0, 0.25, 7, -1};
    return N(i % 11 < 8 ? 0.0 : names[i % 4]);
}

struct Build {
    uint32_t capacity = 0, writeOffset = 0, elementCounter = 0;
    int32_t vertexCount = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Build&) const = default;
};

// 101 calls of the writer into a fresh buffer 0 (a 256-byte block, a format
// of two elements of its type) on one road; the build that results. Every
// result kept must be the number 0, a string it held let go.
Build Calls(const Writer& w, Road road) {
    VertexBuffer_FreeAll();
    VertexFormat_Free_All();
    VertexFormats.building = std::make_unique<ZKVertexFormat>();
    VertexFormat_Add_Element(VertexFormats.building.get(), w.type, 5, 1);
    VertexFormat_Add_Element(VertexFormats.building.get(), w.type, 5, 2);
    const uint32_t format = VertexFormat_Finish();
    const int32_t buffer = VertexBuffer_Create(kVertexBufferMinSize);
    EXPECT_EQ(buffer, 0);
    vertex_begin_direct(buffer, format);
    CompiledFunctionRef ref = {w.builtin, -1};
    EXPECT_TRUE(FindBuiltinFunction(ref.name, &ref.index));
    for (int32_t i = 0; i < 101; ++i) {
        std::vector<RValue> args = {BufferArgument(i)};
        for (size_t k = 1; k < w.count; ++k) args.push_back(Value(i, k));
        const RValue text = S("held");
        RValue result = i % 5 == 0 ? text : RValue();
        switch (road) {
            case Road::kBuiltin:
                result = CallBuiltin(w.builtin, args, result);
                break;
            case Road::kByIndex: {
                std::vector<RValue*> pointers;
                for (RValue& a : args) pointers.push_back(&a);
                CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int>(args.size()),
                                   ref.index, pointers.data());
                break;
            }
            default:
                w.call(ref, result, args, road);
                break;
        }
        if (road == Road::kStatementValues || road == Road::kStatementNumbers) {
            // A statement leaves the caller's record alone.
            EXPECT_EQ(result.Kind(),
                      static_cast<uint32_t>(i % 5 == 0 ? VALUE_STRING : VALUE_UNDEFINED))
                << i;
        } else {
            EXPECT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_REAL)) << i;
            EXPECT_EQ(result.val, 0.0) << i;
        }
        result = RValue();
        EXPECT_EQ(text.pString->m_RefCount, 1) << i;
    }
    vertex_end_direct(buffer);
    const CVertexBuffer* b = GetVertexBuffer(buffer);
    Build build{b->capacity, b->writeOffset, b->elementCounter, b->vertexCount, {}};
    EXPECT_LE(b->writeOffset, b->capacity);
    build.bytes.assign(b->data, b->data + std::min(b->writeOffset, b->capacity));
    return build;
}

TEST_F(VertexTypedForms, EveryRoadStoresWhatTheFastBuiltinStores) {
    SelectVertexWriters(false);
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.builtin);
        int32_t index = -1;
        ASSERT_TRUE(FindBuiltinFunction(w.builtin, &index));
        ASSERT_NE(GetBuiltinFunctionEntry(index)->typedForm.signature, BUILTIN_TYPED_NONE);
        const Build builtin = Calls(w, Road::kBuiltin);
        // The block grew: the calls wrote past its first size.
        EXPECT_GT(builtin.capacity, kVertexBufferMinSize);
        for (const Road road : kRoads)
            EXPECT_TRUE(Calls(w, road) == builtin) << static_cast<int>(road);
    }
    EXPECT_EQ(Errors(), "");
    EXPECT_FALSE(Error_Occurred());
}

// The validating writers have no typed form: a call of reals on any road
// runs the built-in, which refuses a write without an open build; the fast
// writers' forms go when the validating writers come back.
TEST_F(VertexTypedForms, TheValidatingWritersHaveNoFormOnAnyRoad) {
    SelectVertexWriters(false);
    SelectVertexWriters(true);
    const int32_t buffer = VertexBuffer_Create(kVertexBufferMinSize);
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.builtin);
        CompiledFunctionRef ref = {w.builtin, -1};
        ASSERT_TRUE(FindBuiltinFunction(ref.name, &ref.index));
        EXPECT_EQ(GetBuiltinFunctionEntry(ref.index)->typedForm.signature, BUILTIN_TYPED_NONE);
        std::vector<RValue> args = {N(buffer)};
        for (size_t k = 1; k < w.count; ++k) args.push_back(N(0.5));
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int>(args.size()), ref.index,
                           pointers.data());
        EXPECT_TRUE(Raised("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"));
        for (const Road road : {Road::kInlineValues, Road::kInlineNumbers, Road::kStatementValues,
                                Road::kStatementNumbers}) {
            w.call(ref, result, args, road);
            EXPECT_TRUE(Raised("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"))
                << static_cast<int>(road);
        }
    }
    EXPECT_EQ(GetVertexBuffer(buffer)->writeOffset, 0u);
}

}  // namespace
