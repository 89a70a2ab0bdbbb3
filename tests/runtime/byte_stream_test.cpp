/*
 * Checks a growable byte stream by writing bytes, moving the position and reading them back.
 * Reads, writes and seeks share one position, so a test rewinds before it reads what it wrote. The
 * size includes the zeroed room that growth adds, so tests compare just the written head or choose
 * writes whose size comes out exact. Refused typed, string and sub-stream reads must give zero or
 * null and leave the position alone. A stream's block may be its own, attached or borrowed from
 * another stream, and the strings and sub-streams it hands out are the caller's to release.
 */
#include "engine/runtime/byte_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/memory_manager.h"

namespace {

// Copies from the start of the data whatever the position is; n must not exceed the stream's size.
std::vector<uint8_t> Head(const CByteStream& s, int64_t n) {
    return std::vector<uint8_t>(s.GetData(), s.GetData() + n);
}

// A stream reading the given bytes from position 0 (owning a copy).
std::unique_ptr<CByteStream> Reading(const std::vector<uint8_t>& bytes) {
    auto s = std::make_unique<CByteStream>();
    // A single write into an empty stream grows it to max(2 * 0, n), so the size is exactly the
    // byte count. Tests that read near the end rely on there being no spare room.
    s->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    s->SetPosition(0);
    return s;
}

}  // namespace

