// Build-time writer of the runner's embedded image table: simple shapes for
// the particle textures, the built-in font's glyph image and a plain splash
// image (any images of the listed sizes serve; the texture layer reads them),
// written as a C++ source holding the table's bytes, so a start of the
// runner finds the table made.
//
// Table layout (little-endian): u32 count, count x {u32 size, u32 offset},
// then the entries, each starting on a multiple of 4. An entry is a "RAW "
// image (u32 width, u32 height, u32 0, RGBA rows) or a PNG file.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/graphics/builtin_font_glyphs.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU32BE(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// White pixels whose alpha the shape function gives (0..1) at (x, y) in -1..1.
template <class Shape>
Bytes Raw(int w, int h, Shape alpha) {
    Bytes b = {'R', 'A', 'W', ' '};
    PutU32(b, static_cast<uint32_t>(w));
    PutU32(b, static_cast<uint32_t>(h));
    PutU32(b, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w * 2 - 1, fy = (y + 0.5) / h * 2 - 1;
            const double a = alpha(fx, fy, x, y);
            b.insert(b.end(),
                     {255, 255, 255,
                      static_cast<uint8_t>(std::lround(255 * std::fmin(1, std::fmax(0, a))))});
        }
    return b;
}

void PngChunk(Bytes& png, const char* type, const Bytes& data) {
    PutU32BE(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutU32BE(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Deflate bits, packed least significant bit first (RFC 1951 3.1.1).
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : m_out(out) {}
    void Put(uint32_t bits, int count) {
        m_acc |= static_cast<uint64_t>(bits) << m_count;
        m_count += count;
        while (m_count >= 8) {
            m_out.push_back(static_cast<uint8_t>(m_acc));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    // A Huffman code goes most significant bit first.
    void PutCode(uint32_t code, int length) {
        uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        Put(reversed, length);
    }
    void Finish() {
        if (m_count > 0) m_out.push_back(static_cast<uint8_t>(m_acc));
        m_acc = 0;
        m_count = 0;
    }

private:
    Bytes& m_out;
    uint64_t m_acc = 0;
    int m_count = 0;
};

// A symbol of the fixed literal/length code (RFC 1951 3.2.6).
void PutFixedSymbol(BitWriter& w, int symbol) {
    if (symbol < 144)
        w.PutCode(0x30 + symbol, 8);
    else if (symbol < 256)
        w.PutCode(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.PutCode(symbol - 256, 7);
    else
        w.PutCode(0xC0 + symbol - 280, 8);
}

// A back-reference of length 3..258 at distance 1..32768, with the fixed code.
void PutMatch(BitWriter& w, int length, int distance) {
    static const int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int kDistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                        33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    int l = 28;
    while (kLengthBase[l] > length) --l;
    PutFixedSymbol(w, 257 + l);
    w.Put(static_cast<uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistanceBase[d] > distance) --d;
    w.PutCode(static_cast<uint32_t>(d), 5);
    w.Put(static_cast<uint32_t>(distance - kDistanceBase[d]), d < 4 ? 0 : d / 2 - 1);
}

// count bytes, each a copy of the byte distance before it.
void PutRepeat(BitWriter& w, size_t count, int distance) {
    while (count > 0) {
        size_t length = std::min<size_t>(count, 258);
        // Never leave a remainder shorter than a match can be.
        if (count - length > 0 && count - length < 3) length = count - 3;
        PutMatch(w, static_cast<int>(length), distance);
        count -= length;
    }
}

// An RGBA PNG of one colour, written directly: unfiltered rows, the first
// pixel as literals, the rest of the first row copying it and every further
// row copying the row before, in one fixed-code deflate block. Nothing of the
// size of the image is made, so even a full-screen splash costs next to
// nothing.
Bytes SolidPng(int w, int h, const uint8_t rgba[4]) {
    const size_t rowBytes = 1 + 4 * static_cast<size_t>(w);
    Bytes row(rowBytes);  // filter byte 0 (none), then the pixels
    for (int x = 0; x < w; ++x) std::memcpy(&row[1 + 4 * static_cast<size_t>(x)], rgba, 4);
    uLong adler = adler32(0, Z_NULL, 0);
    const uLong rowAdler = adler32(adler32(0, Z_NULL, 0), row.data(), static_cast<uInt>(rowBytes));
    for (int y = 0; y < h; ++y) adler = adler32_combine(adler, rowAdler, static_cast<z_off_t>(rowBytes));

    Bytes packed = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
    BitWriter bits(packed);
    bits.Put(1, 1);  // the last block
    bits.Put(1, 2);  // fixed codes
    PutFixedSymbol(bits, 0);
    for (int i = 0; i < 4; ++i) PutFixedSymbol(bits, rgba[i]);
    if (w > 1) PutRepeat(bits, 4 * static_cast<size_t>(w - 1), 4);
    if (h > 1) PutRepeat(bits, rowBytes * static_cast<size_t>(h - 1), static_cast<int>(rowBytes));
    PutFixedSymbol(bits, 256);
    bits.Finish();
    PutU32BE(packed, static_cast<uint32_t>(adler));

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutU32BE(ihdr, static_cast<uint32_t>(w));
    PutU32BE(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return png;
}

std::vector<Bytes> Entries() {
    auto r = [](double x, double y) { return std::sqrt(x * x + y * y); };
    std::vector<Bytes> e;
    e.push_back(Raw(64, 64, [](double, double, int, int) { return 1.0; }));
    e.push_back(
        Raw(64, 64, [](double, double, int x, int y) { return (x == 32 && y == 32) ? 1.0 : 0.0; }));
    e.push_back(
        Raw(64, 64, [&](double x, double y, int, int) { return r(x, y) < 0.9 ? 1.0 : 0.0; }));
    e.push_back(Raw(64, 64, [](double x, double y, int, int) {
        return std::fabs(x) < 0.8 && std::fabs(y) < 0.8;
    }));
    e.push_back(
        Raw(64, 64, [](double, double y, int, int) { return std::fabs(y) < 0.08 ? 1.0 : 0.0; }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        const double a = std::atan2(y, x);
        return r(x, y) < 0.35 + 0.55 * std::pow(std::fabs(std::cos(2.5 * a)), 8);
    }));
    e.push_back(Raw(
        64, 64, [&](double x, double y, int, int) { return std::fabs(r(x, y) - 0.85) < 0.06; }));
    e.push_back(
        Raw(64, 64, [&](double x, double y, int, int) { return std::fabs(r(x, y) - 0.7) < 0.2; }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) { return 1 - r(x, y); }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        return std::pow(std::fmax(0, 1 - r(x, y)), 3);
    }));
    e.push_back(Raw(64, 64, [](double x, double y, int, int) {
        return std::fmax(0, 1 - 12 * std::fabs(x) - std::fabs(y)) +
               std::fmax(0, 1 - 12 * std::fabs(y) - std::fabs(x));
    }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        return (1 - r(x, y)) * (0.6 + 0.4 * std::sin(17 * x) * std::cos(13 * y));
    }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        return std::exp(-3 * r(x, y) * r(x, y)) - 0.05;
    }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        return 0.6 * std::exp(-2 * r(x, y) * r(x, y)) - 0.05;
    }));
    e.push_back(
        Raw(64, 64, [&](double x, double y, int, int) { return r(x, y) < 0.3 ? 1.0 : 0.0; }));
    // The debug texture is the built-in font's glyph image.
    e.push_back(Raw(kBuiltinFontImageWidth, kBuiltinFontImageHeight,
                    [](double, double, int x, int y) {
                        return kBuiltinFontAlpha[y * kBuiltinFontImageWidth + x] / 255.0;
                    }));
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t splash[4] = {16, 20, 24, 255};
    e.push_back(SolidPng(64, 64, white));
    e.push_back(SolidPng(1920, 1080, splash));
    return e;
}

// The whole table: header, then the entries padded to 4 bytes.
Bytes Table() {
    const std::vector<Bytes> entries = Entries();
    Bytes header;
    PutU32(header, static_cast<uint32_t>(entries.size()));
    const size_t at = 4 + 8 * entries.size();
    Bytes body;
    for (const Bytes& e : entries) {
        PutU32(header, static_cast<uint32_t>(e.size()));
        PutU32(header, static_cast<uint32_t>(at + body.size()));
        body.insert(body.end(), e.begin(), e.end());
        while (body.size() % 4) body.push_back(0);
    }
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_embedded_images OUTPUT.cpp\n");
        return 2;
    }
    const Bytes table = Table();
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by make_embedded_images at build time.\n"
                 "#include <cstddef>\n#include <cstdint>\n\n"
                 "extern const size_t kEmbeddedImageTableSize = %zu;\n"
                 "alignas(8) extern const uint8_t kEmbeddedImageTable[] = {",
                 table.size());
    for (size_t i = 0; i < table.size(); ++i)
        std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", table[i]);
    std::fprintf(out, "\n};\n");
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
