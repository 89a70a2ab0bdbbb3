// Background, font, path and timeline chunks (layouts in asset_chunks.h).
#include "tools/writer/asset_chunks.h"

#include <algorithm>

#include "tools/writer/object_chunk.h"

namespace vtwriter {

namespace {

// Turns in-memory descriptions into the bodies of four asset chunks. The Write functions hand
// their lists to WriteList with a lambda that appends one record to the context's ByteSink, field
// by field in stored order, so swapping two calls changes the format. Offsets to page entries and
// action lists go through labels and read 0 until Resolve() fills them. The factories at the end
// wrap these functions in closures that ChunkList runs twice, so a body must produce the same data
// on both runs.
Label PageEntryOrNone(Context& c, int entry) {
    // A negative index gives the null label, which Offset() writes as a plain 0.
    return entry >= 0 ? c.Anchor(AnchorKind::PageEntry, entry) : Label{};
}

void WriteTileSet(Context& c, const BackgroundDesc& d) {
    const TileSetDesc& t = *d.tileSet;
    // The signs are tested first because a negative count cast to size_t would become huge. The
    // product is then taken in size_t: 3 tiles of 2 frames need exactly 6 table entries.
    if (t.tileCount < 0 || t.framesPerTile < 0 ||
        t.tiles.size() != static_cast<size_t>(t.tileCount) * t.framesPerTile) {
        WriterAbort("background \"" + d.name + "\": tile table of " +
                    std::to_string(t.tiles.size()) + " entries");
    }
    ByteSink& s = c.out;
    s.I32(t.tileWidth);
    s.I32(t.tileHeight);
    s.I32(t.horizontalBorder);
    s.I32(t.verticalBorder);
    s.I32(t.columns);
    s.I32(t.framesPerTile);
    s.I32(t.tileCount);
    s.U32(0);
    s.U64(t.frameTime);
    for (uint32_t tile : t.tiles) s.U32(tile);
}

void WriteGlyph(Context& c, const GlyphDesc& g) {
    ByteSink& s = c.out;
    s.U16(g.character);
    s.I16(g.x);
    s.I16(g.y);
    s.I16(g.width);
    s.I16(g.height);
    s.I16(g.shift);
    s.I16(g.offset);
    s.U16(static_cast<uint16_t>(g.kerning.size()));
    for (const auto& [other, amount] : g.kerning) {
        s.I16(other);
        s.I16(amount);
    }
}

}  // namespace

void WriteBackgrounds(Context& c, const std::vector<std::optional<BackgroundDesc>>& list) {
    WriteList(c, list, "background", [&](const BackgroundDesc& d, int) {
        c.StrRef(d.name);
        c.out.Bool32(d.transparent);
        c.out.Bool32(d.smooth);
        c.out.Bool32(d.preload);
        c.out.Offset(PageEntryOrNone(c, d.pageEntry));
        // The version announces whether tile fields follow, so it must agree with the test on the
        // next line.
        c.out.I32(d.tileSet ? 2 : 1);
        if (d.tileSet) WriteTileSet(c, d);
    });
}

void WriteFonts(Context& c, const FontsDesc& fonts) {
    WriteList(c, fonts.fonts, "font", [&](const FontDesc& d, int index) {
        ByteSink& s = c.out;
        c.StrRef(d.name);
        c.StrRef(d.faceName);
        s.I32(d.size);
        s.Bool32(d.bold);
        s.Bool32(d.italic);
        // An absent antialias value is stored as 0, and a given one is shifted up by one to stay
        // distinct from it. With first 32, charset 0 and antialias 1 the packed word is
        // 0x02000020.
        const uint32_t aa = d.antialias ? static_cast<uint32_t>(*d.antialias + 1) & 0xFF : 0;
        s.U32(d.first | static_cast<uint32_t>(d.charset) << 16 | aa << 24);
        s.I32(d.last);
        s.Offset(PageEntryOrNone(c, d.pageEntry));
        s.F32(d.xScale);
        s.F32(d.yScale);
        // The description is const and is read again on the second pass, so a copy is sorted. The
        // stable sort keeps glyphs with the same character in their given order.
        std::vector<GlyphDesc> glyphs = d.glyphs;
        std::stable_sort(glyphs.begin(), glyphs.end(), [](const GlyphDesc& a, const GlyphDesc& b) {
            return a.character < b.character;
        });
        WriteDenseList(c, glyphs, ("font " + std::to_string(index) + " glyph").c_str(),
                       [&](const GlyphDesc& g, int) { WriteGlyph(c, g); });
    });
    // The character table is the chunk's last 512 bytes.
    c.out.Align(4);
    // Nothing may be written after this loop, not even padding, or the table would no longer end
    // the chunk.
    for (uint16_t ch : fonts.characterTable) c.out.U16(ch);
}

void WritePaths(Context& c, const std::vector<std::optional<PathDesc>>& list) {
    WriteList(c, list, "path", [&](const PathDesc& d, int) {
        c.StrRef(d.name);
        c.out.I32(d.kind);
        c.out.Bool32(d.closed);
        c.out.I32(d.precision);
        c.out.U32(static_cast<uint32_t>(d.points.size()));
        for (const PathPointDesc& p : d.points) {
            c.out.F32(p.x);
            c.out.F32(p.y);
            c.out.F32(p.speed);
        }
    });
}

void WriteTimelines(Context& c, const std::vector<std::optional<TimelineDesc>>& list) {
    WriteList(c, list, "timeline", [&](const TimelineDesc& d, int index) {
        c.StrRef(d.name);
        c.out.U32(static_cast<uint32_t>(d.moments.size()));
        // One label per moment, null ones included, so that actions[k] belongs to moments[k] in
        // the second loop. The table of steps and offsets must be complete before the first action
        // list starts.
        std::vector<Label> actions;
        for (const MomentDesc& m : d.moments) {
            c.out.I32(m.step);
            actions.push_back(m.code >= 0 ? c.out.NewLabel("timeline " + std::to_string(index) +
                                                           " moment " + std::to_string(m.step))
                                          : Label{});
            c.out.Offset(actions.back());
        }
        for (size_t k = 0; k < d.moments.size(); ++k) {
            if (!actions[k]) continue;
            // Padding comes before Place(), otherwise the stored offset would point at the padding
            // instead of the list.
            c.out.Align(4);
            c.out.Place(actions[k]);
            WriteActionList(c, d.moments[k].code);
        }
    });
}

Chunk BackgroundsChunk(std::vector<std::optional<BackgroundDesc>> list) {
    // The closure owns the list and only reads it, so the body can run repeatedly after the
    // caller's data are gone.
    return Chunk{"BGND", [list = std::move(list)](Context& c) { WriteBackgrounds(c, list); }};
}

Chunk FontsChunk(FontsDesc fonts) {
    return Chunk{"FONT", [fonts = std::move(fonts)](Context& c) { WriteFonts(c, fonts); }};
}

Chunk PathsChunk(std::vector<std::optional<PathDesc>> list) {
    return Chunk{"PATH", [list = std::move(list)](Context& c) { WritePaths(c, list); }};
}

Chunk TimelinesChunk(std::vector<std::optional<TimelineDesc>> list) {
    return Chunk{"TMLN", [list = std::move(list)](Context& c) { WriteTimelines(c, list); }};
}

}  // namespace vtwriter
