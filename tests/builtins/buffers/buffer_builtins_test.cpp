// The buffer built-ins through the registry: the buffer table, the messages
// of bad indices and sizes, files, Base64, zlib, and asynchronous saves and
// loads delivered as events.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/builtins/buffers/buffer_builtins.h"
#include "engine/builtins/ds/ds_builtins.h"
#include "engine/builtins/ds/ds_map_secure.h"
#include "engine/runtime/console.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_async.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "engine/support/save_area.h"
#include "tests/common/builtin_call.h"
#include "tests/common/console_capture.h"
#include "tests/common/error_recording.h"
#include "tests/common/file_areas.h"

namespace {

// The events of one asynchronous phase: sub-type and async_load.
std::vector<std::string> g_events;
// Flattens each event into its sub-type and the text of the map, as in "72 error=0 id=5 status=1",
// so a test can compare a whole event as one string. The map is read during the callback, while it
// describes the event being delivered.
void Record(int32_t subtype) {
    g_events.push_back(std::to_string(subtype) + " " + DsMapText(AsyncRequests.loadMap));
}

// Every test goes through the registry by name, as a script would, and looks at the global tables
// directly where a result alone would not show the effect.
class BufferBuiltins : public RecordErrorsTest {
protected:
    // The registry is emptied before the buffer functions go in, so only these are registered; a
    // test that needs others, such as the data structure functions, registers them itself.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        RegisterBufferFunctions();
        g_events.clear();
    }
    // The tables and pending requests are global, so anything left behind would reach the next
    // test: a leftover buffer, for one, would shift the indices that tests expect to start at 0.
    // The base class goes last, mirroring SetUp.
    void TearDown() override {
        AsyncRequest_FreeAll();
        BufferAsync_Reset();
        FreeAllBuffers();
        DS_FreeAll();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    // Returns the table index as an integer, or -1 when the creation is refused. The defaults give
    // a growing buffer with no padding between values.
    static int32_t Create(int32_t size, int32_t kind = buffer_grow, int32_t alignment = 1) {
        return static_cast<int32_t>(CallBuiltin("buffer_create", {N(size), N(kind), N(alignment)}).val);
    }
    // Clears the list first, so the result holds only the events of this delivery and not those of
    // an earlier one in the same test.
    static std::vector<std::string> Deliver() {
        g_events.clear();
        AsyncRequests_Deliver(Record);
        return g_events;
    }

    // As a member it exists before SetUp runs and outlives TearDown, so the save and bundle areas
    // are there for the whole life of the test.
    ScopedFileAreas areas;
};

TEST_F(BufferBuiltins, TheTableHandsOutTheLowestFreeIndexAndGrowsByDoubling) {
    std::vector<int32_t> made;
    for (int i = 0; i < 33; ++i) made.push_back(Create(4));
    EXPECT_EQ(made.front(), 0);
    EXPECT_EQ(made.back(), 32);
    // The count is the number of slots, not of live buffers: 33 buffers need more than 32 slots,
    // so the table stands at 64.
    EXPECT_EQ(Buffers.count, 64);
    CallBuiltin("buffer_delete", {N(0)});
    EXPECT_FALSE(CallBuiltin("buffer_exists", {N(0)}).val);
    // Slot 0 is free again and is taken before the unused slot 33.
    EXPECT_EQ(Create(4), 0);
    EXPECT_TRUE(CallBuiltin("buffer_exists", {N(32)}).val);
    // Slots 0 to 32 are all in use again, so these 32 buffers fill 33 to 64. The last is the 65th,
    // one more than 64 slots can hold, and the table doubles to 128.
    for (int i = 33; i < 65; ++i) Create(4);
    EXPECT_EQ(Buffers.count, 128);
    EXPECT_FALSE(CallBuiltin("buffer_exists", {RValue()}).val);
    // Index 99 lies within the 128 slots but above the last used one, 64, so this asks about an
    // empty slot. It answers -1 without raising an error, as the final check shows.
    EXPECT_EQ(CallBuiltin("buffer_get_type", {N(99)}).val, -1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(BufferBuiltins, BadArgumentsGiveTheirMessages) {
    struct Case {
        std::vector<RValue> args;
        const char* message;
    };
    const Case creates[] = {
        {{N(0), N(buffer_grow), N(1)}, "buffer_create: Illegal size 0"},
        {{N(8), N(buffer_grow), N(2048)}, "buffer_create: Illegal alignment size 2048"},
        {{N(8), N(buffer_network), N(1)},
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
         "buffer_fast, buffer_vbuffer"},
    };
    for (const Case& c : creates) {
        // Errors() is compared with the exact text, so messages of the previous case must be gone
        // first.
        RuntimeError_ClearRecorded();
        EXPECT_EQ(CallBuiltin("buffer_create", c.args).val, -1);
        EXPECT_EQ(Errors(), c.message);
    }
    // The refused creations must not have taken a slot. The count is tested first because the
    // table may still have no slots at all.
    EXPECT_EQ(Buffers.count > 0 ? GetBuffer(0) : nullptr, nullptr);

    const int32_t b = Create(2, buffer_fixed);
    RuntimeError_ClearRecorded();
    // A u32 needs four bytes and the buffer has two, so the read gives 0 and a message.
    EXPECT_EQ(ResultText(CallBuiltin("buffer_read", {N(b), N(buffer_u32)})), "0");
    EXPECT_EQ(Errors(), "Attempting to read from outside the buffer, returning 0");
    RuntimeError_ClearRecorded();
    // A u16 at offset 1 would need bytes 1 and 2, and byte 2 is past the end. Unlike the read, the
    // peek raises nothing: the check below finds only the message of buffer_tell.
    EXPECT_EQ(ResultText(CallBuiltin("buffer_peek", {N(b), N(1), N(buffer_u16)})), "undefined");
    EXPECT_EQ(ResultText(CallBuiltin("buffer_tell", {N(77)})), "-1");
    EXPECT_EQ(Errors(), "Illegal Buffer Index 77");
    RuntimeError_ClearRecorded();
    // The indices are compared as such: even a copy whose ranges would fit is refused when both
    // name one buffer.
    CallBuiltin("buffer_copy", {N(b), N(0), N(1), N(b), N(0)});
    EXPECT_EQ(Errors(), "Source and Destination buffers can't be the same");
    RuntimeError_ClearRecorded();
    CallBuiltin("buffer_copy", {N(77), N(0), N(1), N(b), N(0)});
    EXPECT_EQ(Errors(), "Illegal Source Buffer Index 77");
    RuntimeError_ClearRecorded();
    CallBuiltin("buffer_copy", {N(b), N(0), N(1), N(78), N(0)});
    EXPECT_EQ(Errors(), "Illegal Destination Buffer Index 78");
    RuntimeError_ClearRecorded();
    EXPECT_EQ(CallBuiltin("buffer_compress", {N(79), N(0), N(-1)}).val, -1);
    EXPECT_TRUE(Raised("Error in buffer_compress(): Illegal Buffer Index"));

    // A buffer others read in place is neither deleted nor resized.
    GetBuffer(b)->m_UseCount = 2;
    RuntimeError_ClearRecorded();
    CallBuiltin("buffer_delete", {N(b)});
    EXPECT_EQ(Errors(), "Cannot delete buffer, it's in use by 2 others");
    // The refusal shows in the size, which stays 2 while the use count is 2.
    CallBuiltin("buffer_resize", {N(b), N(64)});
    EXPECT_EQ(GetBuffer(b)->m_Size, 2);
    // With the count back at 0 the next resizes depend on the size alone: 0 is ignored, while 5 is
    // accepted even though the buffer is fixed.
    GetBuffer(b)->m_UseCount = 0;
    CallBuiltin("buffer_resize", {N(b), N(0)});
    EXPECT_EQ(GetBuffer(b)->m_Size, 2);
    CallBuiltin("buffer_resize", {N(b), N(5)});
    EXPECT_EQ(GetBuffer(b)->m_Size, 5);
}

TEST_F(BufferBuiltins, FilesSaveAndLoadThroughTheSaveArea) {
    const int32_t b = Create(1);
    // The text and its terminator take 6 bytes, and the buffer has grown from 1 byte to 8. The
    // save writes the whole buffer, so two more zeros follow in the file.
    CallBuiltin("buffer_write", {N(b), N(buffer_string), S("hello")});
    EXPECT_EQ(CallBuiltin("buffer_save", {N(b), S("dir/a.bin")}).val, 0);
    EXPECT_EQ(areas.save.Read("dir/a.bin"), std::string("hello\0\0\0", 8));
    // A negative offset counts as the start and a size of -1 as everything, which gives all 8
    // bytes.
    CallBuiltin("buffer_save_ext", {N(b), S("part.bin"), N(-5), N(-1)});
    EXPECT_EQ(areas.save.Read("part.bin").size(), 8u);
    // An offset past the end still produces a file: one zero byte, the same value as the buffer's
    // last byte.
    CallBuiltin("buffer_save_ext", {N(b), S("last.bin"), N(100), N(3)});
    EXPECT_EQ(areas.save.Read("last.bin"), std::string("\0", 1));
    // Names outside the save area are refused.
    CallBuiltin("buffer_save", {N(b), S("../escape.bin")});
    // Looked up on the disk itself, one folder above the save area, where the name would have led.
    EXPECT_FALSE(std::ifstream(areas.save.Path() + "/../escape.bin").good());

    const int32_t loaded = static_cast<int32_t>(CallBuiltin("buffer_load", {S("dir/a.bin")}).val);
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(GetBuffer(loaded)->m_Size, 8);
    EXPECT_EQ(GetBuffer(loaded)->m_Position, 0);
    EXPECT_EQ(ResultText(CallBuiltin("buffer_read", {N(loaded), N(buffer_string)})), "hello");

    areas.bundle.Write("shipped.bin", "XYZ");
    const int32_t target = Create(4, buffer_fixed);
    // Five bytes are asked for from offset 1, but the file has only "YZ" left there. Those two go
    // to offset 2 and just fill the fixed buffer, and bytes 0 and 1 stay zero.
    CallBuiltin("buffer_load_partial", {N(target), S("shipped.bin"), N(1), N(5), N(2)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetBuffer(target)->m_pData), 4),
              std::string("\0\0YZ", 4));

    RuntimeError_ClearRecorded();
    const int32_t before = Buffers.count;
    EXPECT_EQ(CallBuiltin("buffer_load", {S("missing.bin")}).val, -1);
    EXPECT_EQ(Errors(), "Cannot load buffer file missing.bin");
    // A web address is refused before any file is looked for, even one the
    // name would find.
    areas.save.Write("http:/example.invalid/a.bin", "web");
    // The file is found because the doubled slash counts as one in a path. Without this check the
    // -1 below could simply mean a missing file.
    ASSERT_TRUE(SaveFileExists("http://example.invalid/a.bin"));
    EXPECT_EQ(CallBuiltin("buffer_load", {S("http://example.invalid/a.bin")}).val, -1);
    EXPECT_EQ(Buffers.count, before);
}

TEST_F(BufferBuiltins, Base64AndZlibRoundTrips) {
    const int32_t decoded = static_cast<int32_t>(CallBuiltin("buffer_base64_decode", {S("AAAA")}).val);
    ASSERT_GE(decoded, 0);
    // Four characters decode to 3 bytes, yet the buffer has 7, so its size does not tell how much
    // was decoded.
    EXPECT_EQ(GetBuffer(decoded)->m_Size, 7);

    const int32_t b = Create(1);
    CallBuiltin("buffer_write", {N(b), N(buffer_text), S("round trip")});
    const std::string text =
        ResultText(CallBuiltin("buffer_base64_encode", {N(b), N(0), N(10)}));
    // Ten bytes are three groups of three and one left over, hence 16 characters with two of
    // padding.
    EXPECT_EQ(text, "cm91bmQgdHJpcA==");
    const int32_t again = Create(1);
    // Decoding starts at offset 2 of a one-byte buffer, which has to grow to take the ten bytes.
    CallBuiltin("buffer_base64_decode_ext", {N(again), S(text.c_str()), N(2)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetBuffer(again)->m_pData) + 2, 10), "round trip");
    // The hash depends on the bytes of the range alone, not on where the range lies or on the
    // buffer.
    EXPECT_EQ(ResultText(CallBuiltin("buffer_md5", {N(b), N(0), N(10)})),
              ResultText(CallBuiltin("buffer_md5", {N(again), N(2), N(10)})));

    const int32_t z = static_cast<int32_t>(CallBuiltin("buffer_compress", {N(b), N(0), N(-1)}).val);
    ASSERT_GE(z, 0);
    EXPECT_EQ(GetBuffer(z)->m_Type, buffer_fixed);
    const int32_t back = static_cast<int32_t>(CallBuiltin("buffer_decompress", {N(z)}).val);
    ASSERT_GE(back, 0);
    // Only the first ten bytes are compared, as the buffer can be longer than the text written
    // into it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetBuffer(back)->m_pData), 10), "round trip");
    // This buffer holds plain text, which is no zlib stream.
    EXPECT_EQ(CallBuiltin("buffer_decompress", {N(b)}).val, -1);
}

TEST_F(BufferBuiltins, SecureMapsTravelThroughTableBuffers) {
    RegisterDataStructureFunctions();
    const int32_t map = Ds.maps.Store(new CDS_Map(1));
    const RValue key = S("score"), value = N(1250);
    Ds.maps.Get(map)->Add(&key, &value);
    // The map goes in at the position and comes back from it.
    const int32_t b = Create(1);
    // The extra byte moves the position to 1, so the save has to honour the position for the stamp
    // to be found there.
    CallBuiltin("buffer_write", {N(b), N(buffer_u8), N(9)});
    EXPECT_EQ(CallBuiltin("ds_map_secure_save_buffer", {N(map), N(b)}).val, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetBuffer(b)->m_pData) + 1, 80), DsMapSecureStamp());
    CallBuiltin("buffer_seek", {N(b), N(buffer_seek_start), N(1)});
    const int32_t loaded = static_cast<int32_t>(CallBuiltin("ds_map_secure_load_buffer", {N(b)}).val);
    ASSERT_GE(loaded, 0);
    ASSERT_NE(Ds.maps.Get(loaded), nullptr);
    const DsMapNode* found = Ds.maps.Get(loaded)->Find(&key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value.val, 1250);
    // Read from the start, the stray byte spoils the stamp; no buffer, no map.
    CallBuiltin("buffer_seek", {N(b), N(buffer_seek_start), N(0)});
    EXPECT_EQ(CallBuiltin("ds_map_secure_load_buffer", {N(b)}).val, -1);
    EXPECT_EQ(CallBuiltin("ds_map_secure_load_buffer", {N(b + 1)}).val, -1);
    EXPECT_EQ(CallBuiltin("ds_map_secure_save_buffer", {N(map), N(b + 1)}).val, -1);
}

