// The vertex buffer built-ins: the order rules of the validating and fast
// writers, the bytes each writer stores, the messages of misuse, the
// release-mode switch and the copies from byte buffers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/builtins/buffers/vertex_builtins.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/vertex_run.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

namespace {

class VertexBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        RegisterVertexFunctions();
        VertexBuffer_FreeAll();
        VertexFormat_Free_All();
    }
    void TearDown() override {
        VertexBuffer_FreeAll();
        VertexFormat_Free_All();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args = {}) {
        return CallBuiltin(name, std::move(args)).val;
    }
    // position3d (12) + colour (4) + texcoord (8): stride 24.
    static uint32_t PositionColourTexcoord() {
        VertexFormats.building = std::make_unique<ZKVertexFormat>();
        VertexFormat_Add_Element(VertexFormats.building.get(), 3, kUsagePosition, 1);
        VertexFormat_Add_Element(VertexFormats.building.get(), 5, kUsageColour, 2);
        VertexFormat_Add_Element(VertexFormats.building.get(), 2, kUsageTexcoord, 4);
        return VertexFormat_Finish();
    }
    struct V24 {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static V24 Vertex(int32_t buffer, int32_t i) {
        V24 v;
        std::memcpy(&v, GetVertexBuffer(buffer)->data + i * 24, 24);
        return v;
    }
    // One whole vertex in the writers' order given as a string of p, c, t.
    static void Write(int32_t b, const char* order, float x) {
        for (const char* c = order; *c; ++c) {
            if (*c == 'p') Call("vertex_position_3d", {N(b), N(x), N(2), N(3)});
            if (*c == 'c') Call("vertex_colour", {N(b), N(0x0000FF), N(0.5)});
            if (*c == 't') Call("vertex_texcoord", {N(b), N(0.25), N(0.75)});
        }
    }
};

TEST_F(VertexBuiltins, ValidatingWritersTakeTheElementsOfAVertexInAnyOrder) {
    const uint32_t f = PositionColourTexcoord();
    const int32_t b = static_cast<int32_t>(Call("vertex_create_buffer"));
    EXPECT_EQ(Call("vertex_get_number", {N(b)}), 0);
    Call("vertex_begin", {N(b), N(f)});
    const char* orders[] = {"pct", "tcp", "ctp"};
    for (int i = 0; i < 3; ++i) Write(b, orders[i], static_cast<float>(i));
    Call("vertex_end", {N(b)});
    EXPECT_TRUE(RuntimeError_RecordedMessages().empty());
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(Call("vertex_get_number", {N(b)}), 3);
    for (int i = 0; i < 3; ++i) {
        const V24 v = Vertex(b, i);
        EXPECT_EQ(v.x, static_cast<float>(i));
        EXPECT_EQ(v.z, 3.0f);
        // alpha 0.5 * 255 = 127.5, truncated.
        EXPECT_EQ(v.colour, 0x7F0000FFu);
        EXPECT_EQ(v.u, 0.25f);
        EXPECT_EQ(v.v, 0.75f);
    }
}

TEST_F(VertexBuiltins, FastWritersStoreInCallOrderWithoutAMessage) {
    const uint32_t f = PositionColourTexcoord();
    const int32_t b = static_cast<int32_t>(Call("vertex_create_buffer"));
    SelectVertexWriters(false);
    Call("vertex_begin", {N(b), N(f)});
    Write(b, "tcp", 1);
    Call("vertex_end", {N(b)});
    SelectVertexWriters(true);
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(Call("vertex_get_number", {N(b)}), 1);
    // The texcoord landed where the position goes.
    const V24 v = Vertex(b, 0);
    EXPECT_EQ(v.x, 0.25f);
    EXPECT_EQ(v.y, 0.75f);
    EXPECT_NE(v.colour, 0x7F0000FFu);
}

