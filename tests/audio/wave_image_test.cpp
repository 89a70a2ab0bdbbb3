/*
 * Builds small RIFF/WAVE images in memory and checks both how they parse and which library buffer,
 * if any, comes out of them. A table pairs each image with the parse result and the buffer format
 * expected, and one loop runs both calls on each row, so the two outcomes are checked
 * independently. A second test walks the audio utility through refused, successful and repeated
 * start and stop calls. Its order matters, because each expectation depends on the state the calls
 * before it left.
 */
#include <cstring>
#include <string>

#include "engine/audio/al_util.h"
#include "platform/audio/wave_image.h"
#include "tests/audio/audio_fixture.h"

namespace {

// Builds a RIFF/WAVE image from chunks given as id + body.
struct WaveBuilder {
    std::vector<uint8_t> bytes;
    // The RIFF size stays 0 and is not patched later, so the accepted rows also require that this
    // field is not relied on.
    WaveBuilder() { Raw("RIFF"), U32(0), Raw("WAVE"); }
    WaveBuilder& Raw(const char* s) {
        // The length comes from strlen, so an id must supply its own trailing space, as "fmt "
        // does, and cannot hold a zero byte.
        bytes.insert(bytes.end(), s, s + std::strlen(s));
        return *this;
    }
    WaveBuilder& U32(uint32_t v) {
        // Lowest byte first: 8000 is 0x1F40 and goes out as 40 1F 00 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    WaveBuilder& Chunk(const char* id, const std::vector<uint8_t>& body, bool pad = true) {
        // The size field counts the body without its pad: a 7-byte LIST records 7 but takes up 8
        // bytes after its header.
        Raw(id).U32(static_cast<uint32_t>(body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        if (pad && (body.size() & 1)) bytes.push_back(0);
        return *this;
    }
    // With extra 0 the body is 16 bytes. Only the low byte of channels and bits is stored, so both
    // must stay below 256.
    WaveBuilder& Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0) {
        std::vector<uint8_t> f = {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8),
                                  static_cast<uint8_t>(channels), 0};
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(rate >> (8 * i)));
        // Byte rate (4 bytes) and block align (2 bytes) are left at zero.
        f.insert(f.end(), 6, 0);
        f.push_back(static_cast<uint8_t>(bits));
        f.push_back(0);
        f.insert(f.end(), extra, 0);
        return Chunk("fmt ", f);
    }
};

// Eight bytes: four frames in mono 16 or stereo 8, but two in stereo 16 and eight in mono 8.
const std::vector<uint8_t> kFourFrames(8, 0x10);

struct Row {
    const char* what;
    std::vector<uint8_t> image;
    WaveError error;
    // Zero means no buffer is expected, even where error is None: 24-bit samples, or 3 bytes of
    // 16-bit data, parse but give no buffer.
    ALenum format;  // of the library buffer when accepted
};

