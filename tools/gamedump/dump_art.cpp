// Sprites with their frames and masks, backgrounds, fonts with their glyphs,
// texture-page entries, texture pages and embedded images.
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "tools/gamedump/dump.h"

namespace {

// Masks of a w x h frame: rows of (w + 7) / 8 bytes, each with its count of
// solid pixels and its CRC.
void DumpMasks(Dumper& d, size_t at, int32_t w, int32_t h) {
    const uint32_t masks = d.U(at, "mask count");
    // Rows are whole bytes: a 17 x 10 frame needs (17 + 7) / 8 = 3 bytes a row and 30 a mask. A
    // negative width or height counts as 0 and makes the size 0.
    const size_t size = static_cast<size_t>((std::max(w, 0) + 7) / 8) * std::max(h, 0);
    // The bytes left after the count, divided by the mask size, bound the count before the loop
    // runs. The size is tested first because an empty frame would divide by zero.
    if (d.Failed() || (size > 0 && masks > (d.v.ImageSize() - at - 4) / size)) {
        if (!d.Failed()) d.v.Fail("mask count", "%u masks do not fit in the data", masks);
        return;
    }
    for (uint32_t k = 0; k < masks; ++k) {
        const size_t mask = at + 4 + k * size;
        const uint8_t* bytes = d.v.Bytes(mask, size, "mask");
        if (!bytes) return;
        int solid = 0;
        for (size_t b = 0; b < size; ++b) solid += __builtin_popcount(bytes[b]);
        d.Print("  mask %u: %d solid pixels, crc %08lx\n", k, solid,
                crc32(0, bytes, static_cast<uInt>(size)));
    }
}

}  // namespace

// A frame count of -1 at byte 56 marks an extended record, whose frame table lies further on or is
// not read at all. In the cases that go on to frames, "at" ends up at the table of frame offsets,
// with the mask count and the masks right behind it.
void DumpSprites(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 60, "sprite", [&](uint32_t i, uint32_t s) {
        const int32_t w = d.I(s + 4, "width"), h = d.I(s + 8, "height");
        int32_t frames = d.I(s + 56, "frame count");
        // The box is stored as left, right, bottom, top from byte 12 on, so the offsets here do
        // not rise in print order.
        d.Print("sprite %u %s: %dx%d origin (%d, %d) box %d,%d..%d,%d mode %d collision %d", i,
                d.S(s, "sprite name").c_str(), w, h, d.I(s + 48, "x origin"),
                d.I(s + 52, "y origin"), d.I(s + 12, "box left"), d.I(s + 24, "box top"),
                d.I(s + 16, "box right"), d.I(s + 20, "box bottom"), d.I(s + 40, "box mode"),
                d.I(s + 44, "collision kind"));
        d.Print(" transparent %d smooth %d preload %d", d.I(s + 28, "transparent"),
                d.I(s + 32, "smooth"), d.I(s + 36, "preload"));
        size_t at = s + 60;
        if (frames == -1) {
            const int32_t kind = d.I(s + 64, "kind");
            d.Print(" extended kind %d", kind);
            if (kind != 0) {
                d.Print("\n");
                return;
            }
            at = s + (d.secondGeneration ? 76 : 68);
            // The -1 was a marker, not a count. Clearing it sends a second-generation record to
            // the real count at byte 76, which puts its frame table at byte 80.
            frames = 0;
            if (!d.secondGeneration) {
                d.Print(", no frames\n");
                return;
            }
        }
        if (d.secondGeneration && frames == 0) {
            frames = d.I(at, "frame count");
            at += 4;
        }
        // A negative count has to be caught before the cast to size_t makes it huge. The extra 4
        // bytes are the mask count behind the table, so 3 frames need 16 bytes.
        if (frames < 0 || !d.v.InImage(at, 4 * static_cast<size_t>(frames) + 4)) {
            d.v.Fail("frame count", "%d frames do not fit in the data", frames);
            return;
        }
        const uint32_t masks = d.U(at + 4 * static_cast<size_t>(frames), "mask count");
        d.Print(", %d frames, %u masks\n", frames, masks);
        for (int32_t k = 0; k < frames && !d.Failed(); ++k)
            d.Print("  frame %d: %s\n", k,
                    d.PageEntry(at + 4 * static_cast<size_t>(k), "frame").c_str());
        // The position passed is that of the mask count, which DumpMasks reads again for itself.
        DumpMasks(d, at + 4 * static_cast<size_t>(frames), w, h);
    });
}