TEST_F(VertexBuiltins, MisuseIsReportedWithTheBuildersTexts) {
    const uint32_t f = PositionColourTexcoord();
    const int32_t b = static_cast<int32_t>(Call("vertex_create_buffer"));
    Call("vertex_position_3d", {N(b), N(0), N(0), N(0)});
    EXPECT_TRUE(Raised("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"));
    Call("vertex_begin", {N(b), N(f)});
    Write(b, "c", 0);
    Write(b, "c", 0);
    EXPECT_TRUE(Raised("element already written, must write the whole vertex first"));
    Call("vertex_normal", {N(b), N(0), N(0), N(1)});
    EXPECT_TRUE(Raised("VERTEX BUILDER: Vertex format does not contain selected type."));
    Call("vertex_position_3d", {N(b), N(0), N(0)});
    EXPECT_TRUE(Raised("VERTEX BUILDER: Illegal argument count"));
    Call("vertex_position", {N(b + 1), N(0), N(0)});
    EXPECT_TRUE(Raised("VERTEX BUILDER: Illegal vertex buffer specified."));
    // Two of three elements written: the build stays open.
    Write(b, "p", 0);
    Call("vertex_submit", {N(b), N(4), N(-1)});
    EXPECT_TRUE(Raised("vertex_submit: Must finish with vertex_end() before submitting."));
    RuntimeError_ClearRecorded();
    Call("vertex_end", {N(b)});
    ASSERT_EQ(RuntimeError_RecordedMessages().size(), 1u);
    EXPECT_EQ(RuntimeError_RecordedMessages()[0], "Must finish writing vertex before end.");
    Call("vertex_freeze", {N(b)});
    EXPECT_TRUE(Raised("vertex_freeze: must end the vertex builder first"));
    Write(b, "t", 0);
    Call("vertex_end", {N(b)});
    EXPECT_EQ(Call("vertex_get_number", {N(b)}), 1);
    Call("vertex_submit", {N(b), N(7), N(-1)});
    EXPECT_TRUE(Raised("vertex_submit: Primitive type error."));
    // A number that is no texture handle is never read as an address.
    Call("vertex_submit", {N(b), N(4), N(123456789)});
    EXPECT_TRUE(Raised("vertex_submit: Illegal texture supplied."));
    Call("vertex_freeze", {N(b)});
    EXPECT_TRUE(GetVertexBuffer(b)->frozen);
    Call("vertex_submit", {N(b), N(6), N(-1)});
    EXPECT_TRUE(Raised("vertex_submit: Primitive type error."));
    Call("vertex_begin", {N(b), N(f)});
    ASSERT_FALSE(RuntimeError_RecordedMessages().empty());
    EXPECT_EQ(RuntimeError_RecordedMessages().back(), "Illegal vertex buffer specified");
}

TEST_F(VertexBuiltins, FastFormsWriteNothingWithoutAnOpenBuild) {
    const uint32_t f = PositionColourTexcoord();
    const int32_t b = static_cast<int32_t>(Call("vertex_create_buffer"));
    SelectVertexWriters(false);
    // No build yet, an unknown buffer, then a frozen one: nothing written.
    Write(b, "pct", 1);
    Call("vertex_position_3d", {N(99), N(0), N(0), N(0)});
    vertex_position_3d_direct(-5, 0, 0, 0);
    vertex_position_3d_direct(b, 0, 0, 0);
    EXPECT_EQ(GetVertexBuffer(b)->writeOffset, 0u);
    Call("vertex_begin", {N(b), N(f)});
    Write(b, "pct", 1);
    Call("vertex_end", {N(b)});
    Call("vertex_freeze", {N(b)});
    ASSERT_TRUE(GetVertexBuffer(b)->frozen);
    vertex_position_3d_direct(b, 0, 0, 0);
    Call("vertex_freeze", {N(b)});
    Call("vertex_submit", {N(b), N(9), N(-1)});
    // A fan of a frozen buffer is the validating form's error only.
    Call("vertex_submit", {N(b), N(6), N(-1)});
    SelectVertexWriters(true);
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(GetVertexBuffer(b)->vertexCount, 1);
}

