// Compressed blocks and whole-file loading of CByteStream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/byte_stream.h"
#include "tests/common/file_areas.h"

namespace {

// Bytes that compress somewhat but span several 16384-byte pieces.
std::vector<uint8_t> Payload(size_t n) {
    std::vector<uint8_t> bytes(n);
    // The fixed seed and wrapping 32-bit arithmetic repeat the same bytes on each run.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Four bits of x pick one of the 16 letters 'a' to 'p', so deflate can at best roughly
        // halve the data: 70000 bytes still leave about 35000, more than two pieces.
        bytes[i] = static_cast<uint8_t>((x >> 24) & 0x0F) + 'a';
    }
    return bytes;
}

// A stream holding: int32 7, a compressed block of payload, int32 9.
CByteStream* BlockBetweenMarkers(const std::vector<uint8_t>& payload) {
    CByteStream source;
    source.Write(payload.data(), static_cast<int64_t>(payload.size()));
    auto* s = new CByteStream;
    s->WriteInteger(7);
    EXPECT_TRUE(s->WriteCompressed(&source));
    s->WriteInteger(9);
    // After the writes the position is the count of bytes written. Attaching the stream to its own
    // buffer with that count makes it the size and puts the position back at 0, ready to read the
    // first marker. The caller frees the stream with CByteStream::Delete.
    s->Attach(s->GetData(), s->GetPosition());
    return s;
}

}  // namespace

TEST(ByteStreamZlib, CompressedBlockRoundTrips) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{100}, size_t{70000}}) {
        const std::vector<uint8_t> payload = Payload(n);
        CByteStream* s = BlockBetweenMarkers(payload);
        ASSERT_EQ(s->ReadInteger(), 7);
        // Reading the 7 left the position at 4, on the block's length word, where decompression
        // starts.
        CByteStream* out = ZDecompressStream(s);
        ASSERT_NE(out, nullptr) << n;
        EXPECT_EQ(out->GetPosition(), 0);
        ASSERT_EQ(out->GetSize(), static_cast<int64_t>(n));
        // An empty payload must give a stream of size 0, not null, but its data pointers may be
        // null, which memcmp must not get.
        if (n > 0) {
            EXPECT_EQ(std::memcmp(out->GetData(), payload.data(), n), 0);
        }
        EXPECT_EQ(s->ReadInteger(), 9) << "source positioned after the block";
        CByteStream::Delete(out);
        CByteStream::Delete(s);
    }
}

TEST(ByteStreamZlib, BlockIsAStandardZlibStream) {
    const std::vector<uint8_t> payload = Payload(5000);
    CByteStream* s = BlockBetweenMarkers(payload);
    // Bytes 0 to 3 hold the 7, bytes 4 to 7 the compressed length, and the zlib data starts at
    // byte 8.
    s->SetPosition(4);
    const int32_t length = s->ReadInteger();
    std::vector<uint8_t> out(payload.size());
    uLongf outLength = out.size();
    ASSERT_EQ(uncompress(out.data(), &outLength, s->GetData() + 8, length), Z_OK);
    EXPECT_EQ(out, payload);
    CByteStream::Delete(s);
}

TEST(ByteStreamZlib, BadBlocksGiveNull) {
    const std::vector<uint8_t> payload = Payload(40000);
    CByteStream* good = BlockBetweenMarkers(payload);
    good->SetPosition(4);
    const int32_t length = good->ReadInteger();
    const std::vector<uint8_t> zdata(good->GetData() + 8, good->GetData() + 8 + length);
    CByteStream::Delete(good);

    struct Case {
        const char* name;
        int32_t lengthWord;
        std::vector<uint8_t> data;
        bool positionKept;  // the length word itself is refused
    };
    std::vector<uint8_t> corrupt = zdata;
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    std::vector<uint8_t> badHeader = zdata;
    // The low four bits of a zlib stream's first byte name the method, 8 for deflate, so 0 is
    // refused.
    badHeader[0] = 0x00;
    const std::vector<uint8_t> truncated(zdata.begin(), zdata.begin() + zdata.size() / 2);
    // The truncated case states its own halved size, so its length word agrees with the data and
    // the failure has to come from decompression. A length of length + 1 asks for one byte more
    // than follows the word.
    const Case cases[] = {
        {"corrupt data", length, corrupt, false},
        {"bad header", length, badHeader, false},
        {"truncated stream", static_cast<int32_t>(truncated.size()), truncated, false},
        {"length past the data", length + 1, zdata, true},
        {"zero length", 0, zdata, true},
        {"negative length", -5, zdata, true},
    };
    for (const Case& c : cases) {
        CByteStream s;
        s.WriteInteger(c.lengthWord);
        s.Write(c.data.data(), static_cast<int64_t>(c.data.size()));
        s.Attach(s.GetData(), s.GetPosition());
        EXPECT_EQ(ZDecompressStream(&s), nullptr) << c.name;
        if (c.positionKept) {
            EXPECT_EQ(s.GetPosition(), 0) << c.name;
        }
    }
    CByteStream empty;
    EXPECT_EQ(ZDecompressStream(&empty), nullptr);
}

class ByteStreamLoad : public ::testing::Test {
protected:
    static std::string Text(const CByteStream& s) {
        return std::string(reinterpret_cast<const char*>(s.GetData()), s.GetSize());
    }
    ScopedFileAreas areas;
    // These references bind to members of areas, so areas must stay declared before them.
    TempDir& save = areas.save;
    TempDir& bundle = areas.bundle;
};

TEST_F(ByteStreamLoad, SaveAreaComesBeforeTheBundle) {
    bundle.Write("model.d3d", "from the bundle");
    bundle.Write("sub/only.txt", "bundle only");
    save.Write("model.d3d", "from the save area");

    CByteStream s;
    // A load replaces the contents but must leave the position where it was.
    s.SetPosition(3);
    s.LoadFromFile("model.d3d", 0);
    EXPECT_EQ(Text(s), "from the save area");
    EXPECT_EQ(s.GetPosition(), 3);
    // Skipping 7 bytes drops "bundle " and leaves "only".
    s.LoadFromFile("sub/only.txt", 7);
    EXPECT_EQ(Text(s), "only");
    EXPECT_FALSE(s.IsBorrowed());
}

TEST_F(ByteStreamLoad, MissingOrEscapingFilesLeaveTheStreamEmpty) {
    save.Write("a.txt", "abc");
    // One level above the bundle: in neither area.
    const std::string outside = "../a.txt";
    for (const char* name :
         {"missing.txt", outside.c_str(), "", static_cast<const char*>(nullptr)}) {
        CByteStream s(4);
        s.LoadFromFile(name, 0);
        EXPECT_EQ(s.GetData(), nullptr) << (name ? name : "null");
        EXPECT_EQ(s.GetSize(), 0);
    }
    CByteStream s;
    // The file has 3 bytes, so skipping 4 must end in size 0, not in 3 - 4 = -1.
    s.LoadFromFile("a.txt", 4);  // skip past the end
    EXPECT_EQ(s.GetSize(), 0);
}
