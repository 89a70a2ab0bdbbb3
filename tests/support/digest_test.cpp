/*
 * Checks MD5 and SHA-1 in two forms: one call on a whole buffer, and a context that is reset, fed
 * in pieces and then finished. The one-call hex is first held against known digests and then
 * serves as the reference for the contexts fed in pieces. The last test covers what a SHA-1
 * context allows once its result has been taken.
 */
#include "engine/support/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The published test suites of RFC 1321 and RFC 3174 / FIPS 180.
TEST(Digest, RfcVectors) {
    struct Case {
        std::string input;
        const char* md5;
        const char* sha1;
    };
    const std::string million(1000000, 'a');
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
         "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
         "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {million, "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        // Only the first 20 characters go into the trace, or a failure would print the
        // million-letter input.
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(MD5_Hex(c.input.data(), c.input.size()), c.md5);
        EXPECT_EQ(SHA1_Hex(c.input.data(), c.input.size()), c.sha1);
    }
}

TEST(Digest, PiecesOfAnyLengthGiveTheWholeDigest) {
    // Split points around the 56- and 64-byte block edges.
    std::string text;
    // The letters repeat every 57 bytes, not every 64, so neighbouring blocks differ and a
    // repeated or swapped block would change the digest.
    for (int i = 0; i < 200; ++i) text += static_cast<char>('A' + i % 57);
    // Splits 0 and 200 make the first or the second piece empty.
    for (size_t split : {0, 1, 55, 56, 63, 64, 65, 119, 128, 200}) {
        MD5_CTX m;
        MD5_Init(&m);
        MD5_Update(&m, text.data(), split);
        MD5_Update(&m, text.data() + split, text.size() - split);
        MD5_Final(&m);
        EXPECT_EQ(MD5_Hex(m.digest, 0).size(), 32u);
        char hex[33];
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", m.digest[i]);
        EXPECT_EQ(std::string(hex), MD5_Hex(text.data(), text.size())) << split;

        SHA1Context s;
        SHA1_Reset(&s);
        SHA1_Input(&s, text.data(), split);
        SHA1_Input(&s, text.data() + split, text.size() - split);
        ASSERT_TRUE(SHA1_Result(&s));
        char shex[41];
        // The SHA-1 digest is kept as five 32-bit words, printed high byte first: 0xa9993e36 gives
        // "a9993e36", the start of the digest of "abc". The MD5 digest above is kept as bytes.
        for (int i = 0; i < 5; ++i)
            std::snprintf(shex + 8 * i, 9, "%08x", static_cast<unsigned>(s.messageDigest[i]));
        EXPECT_EQ(std::string(shex), SHA1_Hex(text.data(), text.size())) << split;
    }
}

TEST(Digest, Sha1InputAfterTheResultCorruptsAndResultPadsOnce) {
    SHA1Context s;
    SHA1_Reset(&s);
    SHA1_Input(&s, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&s));
    ASSERT_TRUE(SHA1_Result(&s));  // a second call does not pad again
    EXPECT_EQ(s.messageDigest[0], 0xa9993e36u);
    // Input after the result does not fail here; the error shows in the next SHA1_Result.
    SHA1_Input(&s, "d", 1);
    EXPECT_FALSE(SHA1_Result(&s));
}

}  // namespace