// With no buffer held by the writers' cursor, an id of -1 (the usual value
// of a buffer variable not yet made) names nothing: every fast form, direct
// and whole-vertex write takes it as an unknown buffer. So does any real.
TEST_F(VertexBuiltins, FastFormsOfTheIdMinusOneWriteNothing) {
    const uint32_t f = PositionColourTexcoord();
    const int32_t b = static_cast<int32_t>(Call("vertex_create_buffer"));
    SelectVertexWriters(false);
    // The last a NaN with every bit set.
    for (const double id : {-1.0, -1.5, std::bit_cast<double>(~uint64_t{0})}) {
        ASSERT_EQ(VertexCursor.buffer, nullptr);
        Call("vertex_position_3d", {N(id), N(1), N(2), N(3)});
        Call("vertex_argb", {N(id), N(0xFF00FF00u)});
        Call("vertex_texcoord", {N(id), N(0.5), N(0.25)});
        Call("vertex_ubyte4", {N(id), N(1), N(2), N(3), N(4)});
    }
    vertex_position_3d_direct(-1, 0, 0, 0);
    vertex_position_3d_colour_texcoord_direct(-1, 0, 0, 0, 0xFFFFFF, 1, 0, 0);
    {
        VertexRun<3, 1, 2> run(-1);
        run.Put({0, 0, 0, 0, 0, 0});
    }
    // The same after a build let its buffer go.
    Call("vertex_begin", {N(b), N(f)});
    Write(b, "pct", 1);
    Call("vertex_end", {N(b)});
    Call("vertex_position_3d", {N(-1), N(1), N(2), N(3)});
    vertex_argb_direct(-1, 0);
    SelectVertexWriters(true);
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(Call("vertex_get_number", {N(b)}), 1);
    EXPECT_EQ(GetVertexBuffer(b)->writeOffset, 24u);
}

// The direct entry points fill a block that must grow many times (256 bytes
// to begin with), each value where the call order puts it, and count a
// vertex after every third element.
TEST_F(VertexBuiltins, DirectWritersFillAGrowingBlockInCallOrder) {
    const uint32_t f = PositionColourTexcoord();
    const int32_t b = static_cast<int32_t>(Call("vertex_create_buffer_ext", {N(10)}));
    vertex_begin_direct(b, f);
    for (int i = 0; i < 100; ++i) {
        vertex_position_3d_direct(b, static_cast<float>(i), 2, 3);
        vertex_argb_direct(b, 0xFF112233u);
        vertex_texcoord_direct(b, 0.5f, static_cast<float>(i) / 4);
    }
    vertex_end_direct(b);
    EXPECT_FALSE(Error_Occurred());
    ASSERT_EQ(Call("vertex_get_number", {N(b)}), 100);
    for (int i = 0; i < 100; ++i) {
        const V24 v = Vertex(b, i);
        EXPECT_EQ(v.x, static_cast<float>(i));
        EXPECT_EQ(v.z, 3.0f);
        EXPECT_EQ(v.colour, 0xFF332211u);  // red and blue change places
        EXPECT_EQ(v.v, static_cast<float>(i) / 4);
    }
}

// The fast writers advance a cursor that holds the offset and counters of
// one buffer; anything that looks at a buffer sees them written back, a
// block that grows between the vertices of a triangle keeps what was
// written, and a buffer deleted under the cursor takes no more writes.
TEST_F(VertexBuiltins, TheWritersCursorIsHandedBackBeforeTheBufferIsRead) {
    const uint32_t f = PositionColourTexcoord();
    const int32_t a = static_cast<int32_t>(Call("vertex_create_buffer_ext", {N(10)}));
    const int32_t b = static_cast<int32_t>(Call("vertex_create_buffer_ext", {N(10)}));
    vertex_begin_direct(a, f);
    vertex_begin_direct(b, f);
    // Eleven vertices into each, alternating buffers element by element:
    // the 256-byte blocks grow at the second vertex of the fourth triangle.
    for (int i = 0; i < 11; ++i) {
        for (int32_t id : {a, b}) vertex_position_3d_direct(id, static_cast<float>(i + id), 2, 3);
        if (i == 10) {
            // Mid-vertex: ten whole vertices, the block already grown.
            EXPECT_EQ(Call("vertex_get_number", {N(a)}), 10);
            EXPECT_EQ(Call("vertex_get_buffer_size", {N(a)}), 408);
            EXPECT_EQ(GetVertexBuffer(a)->writeOffset, 252u);
        }
        for (int32_t id : {a, b}) vertex_argb_direct(id, 0xFF000000u + i);
        for (int32_t id : {a, b}) vertex_texcoord_direct(id, 0.5f, static_cast<float>(i));
    }
    vertex_end_direct(a);
    vertex_end_direct(b);
    for (int32_t id : {a, b}) {
        ASSERT_EQ(Call("vertex_get_number", {N(id)}), 11);
        EXPECT_EQ(GetVertexBuffer(id)->writeOffset, 11u * 24);
        for (int i = 0; i < 11; ++i) {
            const V24 v = Vertex(id, i);
            EXPECT_EQ(v.x, static_cast<float>(i + id)) << id << " " << i;
            EXPECT_EQ(v.colour, 0xFF000000u + (static_cast<uint32_t>(i) << 16)) << i;
            EXPECT_EQ(v.v, static_cast<float>(i)) << id << " " << i;
        }
    }
    // A build held by the cursor, then the buffer deleted and its id reused:
    // the new buffer has no build open and takes nothing.
    vertex_begin_direct(a, f);
    vertex_position_3d_direct(a, 1, 2, 3);
    Call("vertex_delete_buffer", {N(a)});
    ASSERT_EQ(Call("vertex_create_buffer"), a);
    vertex_position_3d_direct(a, 1, 2, 3);
    EXPECT_EQ(GetVertexBuffer(a)->writeOffset, 0u);
    // Fast, validating and fast writers again, a vertex each, in one build.
    vertex_begin_direct(b, f);
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            Write(b, "tcp", 1);
            continue;
        }
        vertex_position_3d_direct(b, static_cast<float>(i), 2, 3);
        vertex_argb_direct(b, 0xFF000000u);
        vertex_texcoord_direct(b, 0, 0);
    }
    vertex_end_direct(b);
    EXPECT_FALSE(Error_Occurred());
    ASSERT_EQ(Call("vertex_get_number", {N(b)}), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Vertex(b, i).x, static_cast<float>(i));
}