TEST(ByteStream, IntegersAreLittleEndianAndTheBufferGrowsByDoubling) {
    CByteStream s;
    EXPECT_EQ(s.GetData(), nullptr);
    ASSERT_TRUE(s.WriteInteger(1));
    EXPECT_EQ(Head(s, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(s.GetPosition(), 4);
    // Growth gives max(2 * 4, 4 + 4) = 8, so the data is exactly full again and the next write
    // must grow it.
    s.WriteInteger(-2);
    EXPECT_EQ(s.GetSize(), 8);
    EXPECT_EQ(Head(s, 8), (std::vector<uint8_t>{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    s.WriteInteger(3);  // max(2 * 8, 8 + 4)
    EXPECT_EQ(s.GetSize(), 16);
    // Size and position part here: 16 bytes count as data, but only 12 were written.
    EXPECT_EQ(s.GetPosition(), 12);
    EXPECT_EQ(s.GetData()[15], 0);  // grown room is zero
}

TEST(ByteStream, TypedValuesRoundTrip) {
    CByteStream s(3);  // starts with zeroed room that writes reuse
    EXPECT_EQ(Head(s, 3), (std::vector<uint8_t>{0, 0, 0}));
    s.WriteInteger(-123456);
    s.WriteInt64(-(int64_t{1} << 40));
    s.WriteReal(0.1);
    s.WriteBoolean(true);
    s.WriteBoolean(false);
    s.WriteString("héllo");
    s.WriteString("");
    s.WriteString(nullptr);
    // Stored as 00 01 00 00, so a read that looked at the first byte alone would give false.
    s.WriteInteger(0x100);  // any non-zero byte reads as true
    s.WriteInteger(INT32_MIN);  // the sign byte alone too
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), -123456);
    EXPECT_EQ(s.ReadInt64(), -(int64_t{1} << 40));
    EXPECT_EQ(s.ReadReal(), 0.1);
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_FALSE(s.ReadBoolean());
    char* text = s.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "héllo");
    VT_FREE(text);
    // A non-null start value shows that the call stores null itself even when it returns false.
    char* empty = reinterpret_cast<char*>(1);
    EXPECT_FALSE(s.ReadString(&empty));  // the out-parameter form
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_TRUE(s.ReadBoolean());
}

// Pieces of every length up to 20 land at any offset byte for byte, the
// bytes around them untouched, whether the stream has room or grows.
TEST(ByteStream, PiecesOfEveryLengthLandWhereTheyAreWritten) {
    for (int64_t start : {0, 1, 7, 13}) {
        CByteStream s;
        std::vector<uint8_t> expected(static_cast<size_t>(start), 0xEE);
        s.Write(expected.data(), start);
        for (int64_t n = 1; n <= 20; ++n) {
            std::vector<uint8_t> piece;
            // The values mark piece and offset: n = 3 writes 30 31 32 in hex, so a misplaced or
            // swapped byte shows. From n = 16 on the sum passes 255 and wraps.
            for (int64_t i = 0; i < n; ++i) piece.push_back(static_cast<uint8_t>(n * 16 + i));
            ASSERT_EQ(s.Write(piece.data(), n), n);
            expected.insert(expected.end(), piece.begin(), piece.end());
        }
        // The pieces add up to 1 + 2 + ... + 20 = 210 bytes after the first start bytes.
        const auto written = static_cast<int64_t>(expected.size());
        ASSERT_EQ(s.GetPosition(), written);
        EXPECT_EQ(Head(s, written), expected) << "from " << start;
        for (int64_t i = written; i < s.GetSize(); ++i)
            ASSERT_EQ(s.GetData()[i], 0) << "from " << start << ", byte " << i;
        // Rewritten in place over bytes already there.
        s.SetPosition(start + 3);
        const uint8_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Offset 3 is where the piece of three bytes begins, so these twelve replace exactly the
        // pieces of 3, 4 and 5 bytes. They lie inside the data, so the stream does not grow.
        ASSERT_EQ(s.Write(twelve, 12), 12);
        std::copy(twelve, twelve + 12, expected.begin() + start + 3);
        EXPECT_EQ(Head(s, written), expected) << "from " << start;
    }
}

TEST(ByteStream, TypedReadsShortOfBytesGiveZeroAndKeepThePosition) {
    // No byte is zero, so a zero result can only come from a refused read, not from the data.
    const std::vector<uint8_t> ones(16, 0x11);
    struct Case {
        const char* name;
        int width;
        std::function<bool(CByteStream&)> readsZero;
    };
    const Case cases[] = {
        {"integer", 4, [](CByteStream& s) { return s.ReadInteger() == 0; }},
        {"int64", 8, [](CByteStream& s) { return s.ReadInt64() == 0; }},
        {"real", 8, [](CByteStream& s) { return s.ReadReal() == 0.0; }},
        {"boolean", 4, [](CByteStream& s) { return !s.ReadBoolean(); }},
    };
    for (const Case& c : cases) {
        // With 3 bytes left an integer read starts at 13, must give 0 and must stay at 13 rather
        // than consume the partial value.
        for (int left = 0; left < c.width; ++left) {
            auto s = Reading(ones);
            s->SetPosition(16 - left);
            EXPECT_TRUE(c.readsZero(*s)) << c.name << " with " << left << " bytes left";
            EXPECT_EQ(s->GetPosition(), 16 - left) << c.name;
        }
        auto s = Reading(ones);
        // The boundary case: an integer read from 12 uses the last four bytes, gives a non-zero
        // value and ends at 16.
        s->SetPosition(16 - c.width);
        EXPECT_FALSE(c.readsZero(*s)) << c.name << " with exactly its bytes left";
        EXPECT_EQ(s->GetPosition(), 16);
    }
}

TEST(ByteStream, ReadStringRefusesLengthsThatDoNotFit) {
    struct Case {
        int32_t length;
        int payload;
        bool reads;
    };
    // The prefix and payload make exactly 12 bytes, so length 9 is one too many and 8 just fits.
    // Length 3 is also valid and leaves five bytes unread.
    const Case cases[] = {{-1, 8, false},        {INT32_MIN, 8, false}, {9, 8, false},
                          {INT32_MAX, 8, false}, {8, 8, true},          {3, 8, true}};
    for (const Case& c : cases) {
        CByteStream s;
        s.WriteInteger(c.length);
        s.Write("abcdefgh", c.payload);
        s.SetPosition(0);
        char* text = s.ReadString();
        if (c.reads) {
            ASSERT_NE(text, nullptr) << c.length;
            EXPECT_EQ(std::string(text), std::string("abcdefgh", c.length));
            EXPECT_EQ(s.GetPosition(), 4 + c.length);
            VT_FREE(text);
        } else {
            EXPECT_EQ(text, nullptr) << c.length;
            // A refusal also gives back the four bytes of the length, so the position returns to 0
            // and not to 4.
            EXPECT_EQ(s.GetPosition(), 0) << c.length;
        }
    }
    CByteStream tooShort;
    // Two bytes cannot hold the length itself, so the read fails before any text is considered.
    tooShort.Write("\x05\x00", 2);
    tooShort.SetPosition(0);
    EXPECT_EQ(tooShort.ReadString(), nullptr);
    EXPECT_EQ(tooShort.GetPosition(), 0);
}

TEST(ByteStream, SeekStaysInsideTheData) {
    struct Case {
        int64_t from;
        int32_t offset;
        int origin;
        int64_t expected;
    };
    // Origin 0 counts from the start, 1 from the current position and 2 from the end, with the
    // offset added each time: -4 from the end of 10 gives 6. Both ends are valid targets, 0 and
    // 10. An unknown origin such as 7, or a target outside that range, leaves the position at 5
    // instead of clamping it.
    const Case cases[] = {
        {0, 3, 0, 3},  {3, 2, 1, 5},  {0, -4, 2, 6}, {5, 0, 2, 10}, {5, 3, 7, 5},
        {5, -1, 0, 5}, {5, 11, 0, 5}, {5, -6, 1, 5}, {5, 1, 2, 5},  {5, -10, 2, 0},
    };
    for (const Case& c : cases) {
        CByteStream s(10);
        s.SetPosition(c.from);
        // Seek returns the position in force afterwards, so a refused move returns the old one.
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected)
            << c.from << " " << c.offset << " " << c.origin;
        EXPECT_EQ(s.GetPosition(), c.expected);
    }
}

TEST(ByteStream, ReadCopiesOnlyFromInsideTheData) {
    auto s = Reading({1, 2, 3, 4, 5});
    uint8_t out[8] = {};
    // SetPosition takes positions outside the data as they are, so Read has to check them itself.
    s->SetPosition(-2);
    EXPECT_EQ(s->Read(out, 4), 0);
    s->SetPosition(9);
    EXPECT_EQ(s->Read(out, 4), 0);
    s->SetPosition(3);
    // Eight bytes are asked for but only two follow position 3; the read is cut short, not
    // refused.
    EXPECT_EQ(s->Read(out, 8), 2);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(s->GetPosition(), 5);
    EXPECT_EQ(s->Read(nullptr, 1), 0);
    // Nor does a write before the start.
    s->SetPosition(-1);
    EXPECT_EQ(s->Write("x", 1), 0);
}

TEST(ByteStream, HexText) {
    CByteStream s;
    EXPECT_EQ(s.ToHex(), nullptr);
    // The data starts with a zero byte, so its length has to be passed and cannot be taken from
    // the literal.
    s.Write("\x00\xAB\x10", 3);
    char* hex = s.ToHex();
    ASSERT_NE(hex, nullptr);
    EXPECT_STREQ(hex, "00AB10");
    VT_FREE(hex);

    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"00ab10", {0x00, 0xAB, 0x10}},
        {"0G12", {0x10}},  // only "12" counts; the byte is made from "0G"
        {"ABC", {0xAB}},   // a lone last character is no pair
        {"zz", {}},
    };
    for (const Case& c : cases) {
        CByteStream d;
        d.FromHex(c.text);
        EXPECT_EQ(d.GetSize(), static_cast<int64_t>(c.bytes.size())) << c.text;
        EXPECT_EQ(d.GetPosition(), 0);
        if (!c.bytes.empty()) {
            EXPECT_EQ(Head(d, d.GetSize()), c.bytes) << c.text;
        }
    }

    auto kept = Reading({7, 8});
    kept->SetPosition(1);
    kept->FromHex("");
    EXPECT_EQ(kept->GetSize(), 2);
    EXPECT_EQ(kept->GetPosition(), 1);
    EXPECT_EQ(Head(*kept, 2), (std::vector<uint8_t>{7, 8}));
}