TEST_F(ALContextTest, WaveImagesBecomeBuffersOrAreRefused) {
    std::vector<uint8_t> truncated = WaveBuilder().Fmt(1, 1, 8000, 16).Chunk("data", kFourFrames).bytes;
    // The data header still claims 8 bytes while 5 remain.
    truncated.erase(truncated.end() - 3, truncated.end());
    std::vector<uint8_t> cutHeader = WaveBuilder().Fmt(1, 1, 8000, 16).bytes;
    // Three bytes of an 8-byte chunk header.
    cutHeader.insert(cutHeader.end(), {'d', 'a', 't'});
    const Row rows[] = {
        {"mono 16", WaveBuilder().Fmt(1, 1, 8000, 16).Chunk("data", kFourFrames).bytes,
         WaveError::None, AL_FORMAT_MONO16},
        {"stereo 8", WaveBuilder().Fmt(1, 2, 8000, 8).Chunk("data", kFourFrames).bytes,
         WaveError::None, AL_FORMAT_STEREO8},
        {"fmt of 18 bytes", WaveBuilder().Fmt(1, 2, 8000, 16, 2).Chunk("data", kFourFrames).bytes,
         WaveError::None, AL_FORMAT_STEREO16},
        {"odd LIST with its pad",
         WaveBuilder().Fmt(1, 1, 8000, 8).Chunk("LIST", std::vector<uint8_t>(7, 'x')).Chunk("data", kFourFrames).bytes,
         WaveError::None, AL_FORMAT_MONO8},
        {"data before fmt", WaveBuilder().Chunk("data", kFourFrames).Fmt(1, 1, 8000, 16).bytes,
         WaveError::DataBeforeFormat, 0},
        {"24-bit", WaveBuilder().Fmt(1, 1, 8000, 24).Chunk("data", std::vector<uint8_t>(6)).bytes,
         WaveError::None, 0},
        {"float", WaveBuilder().Fmt(3, 1, 8000, 32).Chunk("data", kFourFrames).bytes,
         WaveError::NotPcm, 0},
        {"short fmt", WaveBuilder().Chunk("fmt ", std::vector<uint8_t>(12)).bytes,
         WaveError::ShortFormat, 0},
        {"data past the end", truncated, WaveError::Truncated, 0},
        {"header past the end", cutHeader, WaveError::Truncated, 0},
        {"no data", WaveBuilder().Fmt(1, 1, 8000, 16).bytes, WaveError::NoData, 0},
        {"not RIFF", std::vector<uint8_t>{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
         WaveError::NotWave, 0},
        {"odd size for 16 bits",
         WaveBuilder().Fmt(1, 1, 8000, 16).Chunk("data", std::vector<uint8_t>(3)).bytes,
         WaveError::None, 0},
    };
    for (const Row& r : rows) {
        WaveInfo info;
        EXPECT_EQ(Wave_Parse(r.image.data(), r.image.size(), &info), r.error) << r.what;
        const ALuint id = CreateBufferFromWaveImage(r.image.data(), r.image.size());
        EXPECT_EQ(id != 0, r.format != 0) << r.what;
        // A refused image has no buffer to query.
        if (id == 0) continue;
        ALint channels = 0, bits = 0;
        alGetBufferi(id, AL_CHANNELS, &channels);
        alGetBufferi(id, AL_BITS, &bits);
        EXPECT_EQ(channels, FormatChannelCount(r.format)) << r.what;
        EXPECT_EQ(bits, 8 * FormatSampleBytes(r.format)) << r.what;
        // The rate and the data chunk's bytes, read in place.
        ALint rate = 0, size = 0;
        alGetBufferi(id, AL_FREQUENCY, &rate);
        alGetBufferi(id, AL_SIZE, &size);
        EXPECT_EQ(rate, 8000) << r.what;
        // Holds because each accepted row uses kFourFrames; the rate check likewise needs 8000 in
        // each.
        EXPECT_EQ(size, 8) << r.what;
    }
    EXPECT_EQ(CreateBufferFromWaveImage(nullptr, 0), 0u);
}

TEST(AudioUtil, InitArgumentsMustBothBeNullOrBothBeSet) {
    int a = 0;
    // The address of a serves only as a non-null argument.
    EXPECT_FALSE(AL_UtilInit(&a, nullptr));
    EXPECT_FALSE(AL_UtilInit(nullptr, &a));
    EXPECT_FALSE(AL_UtilInitialised());
    ASSERT_TRUE(AL_UtilInit(&a, &a));  // the null device: no engine output
    // A matching pair, yet expected to fail because the utility is already initialised.
    EXPECT_FALSE(AL_UtilInit(nullptr, nullptr));
    EXPECT_STREQ(alcGetString(alcGetContextsDevice(alcGetCurrentContext()), ALC_DEVICE_SPECIFIER),
                 "ZKOpenAL Device");
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_STREQ(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), "default");
    // A non-zero start value shows that the query without a device leaves the output untouched.
    int32_t samples = 5;
    alcGetIntegerv(nullptr, ALC_CAPTURE_SAMPLES, 0, &samples);
    EXPECT_EQ(samples, 5);
    EXPECT_TRUE(AL_UtilExit());
    // The first exit ended the initialised state, so a second has nothing to close.
    EXPECT_FALSE(AL_UtilExit());
}

}  // namespace