// Each case writes the same vertices twice into buffers with a 256-byte
// block: through a whole-vertex call and through the element writers that
// call stands for. The two builds must agree in every byte, count and block
// size, whether the call's elements are the format's whole vertex (its fast
// store), fewer or more, of other sizes, after a partly written vertex, or
// into a buffer that takes nothing.
TEST_F(VertexBuiltins, WholeVertexCallsStoreTheBytesOfTheElementWriters) {
    using Write = std::function<void(int32_t buffer, int32_t i)>;
    const auto f = [](int32_t i) { return static_cast<float>(i) * 0.5f + 0.25f; };
    const auto pc = [&](int32_t b, int32_t i) {
        vertex_position_3d_direct(b, f(i), 2, 3);
        vertex_colour_direct(b, 0x123456u + static_cast<uint32_t>(i), 0.5 + i / 1000.0);
    };
    const Write wholePc = [&](int32_t b, int32_t i) {
        vertex_position_3d_colour_direct(b, f(i), 2, 3, 0x123456u + static_cast<uint32_t>(i),
                                         0.5 + i / 1000.0);
    };
    const Write wholePct = [&](int32_t b, int32_t i) {
        vertex_position_3d_colour_texcoord_direct(b, f(i), 2, 3, 0x123456u + i, 0.5 + i / 1000.0,
                                                  0.75f, f(-i));
    };
    const Write elementsPct = [&](int32_t b, int32_t i) {
        pc(b, i);
        vertex_texcoord_direct(b, 0.75f, f(-i));
    };
    const Write wholePcn = [&](int32_t b, int32_t i) {
        vertex_position_3d_colour_normal_direct(b, f(i), 2, 3, 0x123456u + i, 0.5 + i / 1000.0, 0,
                                                f(i), -1);
    };
    const Write elementsPcn = [&](int32_t b, int32_t i) {
        pc(b, i);
        vertex_normal_direct(b, 0, f(i), -1);
    };
    const Write wholePctn = [&](int32_t b, int32_t i) {
        vertex_position_3d_colour_texcoord_normal_direct(
            b, f(i), 2, 3, 0x123456u + i, 0.5 + i / 1000.0, 0.75f, f(-i), 0, f(i), -1);
    };
    const Write elementsPctn = [&](int32_t b, int32_t i) {
        elementsPct(b, i);
        vertex_normal_direct(b, 0, f(i), -1);
    };
    // A run of one primitive, the cursor held in its locals, ended and begun
    // again every 40 vertices.
    std::unique_ptr<VertexRun<3, 1, 2>> run;
    const Write runPct = [&](int32_t b, int32_t i) {
        if (i % 40 == 0) run = std::make_unique<VertexRun<3, 1, 2>>(b);
        run->Put({VertexWord(f(i)), VertexWord(2), VertexWord(3),
                  Vertex_ColourWord(0x123456u + i, 0.5 + i / 1000.0), VertexWord(0.75f),
                  VertexWord(f(-i))});
        if (i % 40 == 39) run.reset();
    };
    // Element types: 1..4 float1..float4, 5 colour, 6 ubyte4.
    const struct {
        const char* name;
        std::vector<int32_t> types;
        Write whole, elements;
        int32_t vertices;
        // Elements written by the element writers before the first vertex.
        bool partFirst = false;
        bool open = true;
        bool run = false;  // whole is runPct
    } cases[] = {
        {"position, colour", {3, 5}, wholePc, pc, 100},
        {"position, colour, texcoord", {3, 5, 2}, wholePct, elementsPct, 100},
        {"position, colour, normal", {3, 5, 3}, wholePcn, elementsPcn, 100},
        {"position, colour, texcoord, normal", {3, 5, 2, 3}, wholePctn, elementsPctn, 100},
        {"a run of a primitive", {3, 5, 2}, runPct, elementsPct, 120, false, true, true},
        {"fewer elements than the format's", {3, 5, 2, 3}, wholePc, pc, 50},
        {"more elements than the format's", {3, 5}, wholePct, elementsPct, 50},
        {"other sizes making the same stride", {2, 5, 3}, wholePct, elementsPct, 50},
        {"after a partly written vertex", {3, 5, 2}, wholePct, elementsPct, 50, true},
        {"a run after a partly written vertex",
         {3, 5, 2},
         runPct,
         elementsPct,
         80,
         true,
         true,
         true},
        {"no open build", {3, 5, 2}, wholePct, elementsPct, 10, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VertexFormats.building = std::make_unique<ZKVertexFormat>();
        for (size_t k = 0; k < c.types.size(); ++k)
            VertexFormat_Add_Element(VertexFormats.building.get(), c.types[k], 5,
                                     1u << static_cast<uint32_t>(k));
        const uint32_t format = VertexFormat_Finish();
        int32_t ids[2];
        // The block's size after each vertex (after each run for a run):
        // the blocks grow at the same vertex.
        std::vector<uint32_t> sizes[2];
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t b = VertexBuffer_Create(kVertexBufferMinSize);
            ids[side] = b;
            if (c.open) vertex_begin_direct(b, format);
            if (c.partFirst) vertex_position_3d_direct(b, -1, -2, -3);
            const Write& write = side == 0 ? c.whole : c.elements;
            for (int32_t i = 0; i < c.vertices; ++i) {
                write(b, i);
                // A run's buffer is read only once the run has ended.
                if (!c.run || i % 40 == 39) sizes[side].push_back(GetVertexBuffer(b)->capacity);
            }
            run.reset();
            if (c.open) vertex_end_direct(b);
        }
        EXPECT_EQ(sizes[0], sizes[1]);
        const CVertexBuffer* whole = GetVertexBuffer(ids[0]);
        const CVertexBuffer* elements = GetVertexBuffer(ids[1]);
        EXPECT_EQ(whole->vertexCount, elements->vertexCount);
        EXPECT_EQ(whole->writeOffset, elements->writeOffset);
        EXPECT_EQ(whole->elementCounter, elements->elementCounter);
        EXPECT_EQ(whole->capacity, elements->capacity);
        ASSERT_LE(whole->writeOffset, whole->capacity);
        EXPECT_EQ(std::memcmp(whole->data, elements->data, whole->writeOffset), 0);
        if (!c.open) {
            EXPECT_EQ(whole->writeOffset, 0u);
        }
    }
    EXPECT_FALSE(Error_Occurred());
}

