// The vertex format built-ins: offsets, strides and usage indices of the
// formats they close, their ids, and the messages of misuse.
#include <gtest/gtest.h>

#include <vector>

#include "engine/builtins/shaders/shader_builtins.h"
#include "engine/graphics/vertex_format.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/error_recording.h"

namespace {

// Drives the vertex format built-ins through the function table and checks the formats they
// produce. They share one format under construction: begin opens it, the add calls append
// elements, and end closes it and returns the id by which VertexFormat_Find looks it up. Calls out
// of order or with bad arguments record an error. Formats are global, so they are freed before and
// after each test.
class VertexFormatBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        GR_VertexFormat_Register_Builtins();
        VertexFormat_Free_All();
    }
    void TearDown() override {
        VertexFormat_Free_All();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args = {}) {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinFunction(name, &index)) << name;
        const BuiltinFunctionEntry* entry = GetBuiltinFunctionEntry(index);
        RValue result;
        // EXPECT_TRUE does not stop the test, so an unknown name can get this far and must not be
        // called.
        if (!entry) return -1;
        entry->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result.val;
    }
};

TEST_F(VertexFormatBuiltins, ElementsLineUpAndIdsCountOn) {
    Call("vertex_format_begin");
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_textcoord");
    Call("vertex_format_add_texcoord");
    const uint32_t id = static_cast<uint32_t>(Call("vertex_format_end"));
    const ZKVertexFormat* f = VertexFormat_Find(id);
    ASSERT_NE(f, nullptr);
    // Position takes 12 bytes, colour 4 and each texture coordinate 8: offsets 0, 12, 16 and 24,
    // and 32 in total.
    EXPECT_EQ(f->stride, 32);
    ASSERT_EQ(f->elements.size(), 4u);
    EXPECT_EQ(f->elements[1].offset, 12);
    EXPECT_TRUE(f->elements[1].normalised);
    EXPECT_FALSE(f->elements[2].normalised);
    EXPECT_EQ(f->elements[2].offset, 16);
    // Usage indices count per usage, so the first texture coordinate has 0 although two elements
    // precede it. Both spellings of the built-in feed the same count.
    EXPECT_EQ(f->elements[2].usageIndex, 0);
    EXPECT_EQ(f->elements[3].usageIndex, 1);
    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    const uint32_t next = static_cast<uint32_t>(Call("vertex_format_end"));
    EXPECT_EQ(next, id + 1);
    EXPECT_TRUE(next & kVertexFormatIdBit);
    Call("vertex_format_delete", {RValue::Real(next)});
    EXPECT_EQ(VertexFormat_Find(next), nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors();
}

TEST_F(VertexFormatBuiltins, MisuseIsReported) {
    Call("vertex_format_add_normal");
    Call("vertex_format_end");
    Call("vertex_format_begin");
    Call("vertex_format_begin");
    // The first 32 normals fit and the 33rd is refused, which gives one error.
    for (int i = 0; i < 33; ++i) Call("vertex_format_add_normal");
    // Custom elements go on with bit 0.
    Call("vertex_format_add_custom", {RValue::Real(1), RValue::Real(5)});
    // An illegal type and then an illegal usage; neither call appends an element.
    Call("vertex_format_add_custom", {RValue::Real(7), RValue::Real(5)});
    Call("vertex_format_add_custom", {RValue::Real(1), RValue::Real(15)});
    ASSERT_NE(VertexFormats.building, nullptr);
    // 32 normals and the one valid custom element, which the limit on normals did not stop.
    EXPECT_EQ(VertexFormats.building->elements.size(), 33u);
    EXPECT_EQ(VertexFormats.building->elements.back().bit, 0u);
    // Messages are joined in call order, so this also proves that the valid calls in between
    // reported nothing.
    EXPECT_EQ(Errors(),
              "vertex_format_add_normal(): haven't started a new format.|"
              "vertex_format_end(): Can't end format, you haven't started one yet.|"
              "vertex_format_begin(): Can't start a new format, still creating another one.|"
              "vertex_format_add_normal(): Too many elements|"
              "vertex_format_add_custom(): illegal types|"
              "vertex_format_add_custom(): illegal usage");
}

}  // namespace
