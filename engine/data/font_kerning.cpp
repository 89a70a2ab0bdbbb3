// Kerning pairs of a run-time font: for each character c of the face's map,
// every other character d whose kerning before c is not zero, in map order.
// Asking the face about every pair of a large map would take millions of
// look-ups, so the pairs a TrueType face can have are read from its "kern"
// table first and only those are asked for. Each pair is asked about once
// however many characters share its glyphs, and no more candidates are
// gathered than a glyph keeps, so a map that sends every character to one
// glyph, or a table that repeats a pair, costs no more than a plain font.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <unordered_map>

#include "engine/data/font_face.h"

namespace {

// A face without a readable "kern" table is asked about every pair only
// when its map is this small.
constexpr size_t kMaxMapForEveryPair = 1024;

uint32_t U16(const std::vector<uint8_t>& t, size_t at) {
    return static_cast<uint32_t>(t[at] << 8 | t[at + 1]);
}

// Left glyphs per right glyph, from the format 0 subtables of a version 0
// "kern" table (the only kind the face's kerning reads). Every count is
// checked against the table's size; a subtable's own length can wrap past
// 65535, so its pairs are bounded by the table instead. False when the face
// has no such table.
bool ReadKernTable(FT_Face face, std::unordered_map<FT_UInt, std::vector<FT_UInt>>* lefts) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4) return false;
    std::vector<uint8_t> t(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, t.data(), &length) != 0) return false;
    if (U16(t, 0) != 0) return false;
    const uint32_t subtables = U16(t, 2);
    size_t at = 4;
    for (uint32_t s = 0; s < subtables && at + 14 <= t.size(); ++s) {
        const uint32_t subLength = U16(t, at + 2);
        const uint32_t format = U16(t, at + 4) >> 8;
        if (format == 0) {
            const size_t pairs = std::min<size_t>(U16(t, at + 6), (t.size() - (at + 14)) / 6);
            for (size_t i = 0; i < pairs; ++i) {
                const size_t p = at + 14 + i * 6;
                (*lefts)[U16(t, p + 2)].push_back(U16(t, p));
            }
            at += std::max<size_t>(subLength, 14 + pairs * 6);
        } else {
            if (subLength < 6) break;
            at += subLength;
        }
    }
    return true;
}

// A map position whose glyph kerns before some right glyph, with the amount
// in whole pixels (rounded up).
struct KernedPosition {
    size_t position;
    int16_t amount;
};

// The first `limit` map positions, in map order, whose glyph is one of the
// left glyphs (each listed once) and kerns before the right glyph. Each left
// glyph is asked about once; its positions are merged with the others'
// through a heap, so the work stays in proportion to the left glyphs and
// the limit however many characters share a glyph.
std::vector<KernedPosition> FirstKerned(
    FT_Face face, FT_UInt right, const std::vector<FT_UInt>& leftGlyphs,
    const std::unordered_map<FT_UInt, std::vector<size_t>>& positions, size_t limit) {
    struct Run {
        const std::vector<size_t>* at;
        size_t next;
        int16_t amount;
    };
    std::vector<Run> runs;
    for (const FT_UInt left : leftGlyphs) {
        const auto p = positions.find(left);
        if (p == positions.end()) continue;
        FT_Vector k{};
        if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &k) != 0 || k.x == 0) continue;
        runs.push_back({&p->second, 0, static_cast<int16_t>((k.x + 63) >> 6)});
    }
    const auto later = [](const Run& a, const Run& b) { return (*a.at)[a.next] > (*b.at)[b.next]; };
    std::make_heap(runs.begin(), runs.end(), later);
    std::vector<KernedPosition> out;
    while (!runs.empty() && out.size() < limit) {
        std::pop_heap(runs.begin(), runs.end(), later);
        Run& r = runs.back();
        out.push_back({(*r.at)[r.next], r.amount});
        if (++r.next < r.at->size())
            std::push_heap(runs.begin(), runs.end(), later);
        else
            runs.pop_back();
    }
    return out;
}

}  // namespace

std::vector<FontKerning> FontKerningPairs(FT_FaceRec_* face, const std::vector<FontMapEntry>& map,
                                          size_t maxPairs) {
    std::vector<FontKerning> out(map.size());
    if (!FT_HAS_KERNING(face) || maxPairs == 0) return out;
    // Map positions of each glyph, ascending (several characters can share
    // one glyph).
    std::unordered_map<FT_UInt, std::vector<size_t>> positions;
    for (size_t i = 0; i < map.size(); ++i) positions[map[i].glyph].push_back(i);
    std::unordered_map<FT_UInt, std::vector<FT_UInt>> lefts;
    const bool table = ReadKernTable(face, &lefts);
    if (!table && map.size() > kMaxMapForEveryPair) return out;
    std::vector<FT_UInt> everyGlyph;
    if (!table)
        for (const auto& [glyph, at] : positions) everyGlyph.push_back(glyph);

    // A kerning amount depends on the two glyphs alone, so the pairs of each
    // right glyph are worked out once and shared by its characters. One more
    // than a character keeps is enough: at most one of them is the character
    // itself.
    std::unordered_map<FT_UInt, std::vector<KernedPosition>> byRight;
    for (size_t c = 0; c < map.size(); ++c) {
        const FT_UInt right = map[c].glyph;
        auto [found, fresh] = byRight.try_emplace(right);
        if (fresh) {
            std::vector<FT_UInt>* candidates = &everyGlyph;
            if (table) {
                const auto l = lefts.find(right);
                if (l == lefts.end()) continue;
                candidates = &l->second;
                // A table may list a pair many times.
                std::sort(candidates->begin(), candidates->end());
                candidates->erase(std::unique(candidates->begin(), candidates->end()),
                                  candidates->end());
            }
            found->second = FirstKerned(face, right, *candidates, positions, maxPairs + 1);
        }
        for (const KernedPosition& k : found->second) {
            if (out[c].size() >= maxPairs) break;
            if (k.position == c) continue;
            out[c].emplace_back(static_cast<int16_t>(map[k.position].character), k.amount);
        }
    }
    return out;
}