// Each case makes 101 calls of one fast built-in into buffer 0 (a 256-byte
// block, a format of two elements) and then the direct writer of the same
// values into buffer 1, the values read by the argument getters from the
// same arguments. The builds must agree in every byte, count and block size.
// The calls mix arguments that are all reals naming the held buffer (the
// writers' inline path) with everything that must go the general way: a
// buffer named by another real or kind of value, values of other kinds and
// beyond the 32-bit range, a result holding a string, too few arguments.
TEST_F(VertexBuiltins, FastBuiltinsStoreWhatTheDirectWritersStoreForTheGettersReadings) {
    using Args = std::function<std::vector<RValue>(RValue buffer, int32_t i)>;
    const auto real = [](int32_t i, int32_t k) { return N(i * 0.37 - 5 + k * 1e-3); };
    // Reals past int32, NaN, negative and huge for the integer readings.
    const auto word = [](int32_t i, int32_t k) {
        const double odd[] = {4294967296.0 + i, -1.0 - i, std::nan(""), 1e300, 255.75, 256.0 + k};
        return i % 3 == 0 ? N(odd[(i / 3 + k) % 6]) : N(0x10203u * i + 0x50607080u * k);
    };
    // Mostly reals; every seventh value of another kind.
    const auto mixed = [&](int32_t i, int32_t k) {
        if (i % 7 != 5) return real(i, k);
        const RValue kinds[] = {RValue::Int32(i - 50), RValue::Int64(int64_t{1} << 40),
                                RValue::Bool(k % 2 == 0)};
        return kinds[(i + k) % 3];
    };
    const auto floats = [&](int32_t n) -> Args {
        return [=](RValue b, int32_t i) {
            std::vector<RValue> a = {b};
            for (int32_t k = 0; k < n; ++k) a.push_back(mixed(i, k));
            return a;
        };
    };
    using Direct = std::function<void(int32_t, RValue*)>;
    const struct {
        const char* builtin;
        int32_t type;  // of both elements: 1..4 float1..float4, 5 colour, 6 ubyte4
        Args args;
        Direct direct;
    } cases[] = {
        {"vertex_float1", 1, floats(1),
         [](int32_t b, RValue* a) { vertex_float1_direct(b, GetArgFloat(a, 1)); }},
        {"vertex_position", 2, floats(2),
         [](int32_t b, RValue* a) {
             vertex_position_direct(b, GetArgFloat(a, 1), GetArgFloat(a, 2));
         }},
        {"vertex_texcoord", 2, floats(2),
         [](int32_t b, RValue* a) {
             vertex_texcoord_direct(b, GetArgFloat(a, 1), GetArgFloat(a, 2));
         }},
        {"vertex_position_3d", 3, floats(3),
         [](int32_t b, RValue* a) {
             vertex_position_3d_direct(b, GetArgFloat(a, 1), GetArgFloat(a, 2), GetArgFloat(a, 3));
         }},
        {"vertex_float4", 4, floats(4),
         [](int32_t b, RValue* a) {
             vertex_float4_direct(b, GetArgFloat(a, 1), GetArgFloat(a, 2), GetArgFloat(a, 3),
                                  GetArgFloat(a, 4));
         }},
        {"vertex_argb", 5,
         [&](RValue b, int32_t i) {
             return std::vector<RValue>{b, word(i, 0)};
         },
         [](int32_t b, RValue* a) { vertex_argb_direct(b, GetArgUInt32(a, 1)); }},
        {"vertex_colour", 5,
         [&](RValue b, int32_t i) {
             const double alpha[] = {0.5, std::nan(""), 2, -1, 1e300, 0.999};
             return std::vector<RValue>{b, word(i, 1), N(alpha[i % 6])};
         },
         [](int32_t b, RValue* a) {
             vertex_colour_direct(b, GetArgUInt32(a, 1), GetArgReal(a, 2));
         }},
        {"vertex_ubyte4", 6,
         [&](RValue b, int32_t i) {
             return std::vector<RValue>{b, word(i, 0), word(i, 1), mixed(i, 2), word(i, 3)};
         },
         [](int32_t b, RValue* a) {
             vertex_ubyte4_direct(b, GetArgUInt32(a, 1), GetArgUInt32(a, 2), GetArgUInt32(a, 3),
                                  GetArgUInt32(a, 4));
         }},
    };
    SelectVertexWriters(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        VertexBuffer_FreeAll();
        VertexFormats.building = std::make_unique<ZKVertexFormat>();
        VertexFormat_Add_Element(VertexFormats.building.get(), c.type, 5, 1);
        VertexFormat_Add_Element(VertexFormats.building.get(), c.type, 5, 2);
        const uint32_t format = VertexFormat_Finish();
        const int32_t fast = VertexBuffer_Create(kVertexBufferMinSize);
        const int32_t direct = VertexBuffer_Create(kVertexBufferMinSize);
        ASSERT_EQ(fast, 0);
        vertex_begin_direct(fast, format);
        vertex_begin_direct(direct, format);
        std::vector<std::vector<RValue>> calls;
        for (int32_t i = 0; i < 101; ++i) {
            // The buffer as the exact real, as -0 and 0.25 (the same id
            // truncated) and as an int32.
            const RValue names[] = {N(fast), N(-0.0), N(0.25), RValue::Int32(fast)};
            std::vector<RValue> args = c.args(i % 11 < 8 ? N(fast) : names[i % 4], i);
            // Too few arguments: nothing written.
            if (i % 13 == 12) args.pop_back();
            // A result holding a string lets go of it.
            const RValue text = S("held");
            const RValue result = CallBuiltin(c.builtin, args, i % 5 == 0 ? text : RValue());
            EXPECT_EQ(text.pString->m_RefCount, 1) << i;
            EXPECT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_REAL)) << i;
            EXPECT_EQ(result.val, 0.0) << i;
            calls.push_back(std::move(args));
        }
        for (std::vector<RValue>& args : calls)
            if (args.size() == c.args(N(0), 0).size()) c.direct(direct, args.data());
        const CVertexBuffer* a = GetVertexBuffer(fast);
        const CVertexBuffer* b = GetVertexBuffer(direct);
        EXPECT_GT(a->capacity, kVertexBufferMinSize);
        EXPECT_EQ(a->capacity, b->capacity);
        EXPECT_EQ(a->writeOffset, b->writeOffset);
        EXPECT_EQ(a->vertexCount, b->vertexCount);
        EXPECT_EQ(a->elementCounter, b->elementCounter);
        ASSERT_LE(a->writeOffset, a->capacity);
        EXPECT_EQ(std::memcmp(a->data, b->data, a->writeOffset), 0);
    }
    SelectVertexWriters(true);
    EXPECT_FALSE(Error_Occurred());
}