TEST_F(BufferBuiltins, AsynchronousSavesAndLoadsArriveAsEvents) {
    const int32_t b = Create(4, buffer_fixed);
    // Stored low byte first, the value becomes the letters "abcd", so the files can be compared as
    // text.
    CallBuiltin("buffer_write", {N(b), N(buffer_u32), N(0x64636261)});
    const double first = CallBuiltin("buffer_save_async", {N(b), S("one.dat"), N(0), N(4)}).val;
    const double second = CallBuiltin("buffer_save_async", {N(b), S("two.dat"), N(1), N(2)}).val;
    EXPECT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    // The call only queues the save: the file appears with the delivery. Outside a group it goes
    // to the folder "default".
    EXPECT_EQ(areas.save.Read("default/one.dat"), "<missing>");
    const std::vector<std::string> events = Deliver();
    ASSERT_EQ(events.size(), 2u);
    // The latest request is delivered first, so the first event carries the id of the second save.
    EXPECT_EQ(events[0], "72 error=0 id=" + std::to_string(static_cast<int>(second)) + " status=1");
    EXPECT_EQ(areas.save.Read("default/one.dat"), "abcd");
    // Offset 1 and size 2 pick "bc" out of "abcd".
    EXPECT_EQ(areas.save.Read("default/two.dat"), "bc");

    // A group holds saves or loads, never both.
    CallBuiltin("buffer_async_group_begin", {S("slot1")});
    CallBuiltin("buffer_save_async", {N(b), S("x.dat"), N(0), N(4)});
    RuntimeError_ClearRecorded();
    // The refused load leaves the group usable: its save is still written and gives a single event
    // for the whole group.
    EXPECT_EQ(CallBuiltin("buffer_load_async", {N(b), S("x.dat"), N(0), N(4)}).val, -1);
    EXPECT_EQ(Errors(), "mixing async save and loads in the same group");
    const double group = CallBuiltin("buffer_async_group_end", {}).val;
    ASSERT_EQ(Deliver().size(), 1u);
    EXPECT_EQ(areas.save.Read("slot1/x.dat"), "abcd");

    // A load group finds its files in the group's folder; a missing one
    // makes the status 0; a buffer deleted meanwhile is not written.
    const int32_t into = Create(1);
    CallBuiltin("buffer_async_group_begin", {S("slot1")});
    // The whole file goes in at offset 2, so the one-byte buffer grows to hold bytes 2 to 5.
    CallBuiltin("buffer_load_async", {N(into), S("x.dat"), N(2), N(-1)});
    const double loads = CallBuiltin("buffer_async_group_end", {}).val;
    EXPECT_GT(loads, group);
    EXPECT_EQ(Deliver(), (std::vector<std::string>{"72 error=0 id=" +
                                                   std::to_string(static_cast<int>(loads)) +
                                                   " status=1"}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetBuffer(into)->m_pData) + 2, 4), "abcd");
    CallBuiltin("buffer_load_async", {N(into), S("nothing.dat"), N(0), N(-1)});
    const int32_t gone = Create(1);
    CallBuiltin("buffer_load_async", {N(gone), S("slot1/x.dat"), N(0), N(-1)});
    CallBuiltin("buffer_delete", {N(gone)});
    // The new buffer takes the index the pending load was given, so the index alone cannot show
    // that the original is gone. The load must fail, and the size of 1 checked at the end shows
    // that the newcomer was left alone.
    const int32_t reused = Create(1);
    EXPECT_EQ(reused, gone);
    const std::vector<std::string> failed = Deliver();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_NE(failed[0].find("status=0"), std::string::npos);
    EXPECT_NE(failed[1].find("status=0"), std::string::npos);
    EXPECT_EQ(GetBuffer(reused)->m_Size, 1);
}