// A shorter hex text read into a stream keeps its block with the old bytes
// beyond the new size; growing over them gives zero room, whether the block
// has room enough or moves.
TEST(ByteStream, GrowthClearsWhatAShorterTextLeftBehind) {
    struct Case {
        const char* what;
        int64_t textBytes;
        int64_t grownSize;  // max(2 * size, position + 1)
    };
    const Case cases[] = {{"the block holds the growth", 2, 4},
                          {"the block moves", 200, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CByteStream s;
        const std::vector<uint8_t> old(300, 0x77);
        // One write into an empty stream leaves a block of 300 bytes, all 0x77, as the old
        // contents to look for.
        s.Write(old.data(), 300);
        // Two '1' characters make one byte 0x11, so 4 characters give 2 bytes and 400 give 200.
        s.FromHex(std::string(static_cast<size_t>(2 * c.textBytes), '1').c_str());
        ASSERT_EQ(s.GetSize(), c.textBytes);
        s.SetPosition(c.textBytes);
        const uint8_t mark = 0x42;
        // From size 2 the growth to 4 fits the old block of 300; from size 200 the growth to 400
        // does not.
        ASSERT_EQ(s.Write(&mark, 1), 1);
        ASSERT_EQ(s.GetSize(), c.grownSize);
        EXPECT_EQ(s.GetData()[c.textBytes - 1], 0x11);
        EXPECT_EQ(s.GetData()[c.textBytes], mark);
        // An old 0x77 would show here if growth exposed the block's earlier contents.
        for (int64_t i = c.textBytes + 1; i < c.grownSize; ++i)
            ASSERT_EQ(s.GetData()[i], 0) << "byte " << i;
    }
}

TEST(ByteStream, CopyFromBorrowingMakesAClampedView) {
    auto other = Reading({1, 2, 3, 4, 5, 6});
    other->SetPosition(2);
    // Declared after the stream it will borrow from, so it is destroyed first and never outlives
    // the viewed bytes.
    CByteStream view(4);  // its own block is released when it becomes a view
    EXPECT_EQ(view.CopyFrom(other.get(), 3, true), 3);
    EXPECT_TRUE(view.IsBorrowed());
    EXPECT_EQ(view.GetData(), other->GetData() + 2);
    EXPECT_EQ(view.GetSize(), 3);
    // The view's position ends up behind the bytes it took, as after a write, so reading them
    // needs a SetPosition first.
    EXPECT_EQ(view.GetPosition(), 3);
    EXPECT_EQ(other->GetPosition(), 5);

    CByteStream past;
    EXPECT_EQ(past.CopyFrom(other.get(), 100, true), 1);  // only one byte was left
    EXPECT_EQ(past.GetSize(), 1);
    EXPECT_EQ(other->GetPosition(), 6);

    // Writing past a view's end gives it a private copy; the viewed bytes stay.
    view.SetPosition(3);
    // Four bytes at position 3 do not fit a view of 3. Written through to the shared block, they
    // would overwrite the other stream's 6.
    view.WriteInteger(-1);
    EXPECT_FALSE(view.IsBorrowed());
    EXPECT_EQ(Head(view, 3), (std::vector<uint8_t>{3, 4, 5}));
    EXPECT_EQ(Head(*other, 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ByteStream, CopyFromWithoutBorrowingAppends) {
    auto other = Reading({1, 2, 3, 4, 5});
    other->SetPosition(1);
    CByteStream s;
    s.WriteInteger(0x09090909);
    EXPECT_EQ(s.CopyFrom(other.get(), 2, false), 2);
    EXPECT_EQ(other->GetPosition(), 3);
    // Ten are asked for but two remain, so two are copied; the next call finds none left and
    // returns 0.
    EXPECT_EQ(s.CopyFrom(other.get(), 10, false), 2);
    EXPECT_EQ(other->GetPosition(), 5);
    EXPECT_EQ(s.CopyFrom(other.get(), 10, false), 0);
    EXPECT_EQ(s.GetPosition(), 8);
    EXPECT_EQ(Head(s, 8), (std::vector<uint8_t>{9, 9, 9, 9, 2, 3, 4, 5}));

    // n = 0 takes the whole other stream from its start, even when borrowing was
    // asked for: the copy is the stream's own.
    CByteStream whole;
    // The source stands at its end here, where a count from the position would give nothing; zero
    // ignores the position and copies all 5 bytes.
    EXPECT_EQ(whole.CopyFrom(other.get(), 0, true), 5);
    EXPECT_FALSE(whole.IsBorrowed());
    EXPECT_EQ(other->GetPosition(), 5);
    EXPECT_EQ(Head(whole, 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(ByteStream, ReadStream) {
    CByteStream s;
    s.WriteInteger(3);
    s.Write("xyz", 3);
    s.WriteInteger(0);
    s.WriteInteger(5);  // longer than what follows
    s.Write("ab", 2);
    // Growth has left the size at 32 for 17 written bytes. Without this cut the spare zeros would
    // count as data and the last length of 5 would seem to fit.
    s.Attach(s.GetData(), s.GetPosition());  // read exactly what was written

    CByteStream* sub = s.ReadStream();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetSize(), 3);
    EXPECT_EQ(sub->GetPosition(), 0);
    EXPECT_FALSE(sub->IsBorrowed());
    EXPECT_EQ(std::memcmp(sub->GetData(), "xyz", 3), 0);
    CByteStream::Delete(sub);

    // A length of zero gives an empty stream, not null; null is kept for a length that does not
    // fit.
    CByteStream* empty = s.ReadStream();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetSize(), 0);
    CByteStream::Delete(empty);

    const int64_t before = s.GetPosition();
    // The length says 5 but two bytes follow, so the read is refused and the position goes back to
    // before the length.
    EXPECT_EQ(s.ReadStream(), nullptr);
    EXPECT_EQ(s.GetPosition(), before);
}

TEST(ByteStream, AttachUsesTheBlockAsData) {
    uint8_t bytes[6] = {1, 0, 0, 0, 2, 0};
    CByteStream s(8);  // its own block is freed by Attach
    s.Attach(bytes, 6);
    // Without this the stream would treat the array on the stack as its own block to free.
    s.SetBorrowed(true);  // bytes are not the stream's to free
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.ReadInteger(), 1);
    EXPECT_EQ(s.ReadInteger(), 0);  // two bytes left
    EXPECT_EQ(s.GetPosition(), 4);
}

TEST(ByteStream, ScrambleIsAPermutationThatUnscrambleUndoes) {
    for (uint32_t seed : {0u, 1u, 0x5EEDu, 0xDEADBEEFu}) {
        uint8_t table[256];
        ByteScramble_BuildTable(seed, table);
        std::vector<bool> seen(256);
        int moved = 0;
        for (int i = 0; i < 256; ++i) {
            seen[table[i]] = true;
            moved += table[i] != i;
        }
        // All 256 values occurring means that no two bytes map to the same one, which is what
        // makes the table reversible.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256) << seed;
        // A table that left every byte in place would pass the check above; seed 0 must not give
        // one either.
        EXPECT_GT(moved, 0) << seed;
    }

    const std::string text = "show_message(\"hello\");";
    CByteStream s;
    s.Write(text.data(), static_cast<int64_t>(text.size()));
    s.Scramble(0x5EED, 5, 0);  // count <= 0: up to the size
    // The second argument is the first byte affected, so the five before it stay readable.
    EXPECT_EQ(std::memcmp(s.GetData(), text.data(), 5), 0);
    EXPECT_NE(std::memcmp(s.GetData() + 5, text.data() + 5, text.size() - 5), 0);
    s.Unscramble(0x1234, 5, 0);  // another seed does not restore it
    EXPECT_NE(std::memcmp(s.GetData(), text.data(), text.size()), 0);
    // Scrambling with the same seed reverses the mistaken unscramble. The steps must be undone
    // last first, so this comes before the seed 0x5EED is taken off.
    s.Scramble(0x1234, 5, 0);
    s.Unscramble(0x5EED, 5, 1000);  // clamped to the data
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetData()), text.size()), text);
}