TEST_F(VertexBuiltins, BlocksGrowAndSizesAreChecked) {
    const uint32_t f = PositionColourTexcoord();
    const int32_t b = static_cast<int32_t>(Call("vertex_create_buffer_ext", {N(10)}));
    EXPECT_EQ(Call("vertex_get_buffer_size", {N(b)}), 256);
    Call("vertex_begin", {N(b), N(f)});
    for (int i = 0; i < 20; ++i) Write(b, "pct", static_cast<float>(i));
    Call("vertex_end", {N(b)});
    // 256 -> 256 + 128 + 24 = 408 -> 408 + 204 + 24 = 636.
    EXPECT_EQ(Call("vertex_get_buffer_size", {N(b)}), 636);
    EXPECT_EQ(Vertex(b, 19).x, 19.0f);
    Call("vertex_create_buffer_ext", {N(-1)});
    EXPECT_FALSE(RuntimeError_RecordedMessages().empty());
    Call("vertex_delete_buffer", {N(0)});
    EXPECT_EQ(Call("vertex_create_buffer"), 0);
    EXPECT_EQ(Call("vertex_get_buffer_size", {N(40)}), -1);
}

TEST_F(VertexBuiltins, ByteBuffersCopyIntoNewVertexBuffers) {
    const uint32_t f = PositionColourTexcoord();
    const int32_t source = CreateBuffer(100, 0, 1);
    ASSERT_GE(source, 0);
    IBuffer* bytes = GetBuffer(source);
    for (int i = 0; i < 100; ++i) bytes->m_pData[i] = static_cast<uint8_t>(i);
    const int32_t b =
        static_cast<int32_t>(Call("vertex_create_buffer_from_buffer", {N(source), N(f)}));
    EXPECT_EQ(Call("vertex_get_number", {N(b)}), 4);
    EXPECT_EQ(Call("vertex_get_buffer_size", {N(b)}), 256);
    EXPECT_EQ(GetVertexBuffer(b)->data[99], 99);
    // Two vertices from offset 90: the copy stops at the byte buffer's end.
    const int32_t e = static_cast<int32_t>(
        Call("vertex_create_buffer_from_buffer_ext", {N(source), N(f), N(90), N(2)}));
    EXPECT_EQ(Call("vertex_get_buffer_size", {N(e)}), 48);
    EXPECT_EQ(GetVertexBuffer(e)->data[9], 99);
    EXPECT_EQ(GetVertexBuffer(e)->data[10], 0);
    Call("vertex_create_buffer_from_buffer_ext", {N(source), N(f), N(0), N(-3)});
    EXPECT_FALSE(RuntimeError_RecordedMessages().empty());
    Call("vertex_create_buffer_from_buffer", {N(source + 7), N(f)});
    EXPECT_TRUE(Raised("vertex_create_buffer_from_buffer: specified buffer doesn't exists"));
    FreeBufferSlot(source);
}

}  // namespace
