/*
 * Checks the saved record of the global variables: a round trip through bytes, then records
 * damaged in chosen places. The record holds the number of globals, their values, a flag count and
 * the flags that tell which globals are declared. Saved() writes the live globals to a byte
 * vector, the tests patch or cut it at known offsets, and Load() reads it back into the same
 * global object. The global object, the counts and the flags are shared state that the fixture
 * sets up and frees around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/code_chunks.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/declared_globals.h"
#include "engine/script/global_object.h"
#include "engine/support/buffer.h"
#include "tests/common/error_recording.h"

namespace {

constexpr int32_t kGlobals = 3;
// G, then 1.5 (kind + f64), "two" (kind + text), the unset value (kind only).
constexpr size_t kFlagCountAt = 4 + 12 + 8 + 4;

// A global object of three slots holding 1.5, "two" and an unset value.
class SavedGlobalsTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        // Saved() and Load() pass on the global count set here, so it must match the slots
        // allocated next. Slot 2 is not assigned and keeps the unset value from Alloc.
        Vari_SetCounts(kGlobals, 0);
        g_pGlobal = ZKObjectBase::Alloc(kGlobals, VALUE_UNSET, false);
        *g_pGlobal->LocateSlot(0) = RValue::Real(1.5);
        *g_pGlobal->LocateSlot(1) = RValue::Text("two");
        ResetGlobalVarDeclared();
    }
    void TearDown() override {
        ZKObjectBase::Release(g_pGlobal);
        // Cleared after the release so that the global does not point at a freed object.
        g_pGlobal = nullptr;
        FreeGlobalVarDeclared();
        VariCounts_Reset();
        RecordErrorsTest::TearDown();
    }

    // The record as bytes.
    static std::vector<uint8_t> Saved() {
        // Starts at 16 bytes and grows while writing. The copy takes m_UsedSize bytes, not the
        // capacity.
        IBuffer buffer(16, buffer_grow, 1);
        SaveGlobalVariables(&buffer, Vari_GlobalCount());
        return std::vector<uint8_t>(buffer.m_pData, buffer.m_pData + buffer.m_UsedSize);
    }
    // Overwrites four bytes in place, in the machine's own byte order; at + 4 must lie within the
    // vector.
    static void PutS32(std::vector<uint8_t>& bytes, size_t at, int32_t n) {
        std::memcpy(bytes.data() + at, &n, 4);
    }
    static bool Load(const std::vector<uint8_t>& bytes) {
        IBuffer buffer(static_cast<int32_t>(bytes.size()), buffer_fixed, 1);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(buffer.m_pData, bytes.data(), bytes.size());
        // The bytes were copied in directly and not through the buffer's own writing, so the used
        // size has to be set by hand.
        buffer.m_UsedSize = static_cast<int32_t>(bytes.size());
        return LoadGlobalVariables(&buffer, Vari_GlobalCount());
    }
    static void Clear() {
        for (int32_t i = 0; i < kGlobals; ++i) g_pGlobal->LocateSlot(i)->ReleaseAndClear();
    }
};

TEST_F(SavedGlobalsTest, RoundTrip) {
    const std::vector<uint8_t> bytes = Saved();
    // The flag count, then 10000 flags of 4 bytes.
    ASSERT_EQ(bytes.size(), kFlagCountAt + 4 + 40000u);
    int32_t flagCount = 0;
    std::memcpy(&flagCount, bytes.data() + kFlagCountAt, 4);
    EXPECT_EQ(flagCount, 10000);

    // Values and flags are both dropped, so what is found after the load must come from the
    // record.
    Clear();
    FreeGlobalVarDeclared();
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(g_pGlobal->LocateSlot(0)->val, 1.5);
    ASSERT_EQ(g_pGlobal->LocateSlot(1)->Kind(), VALUE_STRING);
    EXPECT_STREQ(g_pGlobal->LocateSlot(1)->pString->Text(), "two");
    EXPECT_EQ(GlobalVarDeclaredCount(), 10000);
    // Flag n belongs to the id 100000 + n. The ids 99999 and 110000 lie just outside the 10000
    // flags and read as not declared.
    EXPECT_FALSE(IsGlobalVarDeclared(100000));
    EXPECT_FALSE(IsGlobalVarDeclared(99999));
    EXPECT_FALSE(IsGlobalVarDeclared(100000 + 10000));
    EXPECT_TRUE(Errors().empty());

    // Declared flags travel; a count of 0 leaves no flags.
    std::vector<uint8_t> flagged = bytes;
    // Flag 2 lies at 28 + 4 + 8 = 40, which is the id 100002.
    PutS32(flagged, kFlagCountAt + 4 + 4 * 2, 1);
    ASSERT_TRUE(Load(flagged));
    EXPECT_TRUE(IsGlobalVarDeclared(100002));
    std::vector<uint8_t> none(bytes.begin(), bytes.begin() + kFlagCountAt + 4);
    PutS32(none, kFlagCountAt, 0);
    ASSERT_TRUE(Load(none));
    EXPECT_EQ(GlobalVarDeclaredCount(), 0);
    EXPECT_FALSE(IsGlobalVarDeclared(100002));
}

TEST_F(SavedGlobalsTest, MalformedRecordsAreRefused) {
    const std::vector<uint8_t> good = Saved();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string errors;
    };
    auto with = [&](size_t at, int32_t n) {
        std::vector<uint8_t> b = good;
        PutS32(b, at, n);
        return b;
    };
    const std::string damaged = "Save game globals record is damaged";
    // The cut at 10 falls inside the first real, which fills bytes 8 to 15. A count of 10001 needs
    // 40004 bytes of flags where 40000 are present.
    const std::vector<Case> cases = {
        {"empty", {}, damaged},
        {"cut inside a value", std::vector<uint8_t>(good.begin(), good.begin() + 10), damaged},
        {"cut before the flag count",
         std::vector<uint8_t>(good.begin(), good.begin() + kFlagCountAt), damaged},
        {"negative flag count", with(kFlagCountAt, -1), damaged},
        {"flag count beyond the bytes", with(kFlagCountAt, 10001 + 0), damaged},
        {"flag count beyond 10000 with the bytes there",
         [&] {
             std::vector<uint8_t> b = with(kFlagCountAt, 10001);
             // Room for the extra flag is added, so the limit of 10000 alone must refuse the
             // record.
             b.resize(b.size() + 4, 0);
             return b;
         }(),
         damaged},
        {"huge flag count", with(kFlagCountAt, 0x7fffffff), damaged},
        {"other global count", with(0, 4), "Save game format has changed"},
    };
    for (const Case& c : cases) {
        RuntimeError_ClearRecorded();
        // Globals that differ from the saved ones, to see whether any changed.
        *g_pGlobal->LocateSlot(0) = RValue::Real(-7);
        *g_pGlobal->LocateSlot(1) = RValue::Real(-8);
        const bool loaded = Load(c.bytes);
        // A different global count is reported but the load still returns true; only damage makes
        // it fail.
        EXPECT_EQ(loaded, c.errors != damaged) << c.what;
        EXPECT_EQ(Errors(), c.errors) << c.what;
        EXPECT_EQ(GlobalVarDeclaredCount(), 10000) << c.what;  // flags untouched
        if (!loaded) {
            // This holds even when the damage lies behind the values, so a refused record must be
            // checked to its end before a slot is written.
            EXPECT_EQ(g_pGlobal->LocateSlot(0)->val, -7) << c.what;  // globals untouched
            EXPECT_EQ(g_pGlobal->LocateSlot(1)->val, -8) << c.what;
        }
    }
}

}  // namespace
