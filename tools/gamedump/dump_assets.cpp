// Sprites, backgrounds, paths, fonts, timelines, sounds and texture pages.
#include <algorithm>

#include "tools/gamedump/dump.h"

void DumpSprites(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 60, "sprite", [&](uint32_t i, uint32_t s) {
        const int32_t w = d.I(s + 4, "width"), h = d.I(s + 8, "height");
        int32_t frames = d.I(s + 56, "frame count");
        d.Print("sprite %u %s: %dx%d origin (%d, %d) box %d,%d..%d,%d mode %d collision %d", i,
                d.S(s, "sprite name").c_str(), w, h, d.I(s + 48, "x origin"),
                d.I(s + 52, "y origin"), d.I(s + 12, "box left"), d.I(s + 24, "box top"),
                d.I(s + 16, "box right"), d.I(s + 20, "box bottom"), d.I(s + 40, "box mode"),
                d.I(s + 44, "collision kind"));
        size_t at = s + 60;
        if (frames == -1) {
            const int32_t kind = d.I(s + 64, "kind");
            d.Print(" extended kind %d", kind);
            if (kind != 0) {
                d.Print("\n");
                return;
            }
            at = s + (d.secondGeneration ? 76 : 68);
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
        if (frames < 0 || !d.v.InImage(at, 4 * static_cast<size_t>(frames) + 4)) {
            d.v.Fail("frame count", "%d frames do not fit in the data", frames);
            return;
        }
        const uint32_t masks = d.U(at + 4 * static_cast<size_t>(frames), "mask count");
        d.Print(", %d frames, %u masks\n", frames, masks);
    });
}

void DumpBackgrounds(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 24, "background", [&](uint32_t i, uint32_t b) {
        d.Print("background %u %s: page entry %u version %d", i, d.S(b, "background name").c_str(),
                d.U(b + 16, "page entry"), d.I(b + 20, "record version"));
        if (d.secondGeneration && d.I(b + 20, "record version") >= 2)
            d.Print(", tiles %dx%d, %d tiles", d.I(b + 24, "tile width"),
                    d.I(b + 28, "tile height"), d.I(b + 48, "tile count"));
        d.Print("\n");
    });
}

void DumpPaths(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 20, "path", [&](uint32_t i, uint32_t p) {
        const int32_t precision = d.I(p + 12, "precision");
        const int32_t points = d.I(p + 16, "point count");
        d.Print("path %u %s: kind %d closed %d precision %d", i, d.S(p, "path name").c_str(),
                d.I(p + 4, "kind"), d.I(p + 8, "closed"), precision);
        // A precision outside 0..8 is loaded clamped.
        if (precision < 0 || precision > 8) d.Print(" (loads as %d)", std::clamp(precision, 0, 8));
        d.Print(", %d points\n", points);
        if (points < 0 || !d.v.InImage(p + 20, 12 * static_cast<size_t>(points)))
            d.v.Fail("point count", "%d points do not fit in the data", points);
    });
}

void DumpFonts(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 48, "font", [&](uint32_t i, uint32_t f) {
        const uint32_t range = d.U(f + 20, "first character");
        d.Print("font %u %s: face \"%s\" size %d bold %d italic %d characters %u..%d, %d glyphs\n",
                i, d.S(f, "font name").c_str(), d.S(f + 4, "face name").c_str(), d.I(f + 8, "size"),
                d.I(f + 12, "bold"), d.I(f + 16, "italic"), range & 0xFFFFu,
                d.I(f + 24, "last character"), d.I(f + 40, "glyph count"));
    });
}

void DumpTimelines(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 8, "timeline", [&](uint32_t i, uint32_t t) {
        const int32_t moments = d.I(t + 4, "moment count");
        d.Print("timeline %u %s: %d moments", i, d.S(t, "timeline name").c_str(), moments);
        if (moments < 0 || !d.v.InImage(t + 8, 8 * static_cast<size_t>(moments))) {
            d.v.Fail("moment count", "%d moments do not fit in the data", moments);
            return;
        }
        for (int32_t k = 0; k < moments; ++k)
            d.Print(" %d", d.I(t + 8 + 8 * static_cast<size_t>(k), "step"));
        d.Print("\n");
    });
}

void DumpSounds(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 36, "sound", [&](uint32_t i, uint32_t s) {
        d.Print("sound %u %s: kind %d file \"%s\" volume %.2f audio %d\n", i,
                d.S(s, "sound name").c_str(), d.I(s + 4, "kind"), d.S(s + 12, "file name").c_str(),
                d.F(s + 20, "volume"), d.I(s + 32, "audio index"));
    });
}

void DumpPageEntries(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 22, "page entry", [&](uint32_t i, uint32_t e) {
        d.Print("page entry %u: (%d, %d) %dx%d page %d\n", i, d.v.I16(e, "x"), d.v.I16(e + 2, "y"),
                d.v.I16(e + 4, "width"), d.v.I16(e + 6, "height"), d.v.I16(e + 20, "texture page"));
    });
}

void DumpTextures(Dumper& d, const ChunkSpan& c) {
    const size_t size = d.secondGeneration ? 12 : 8;
    d.List(c.data, size, "texture", [&](uint32_t i, uint32_t t) {
        d.Print("texture %u: flags 0x%x data at %u\n", i, d.U(t, "flags"),
                d.U(t + size - 4, "data"));
    });
}