void DumpBackgrounds(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 24, "background", [&](uint32_t i, uint32_t b) {
        d.Print("background %u %s: %s version %d transparent %d smooth %d preload %d", i,
                d.S(b, "background name").c_str(), d.PageEntry(b + 16, "page entry").c_str(),
                d.I(b + 20, "record version"), d.I(b + 4, "transparent"), d.I(b + 8, "smooth"),
                d.I(b + 12, "preload"));
        // The tile fields lie past the 24 bytes asked of List, so the generation and the record's
        // version decide whether they are read.
        if (d.secondGeneration && d.I(b + 20, "record version") >= 2)
            d.Print(", tiles %dx%d, %d tiles", d.I(b + 24, "tile width"),
                    d.I(b + 28, "tile height"), d.I(b + 48, "tile count"));
        d.Print("\n");
    });
}

void DumpFonts(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 48, "font", [&](uint32_t i, uint32_t f) {
        // Three values share this word: the first character in the low 16 bits, the charset in the
        // next 8, and antialiasing plus one in the top 8. 0x02010020 prints as first character 32,
        // charset 1, antialias 1; a top byte of 0 prints as -1.
        const uint32_t range = d.U(f + 20, "first character");
        const int32_t glyphs = d.I(f + 40, "glyph count");
        d.Print("font %u %s: face \"%s\" size %d bold %d italic %d characters %u..%d, %d glyphs\n",
                i, d.S(f, "font name").c_str(), d.S(f + 4, "face name").c_str(), d.I(f + 8, "size"),
                d.I(f + 12, "bold"), d.I(f + 16, "italic"), range & 0xFFFFu,
                d.I(f + 24, "last character"), glyphs);
        d.Print("  charset %u antialias %d scale %gx%g %s\n", (range >> 16) & 0xFFu,
                static_cast<int>(range >> 24) - 1, d.F(f + 32, "x scale"), d.F(f + 36, "y scale"),
                d.PageEntry(f + 28, "page entry").c_str());
        if (glyphs < 0 || !d.v.InImage(f + 44, 4 * static_cast<size_t>(glyphs))) {
            d.v.Fail("glyph count", "%d glyphs do not fit in the data", glyphs);
            return;
        }
        for (int32_t k = 0; k < glyphs && !d.Failed(); ++k) {
            const uint32_t g =
                d.v.RecordAt(d.U(f + 44 + 4 * static_cast<size_t>(k), "glyph"), 16, "glyph");
            // A glyph without a record is passed over, and the loop's own test stops it if the
            // reader has failed.
            if (g == 0) continue;
            const uint16_t ch = d.v.U16(g, "glyph character");
            char label[8] = "";
            // Characters 33 to 126 get a quoted label, at most 4 characters and a terminator. The
            // rest show by number alone, which keeps control characters out of the line.
            if (ch > 32 && ch < 127) std::snprintf(label, sizeof label, " '%c'", ch);
            d.Print("  glyph %u%s: (%d, %d) %dx%d shift %d offset %d kerning %u\n", ch, label,
                    d.v.I16(g + 2, "glyph x"), d.v.I16(g + 4, "glyph y"),
                    d.v.I16(g + 6, "glyph width"), d.v.I16(g + 8, "glyph height"),
                    d.v.I16(g + 10, "glyph shift"), d.v.I16(g + 12, "glyph offset"),
                    d.v.U16(g + 14, "kerning count"));
        }
    });
    // The trailing table of 256 characters: only entries other than their index.
    if (c.length < 512 || d.Failed()) return;
    // The table is 256 entries of two bytes. The length test before it keeps the subtraction from
    // reaching back past the chunk's start.
    const size_t table = c.data + c.length - 512;
    int changed = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        const uint16_t ch = d.v.U16(table + 2 * k, "character table");
        if (ch == k) continue;
        d.Print("character table %u: %u\n", k, ch);
        ++changed;
    }
    if (changed == 0) d.Print("character table: each character its own index\n");
}