TEST_F(BufferBuiltins, GroupRulesAndOptions) {
    const int32_t b = Create(4);
    struct Step {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    // The steps run in order and build on each other: the refused name opens no group, so "g" can
    // begin, and "h" is refused because "g" is still open.
    const Step steps[] = {
        {"buffer_async_group_end", {}, "no matching buffer_group_begin"},
        {"buffer_async_group_begin", {S("a b")}, "Group name should not contain whitespace or slash characters."},
        {"buffer_async_group_begin", {S("g")}, ""},
        {"buffer_async_group_begin", {S("h")}, "only one buffer group at a time"},
        {"buffer_async_group_end", {}, "no content in group to save"},
        {"buffer_save_async", {N(99), S("a"), N(0), N(1)}, "Illegal Buffer Index 99"},
    };
    for (const Step& s : steps) {
        RuntimeError_ClearRecorded();
        CallBuiltin(s.name, s.args);
        EXPECT_EQ(Errors(), s.message) << s.name;
    }
    // Loads from the bundle and from the save area do not mix, in any order.
    areas.bundle.Write("b1.dat", "1");
    areas.bundle.Write("b2.dat", "2");
    areas.save.Write("s1.dat", "3");
    CallBuiltin("buffer_async_group_begin", {S("g")});
    // The file from the save area sits between two from the bundle, so comparing only the first
    // with the last would miss the mix.
    for (const char* name : {"b1.dat", "s1.dat", "b2.dat"})
        CallBuiltin("buffer_load_async", {N(b), S(name), N(0), N(-1)});
    RuntimeError_ClearRecorded();
    // The mix is reported when the group ends. The whole group is dropped, and no event follows.
    EXPECT_EQ(CallBuiltin("buffer_async_group_end", {}).val, -1);
    EXPECT_EQ(Errors(), "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_TRUE(Deliver().empty());

    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {S("subtitle"), S("Saving")}).val, 1);
    EXPECT_EQ(BufferAsync.subtitle, "Saving");
    // The result does not tell whether an option was taken: this known one returns 0, as does the
    // unknown one below, so the stored value is checked.
    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {S("saveslotsize"), N(4096)}).val, 0);
    EXPECT_EQ(BufferAsync.saveSlotSize, 4096);
    // An unknown option is only logged to the console, so the log is captured here instead of
    // asking for recorded errors.
    EXPECT_EQ(CapturedLog([] {
                  EXPECT_EQ(CallBuiltin("buffer_async_group_option", {S("colour"), N(1)}).val, 0);
              }),
              "unknown option colour passed to F_BUFFER_Async_Group_Option\n");
}

}  // namespace
