// Paths, timelines, sounds, audio groups and sound data.
#include <algorithm>

#include "tools/gamedump/dump.h"

void DumpPaths(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 20, "path", [&](uint32_t i, uint32_t p) {
        const int32_t precision = d.I(p + 12, "precision");
        const int32_t points = d.I(p + 16, "point count");
        d.Print("path %u %s: kind %d closed %d precision %d", i, d.S(p, "path name").c_str(),
                d.I(p + 4, "kind"), d.I(p + 8, "closed"), precision);
        // A precision outside 0..8 is loaded clamped.
        if (precision < 0 || precision > 8) d.Print(" (loads as %d)", std::clamp(precision, 0, 8));
        d.Print(", %d points\n", points);
        // Points follow the 20-byte header inline, 12 bytes each: 4 points take 48 bytes, the last
        // at byte 56. The loop below does not test for failure, so the whole range is checked
        // here, with negative counts caught before the cast.
        if (points < 0 || !d.v.InImage(p + 20, 12 * static_cast<size_t>(points))) {
            d.v.Fail("point count", "%d points do not fit in the data", points);
            return;
        }
        for (int32_t k = 0; k < points; ++k) {
            const size_t at = p + 20 + 12 * static_cast<size_t>(k);
            d.Print("  point %d: (%g, %g) speed %g\n", k, d.F(at, "x"), d.F(at + 4, "y"),
                    d.F(at + 8, "speed"));
        }
    });
}

void DumpTimelines(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 8, "timeline", [&](uint32_t i, uint32_t t) {
        const int32_t moments = d.I(t + 4, "moment count");
        d.Print("timeline %u %s: %d moments", i, d.S(t, "timeline name").c_str(), moments);
        // Each moment is a pair of words, the step and the offset of its action list. One check
        // covers both loops below: the first prints the steps on one line, the second follows the
        // lists.
        if (moments < 0 || !d.v.InImage(t + 8, 8 * static_cast<size_t>(moments))) {
            d.v.Fail("moment count", "%d moments do not fit in the data", moments);
            return;
        }
        for (int32_t k = 0; k < moments; ++k)
            d.Print(" %d", d.I(t + 8 + 8 * static_cast<size_t>(k), "step"));
        d.Print("\n");
        for (int32_t k = 0; k < moments && !d.Failed(); ++k) {
            const size_t at = t + 8 + 8 * static_cast<size_t>(k);
            const uint32_t list = d.U(at + 4, "moment actions");
            // The code stays -1 when the moment has no list, an empty list or no readable first
            // action. Later actions in a list are not looked at.
            int32_t code = -1;
            if (list != 0 && d.v.RecordAt(list, 8, "moment actions") &&
                d.U(list, "action count") > 0) {
                // The code index is the last word of the 36 bytes asked for, at byte 32, the same
                // place FirstActionCode reads for object events.
                const uint32_t action = d.v.RecordAt(d.U(list + 4, "action"), 36, "action");
                if (action) code = d.I(action + 32, "action code");
            }
            d.Print("  moment %d: step %d -> code %d\n", k, d.I(at, "step"), code);
        }
    });
}

void DumpSounds(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 36, "sound", [&](uint32_t i, uint32_t s) {
        // The extension is stored before the file name, at byte 8 against byte 12, but printed
        // after it. Byte 28 is shown raw under both of its readings, as nothing here tells them
        // apart.
        d.Print(
            "sound %u %s: kind %d file \"%s\" extension \"%s\" effects %d volume %.2f pan %.2f "
            "group or preload %d audio %d\n",
            i, d.S(s, "sound name").c_str(), d.I(s + 4, "kind"), d.S(s + 12, "file name").c_str(),
            d.S(s + 8, "extension").c_str(), d.I(s + 16, "effects"), d.F(s + 20, "volume"),
            d.F(s + 24, "pan"), d.I(s + 28, "group or preload"), d.I(s + 32, "audio index"));
    });
}

void DumpAudioGroups(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 4, "audio group", [&](uint32_t i, uint32_t g) {
        d.Print("audio group %u %s\n", i, d.S(g, "audio group name").c_str());
    });
}

// Entries {u32 length, the file's bytes}.
void DumpAudio(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 4, "audio", [&](uint32_t i, uint32_t a) {
        const uint32_t length = d.U(a, "audio length");
        // An entry may hold fewer than 4 bytes, so no more than its length is asked for. The tests
        // below check the length before they look at the first three bytes; a shorter entry stays
        // "data".
        const uint8_t* head = d.v.Bytes(a + 4, std::min<uint32_t>(length, 4), "audio data");
        const char* kind = "data";
        if (head && length >= 4 && head[0] == 'R' && head[1] == 'I' && head[2] == 'F')
            kind = "WAV";
        else if (head && length >= 4 && head[0] == 'O' && head[1] == 'g' && head[2] == 'g')
            kind = "Ogg";
        d.Print("audio %u: %s, %s\n", i, kind, d.Block(a + 4, length, "audio data").c_str());
    });
}