void DumpPageEntries(Dumper& d, const ChunkSpan& c) {
    // The index is the number PageEntry prints for other records, since Prepare numbers the same
    // offset table in the same order.
    d.List(c.data, 22, "page entry", [&](uint32_t i, uint32_t e) {
        d.Print("page entry %u: page %d at (%d, %d) %dx%d, offset (%d, %d), crop %dx%d of %dx%d\n",
                i, d.v.I16(e + 20, "texture page"), d.v.I16(e, "x"), d.v.I16(e + 2, "y"),
                d.v.I16(e + 4, "width"), d.v.I16(e + 6, "height"), d.v.I16(e + 8, "x offset"),
                d.v.I16(e + 10, "y offset"), d.v.I16(e + 12, "crop width"),
                d.v.I16(e + 14, "crop height"), d.v.I16(e + 16, "original width"),
                d.v.I16(e + 18, "original height"));
    });
}

// A page's image runs up to the next page's image or the end of the chunk.
void DumpTextures(Dumper& d, const ChunkSpan& c) {
    const size_t size = d.secondGeneration ? 12 : 8;
    std::vector<uint32_t> sorted;
    // The record holds no length, so a first pass gathers the data offsets. In both layouts the
    // offset is the last word, at byte 4 of 8 or byte 8 of 12.
    d.List(c.data, size, "texture",
           [&](uint32_t, uint32_t t) { sorted.push_back(d.U(t + size - 4, "data")); });
    std::sort(sorted.begin(), sorted.end());
    d.List(c.data, size, "texture", [&](uint32_t i, uint32_t t) {
        const uint32_t data = d.U(t + size - 4, "data");
        // The search takes the first offset strictly greater, so textures that share data also
        // share an end. With data at 1000, 5000 and 3000, the first runs to 3000 and the second to
        // the chunk's end.
        const auto next = std::upper_bound(sorted.begin(), sorted.end(), data);
        const size_t end = next == sorted.end() ? c.data + c.length : *next;
        d.Print("texture %u: flags 0x%x", i, d.U(t, "flags"));
        if (d.secondGeneration) d.Print(" extra %u", d.U(t + 4, "extra"));
        // In a PNG, 24 bytes cover the signature and the start of the header chunk, with the
        // big-endian width at byte 16 and height at byte 20.
        const uint8_t* png = d.v.Bytes(data, 24, "texture data");
        const auto bigEndian = [](const uint8_t* b) {
            return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
        };
        if (png && png[1] == 'P' && png[2] == 'N' && png[3] == 'G')
            d.Print(", PNG %ux%u", bigEndian(png + 16), bigEndian(png + 20));
        else if (png && png[0] == 'R' && png[1] == 'A' && png[2] == 'W')
            d.Print(", RAW %ux%u", d.U(data + 4, "width"), d.U(data + 8, "height"));
        d.Print(", %s\n", d.Block(data, end > data ? end - data : 0, "texture data").c_str());
    });
}

void DumpEmbeddedImages(Dumper& d, const ChunkSpan& c) {
    const uint32_t count = d.U(c.data + 4, "embedded image count");
    d.Print("version %u, %u images\n", d.U(c.data, "embedded image version"), count);
    // These records sit inline, 8 bytes each from byte 8, and not behind an offset table, so List
    // cannot walk them. Image 2 starts at byte 24.
    if (!d.v.CheckList(c.data + 8, count, 8, "embedded images")) return;
    for (uint32_t i = 0; i < count && !d.Failed(); ++i) {
        const size_t at = c.data + 8 + 8 * size_t{i};
        d.Print("  image %u %s: %s\n", i, d.S(at, "image name").c_str(),
                d.PageEntry(at + 4, "image page entry").c_str());
    }
}
