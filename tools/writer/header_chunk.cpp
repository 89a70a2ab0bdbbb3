// General-information header and options chunks (layouts in header_chunk.h).
#include "tools/writer/header_chunk.h"

namespace vtwriter {

FileFormat FormatOf(const HeaderDesc& header) {
    // Below format 8 the room-order count stands where the generation would,
    // and the reader takes it as the generation.
    const int64_t generation = header.formatVersion < 8
                                   ? static_cast<int64_t>(header.roomOrder.size())
                                   : header.projectGeneration;
    // A format 7 header with three rooms gives 3 > 1 and so true, whatever projectGeneration says;
    // with one room it gives false.
    return FileFormat{header.formatVersion, generation > 1};
}

// These offsets must match the bytes WriteHeader puts before the count. Format 8 adds 56 bytes to
// 44, giving 100; then format 10 adds 4, 11 adds 8, 12 adds 8, 13 adds 4 and 14 adds 4, ending at
// 128. A field added there needs a change here.
uint32_t RoomOrderOffset(int v) {
    if (v < 8) return 44;
    if (v < 10) return 100;
    if (v == 10) return 104;
    if (v == 11) return 112;
    if (v == 12) return 120;
    if (v == 13) return 124;
    return 128;
}

void WriteHeader(Context& c, const HeaderDesc& h) {
    ByteSink& o = c.out;
    const int v = h.formatVersion;
    o.U8(h.debugOff);
    o.U8(h.formatVersion);
    o.U16(0);
    c.StrRef(h.gameFileName);
    c.StrRef(h.configName);
    o.U32(h.lastInstanceId);
    o.U32(h.lastTileId);
    o.U32(h.gameId);
    o.Bytes(h.identifier.data(), h.identifier.size());
    c.StrRef(h.projectName);
    // Below format 8 the whole block is skipped, so the room count lands at offset 44.
    if (v >= 8) {
        o.I32(h.projectGeneration);
        o.Zeros(12);
        o.U32(h.windowWidth);
        o.U32(h.windowHeight);
        o.U32(h.infoFlags);
        o.Bytes(h.reserved72.data(), h.reserved72.size());
        if (v >= 10) c.StrRef(h.displayName);
        if (v >= 11) o.Zeros(8);
        if (v >= 12) o.U64(h.featureMask);
        if (v >= 13) o.U32(h.steamAppId);
        if (v >= 14) o.U32(h.debuggerPort);
    }
    o.U32(static_cast<uint32_t>(h.roomOrder.size()));
    for (int32_t room : h.roomOrder) o.I32(room);
    if (v >= 14) {
        // Without a game speed nothing is written in its place, so the extra tail follows the room
        // order directly.
        if (h.gameSpeed) o.F64(*h.gameSpeed);
        o.Bytes(h.extraTail);
    }
}

Chunk HeaderChunk(HeaderDesc h) {
    // The tag is copied out first because h then moves into the closure, which holds it until the
    // chunk is written.
    std::string tag = h.tag;
    return Chunk{std::move(tag), [h = std::move(h)](Context& c) { WriteHeader(c, h); }};
}

namespace {

void WriteConstants(Context& c, const OptionsDesc& o) {
    c.out.U32(static_cast<uint32_t>(o.constants.size()));
    for (const auto& [name, value] : o.constants) {
        c.StrRef(name);
        c.StrRef(value);
    }
}

// The old layout spends one word per option, switches as 0 or 1.
void WriteOldOptions(Context& c, const OptionsDesc& o) {
    ByteSink& s = c.out;
    // Moves bit n down to bit 0 and masks off the rest, so each switch becomes one word of 0 or 1.
    auto bit = [&](int n) { s.U32((o.flags >> n) & 1); };
    for (int n = 0; n <= 4; ++n) bit(n);  // 0..16
    s.I32(o.numberA);                     // 20
    bit(5);
    bit(6);
    s.I32(o.windowColour);  // 32
    bit(7);
    s.I32(o.numberB);  // 40
    s.I32(o.numberC);
    s.I32(o.numberD);
    bit(8);                                // 52
    s.I32(o.numberE);                      // 56
    for (int n = 9; n <= 14; ++n) bit(n);  // 60..80
    s.I32(o.numberF);                      // 84
    bit(15);
    bit(16);
    s.Zeros(8);                             // 96, 100
    s.U32(o.dataOffsetG);                   // 104
    bit(17);                                // 108
    s.I32(o.switchH);                       // 112
    bit(18);                                // 116
    bit(19);                                // 120, not read
    // Bits from 24 up have no word here, so kCollisionTree (26) and kBoxRounding (27) do not
    // appear in the old layout.
    for (int n = 20; n <= 23; ++n) bit(n);  // 124..136
    WriteConstants(c, o);                   // 140
}

}  // namespace

void WriteOptions(Context& c, const OptionsDesc& o) {
    if (!o.newLayout) {
        WriteOldOptions(c, o);
        return;
    }
    ByteSink& s = c.out;
    // The old layout opens with a 0 or 1 word, so a negative marker tells the two apart.
    s.I32(o.marker);
    s.I32(o.layoutVersion);
    // All switches travel together in one 64-bit value; the defaults come to 0x57E10.
    s.U64(o.flags);
    s.I32(o.numberA);
    s.I32(o.windowColour);
    s.I32(o.numberB);
    s.I32(o.numberC);
    s.I32(o.numberD);
    s.I32(o.numberE);
    s.I32(o.numberF);
    s.Zeros(8);
    s.U32(o.dataOffsetG);
    s.I32(o.switchH);
    WriteConstants(c, o);
}

Chunk OptionsChunk(OptionsDesc o) {
    return Chunk{"OPTN", [o = std::move(o)](Context& c) { WriteOptions(c, o); }};
}

}  // namespace vtwriter
