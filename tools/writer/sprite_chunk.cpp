// Sprites chunk (layout in sprite_chunk.h).
#include "tools/writer/sprite_chunk.h"

namespace vtwriter {

namespace {

// Builds sprite records and the data inside them. WriteSprites writes the words shared by all
// records, then takes the plain or the extended path; both bitmap paths end in WriteFrameData,
// which packs each mask through PackMask. SkeletonSprite instead prepares a description whose body
// is already complete, so WriteSprites copies it out unchanged. Inconsistent input ends in
// WriterAbort rather than in a malformed record.
[[noreturn]] void BadSprite(const SpriteDesc& d, const char* what) {
    WriterAbort("sprite \"" + d.name + "\": " + what);
}

// countSoFar is the frame count the record already holds: the real count for a plain record, 0 for
// an extended one. Second-generation files write the count here when it is 0, so a plain sprite
// without frames writes 0 twice. Otherwise the two counts must agree, so an extended
// first-generation bitmap passes only with no frames.
void WriteFrameData(Context& c, const SpriteDesc& d, int32_t countSoFar) {
    if (c.format.secondGeneration && countSoFar == 0) {
        c.out.U32(static_cast<uint32_t>(d.frames.size()));
    } else if (countSoFar != static_cast<int32_t>(d.frames.size())) {
        BadSprite(d, "frames cannot be stored in an extended record of this generation");
    }
    for (int entry : d.frames) {
        c.out.Offset(entry >= 0 ? c.Anchor(AnchorKind::PageEntry, entry) : Label{});
    }
    c.out.U32(static_cast<uint32_t>(d.masks.size()));
    // Masks follow each other without padding. Their number is not tied to the frame count, since
    // one mask may serve all frames.
    for (const auto& mask : d.masks) c.out.Bytes(PackMask(d.width, d.height, mask));
}

}  // namespace

std::vector<uint8_t> PackMask(int width, int height, const std::vector<uint8_t>& mask) {
    // The signs are tested first because a negative size cast to size_t would become a huge
    // number.
    if (width < 0 || height < 0 || mask.size() != static_cast<size_t>(width) * height) {
        WriterAbort("mask of " + std::to_string(mask.size()) + " bytes for a " +
                    std::to_string(width) + " x " + std::to_string(height) + " frame");
    }
    // Rounds up to whole bytes: width 10 gives 2 bytes per row, and pixel x = 9 sets 0x80 >> 1 =
    // 0x40 in the second one. The unused low bits stay 0.
    const int rowBytes = (width + 7) / 8;
    std::vector<uint8_t> packed(static_cast<size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (mask[static_cast<size_t>(y) * width + x] != 0)
                packed[static_cast<size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8);
        }
    }
    return packed;
}

namespace {

// The runner takes the same stream off: a linear congruential generator
// seeded with the text's length, its top byte added to each text byte.
void AppendScrambled(std::vector<uint8_t>* out, const std::string& text) {
    // The seed depends on the length and the state advances once before each byte, so every text
    // needs a call of its own and must be passed whole.
    uint32_t state = 0x6A09E667u ^ static_cast<uint32_t>(text.size());
    for (const char ch : text) {
        state = state * 1664525u + 1013904223u;
        out->push_back(static_cast<uint8_t>(static_cast<uint8_t>(ch) + (state >> 24)));
    }
}

// Appends the lowest byte first: 0x01020304 becomes 04 03 02 01.
void AppendWord(std::vector<uint8_t>* out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(word >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> SkeletonSpriteBody(const std::string& json, const std::string& atlas,
                                        const std::vector<uint8_t>& page, int32_t pageWidth,
                                        int32_t pageHeight) {
    std::vector<uint8_t> body;
    AppendWord(&body, 1);
    AppendWord(&body, static_cast<uint32_t>(json.size()));
    AppendWord(&body, static_cast<uint32_t>(atlas.size()));
    AppendWord(&body, static_cast<uint32_t>(page.size()));
    AppendWord(&body, static_cast<uint32_t>(pageWidth));
    AppendWord(&body, static_cast<uint32_t>(pageHeight));
    // Scrambling yields one byte per input byte, so the lengths written above still locate the
    // atlas and the page.
    AppendScrambled(&body, json);
    AppendScrambled(&body, atlas);
    body.insert(body.end(), page.begin(), page.end());
    return body;
}

SpriteDesc SkeletonSprite(const std::string& name, const std::string& json,
                          const std::string& atlas, const std::vector<uint8_t>& page,
                          int32_t pageWidth, int32_t pageHeight) {
    // Width, height and box keep their defaults; the page size goes into the body only.
    SpriteDesc s;
    s.name = name;
    s.extended = true;
    s.kind = 2;
    s.kindBody = SkeletonSpriteBody(json, atlas, page, pageWidth, pageHeight);
    return s;
}

void WriteSprites(Context& c, const std::vector<std::optional<SpriteDesc>>& sprites) {
    WriteList(c, sprites, "sprite", [&](const SpriteDesc& d, int) {
        ByteSink& s = c.out;
        c.StrRef(d.name);
        s.I32(d.width);
        s.I32(d.height);
        s.I32(d.boxLeft);
        s.I32(d.boxRight);
        s.I32(d.boxBottom);
        s.I32(d.boxTop);
        s.Bool32(d.transparent);
        s.Bool32(d.smooth);
        s.Bool32(d.preload);
        s.I32(d.boxMode);
        s.I32(d.collisionKind);
        s.I32(d.xOrigin);
        s.I32(d.yOrigin);
        if (!d.extended) {
            s.I32(static_cast<int32_t>(d.frames.size()));
            WriteFrameData(c, d, static_cast<int32_t>(d.frames.size()));
            return;
        }
        s.I32(-1);
        s.I32(d.recordVersion);
        s.I32(d.kind);
        if (c.format.secondGeneration) {
            s.F32(d.playbackSpeed);
            s.I32(d.playbackSpeedType);
        }
        // The count word held -1, so 0 is passed on. For other kinds, frames and masks are
        // ignored.
        if (d.kind == 0) {
            WriteFrameData(c, d, 0);
        } else {
            s.Bytes(d.kindBody);
        }
    });
}

Chunk SpritesChunk(std::vector<std::optional<SpriteDesc>> sprites) {
    return Chunk{"SPRT", [sprites = std::move(sprites)](Context& c) { WriteSprites(c, sprites); }};
}

}  // namespace vtwriter
