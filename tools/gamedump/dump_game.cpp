// Header, options, objects, scripts, rooms and the code chunks.
#include "engine/data/game_header.h"
#include "tools/gamedump/dump.h"

void DumpHeader(Dumper& d, const ChunkSpan& c) {
    GameHeaderInfo h;
    if (!Header_Parse(d.v, &h)) return;
    d.Print("format %d, debug %s, generation %d\n", h.formatVersion,
            (h.debugOff & 1) ? "off" : "on", h.projectGeneration);
    d.Print("game file \"%s\", config \"%s\", project \"%s\", display \"%s\"\n",
            h.gameFileName.c_str(), h.configName.c_str(), h.projectName.c_str(),
            h.displayName.c_str());
    d.Print("game id %u, last instance id %u, last tile id %u\n", h.gameId, h.lastInstanceId,
            h.lastTileId);
    d.Print("window %ux%u, info flags 0x%08x, feature mask 0x%016llx\n", h.windowWidth,
            h.windowHeight, h.infoFlags, static_cast<unsigned long long>(h.featureMask));
    d.Print("steam id %u, debugger port %u\n", h.steamAppId, h.debuggerPort);
    d.Print("room order (%zu):", h.roomOrder.size());
    for (int32_t r : h.roomOrder) d.Print(" %d", r);
    d.Print("\n");
}

void DumpOptions(Dumper& d, const ChunkSpan& c) {
    const size_t b = c.data;
    size_t constants;
    if (d.I(b, "options marker") < 0) {
        d.Print("new layout, version %d, flags 0x%016llx\n", d.I(b + 4, "layout version"),
                static_cast<unsigned long long>(d.v.U64(b + 8, "option flags")));
        d.Print("number A %d, window colour 0x%06x\n", d.I(b + 16, "number A"),
                d.U(b + 20, "window colour"));
        constants = b + 60;
    } else {
        d.Print("old layout\n");
        constants = b + 140;
    }
    const uint32_t n = d.v.ListCount(constants, 8, "constant count");
    for (uint32_t i = 0; i < n && !d.Failed(); ++i) {
        const size_t at = constants + 4 + 8 * size_t{i};
        d.Print("  constant %s = %s\n", d.S(at, "constant name").c_str(),
                d.S(at + 4, "constant value").c_str());
    }
}

namespace {

// Action list {count, offsets}: the first action's code index at byte 32.
int32_t FirstActionCode(Dumper& d, size_t list) {
    const uint32_t count = d.U(list, "action count");
    if (count == 0 || d.Failed()) return -1;
    const uint32_t action = d.v.RecordAt(d.U(list + 4, "action"), 36, "action");
    return action ? d.I(action + 32, "action code") : -1;
}

}  // namespace

void DumpObjects(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 32, "object", [&](uint32_t i, uint32_t o) {
        d.Print(
            "object %u %s: sprite %d visible %d solid %d depth %d persistent %d parent %d mask "
            "%d\n",
            i, d.S(o, "object name").c_str(), d.I(o + 4, "sprite"), d.I(o + 8, "visible"),
            d.I(o + 12, "solid"), d.I(o + 16, "depth"), d.I(o + 20, "persistent"),
            d.I(o + 24, "parent"), d.I(o + 28, "mask"));
        size_t events = o + 32;
        if (d.formatVersion >= 6) {
            const uint32_t points = d.U(o + 64, "shape point count");
            const size_t pointsAt = o + (d.formatVersion >= 9 ? 80 : 68);
            if (points > (d.v.ImageSize() - pointsAt) / 8) {
                d.v.Fail("shape point count", "%u points do not fit in the data", points);
                return;
            }
            if (d.I(o + 32, "uses physics"))
                d.Print("  physics: shape %d, %u points\n", d.I(o + 40, "shape"), points);
            events = pointsAt + 8 * size_t{points};
        }
        const uint32_t types = d.U(events, "event type count");
        if (types > 15) {
            d.v.Fail("event type count", "%u event types (at most 15)", types);
            return;
        }
        for (uint32_t t = 0; t < types && !d.Failed(); ++t) {
            const uint32_t list = d.U(events + 4 + 4 * size_t{t}, "event list");
            if (list == 0) continue;
            const uint32_t n = d.U(list, "event count");
            if (!d.v.InImage(size_t{list} + 4, size_t{n} * 4)) {
                d.v.Fail("event count", "%u events do not fit in the data", n);
                return;
            }
            for (uint32_t k = 0; k < n && !d.Failed(); ++k) {
                const uint32_t e = d.v.RecordAt(d.U(list + 4 + 4 * size_t{k}, "event"), 8, "event");
                if (e)
                    d.Print("  event %u/%d -> code %d\n", t, d.I(e, "event sub-type"),
                            FirstActionCode(d, e + 4));
            }
        }
    });
}

void DumpScripts(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 8, "script", [&](uint32_t i, uint32_t s) {
        d.Print("script %u %s -> code %d\n", i, d.S(s, "script name").c_str(),
                d.I(s + 4, "code index"));
    });
}

void DumpRooms(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 88, "room", [&](uint32_t i, uint32_t r) {
        d.Print(
            "room %u %s: %dx%d speed %d persistent %d colour 0x%06x creation code %d flags "
            "0x%08x\n",
            i, d.S(r, "room name").c_str(), d.I(r + 8, "width"), d.I(r + 12, "height"),
            d.I(r + 16, "speed"), d.I(r + 20, "persistent"), d.U(r + 24, "colour"),
            d.I(r + 32, "creation code"), d.U(r + 36, "flags"));
        const uint32_t instances = d.U(r + 48, "instances");
        if (instances != 0)
            d.List(instances, 40, "instance", [&](uint32_t, uint32_t n) {
                d.Print("  instance %d: object %d at (%d, %d) creation code %d\n",
                        d.I(n + 12, "instance id"), d.I(n + 8, "object"), d.I(n, "x"),
                        d.I(n + 4, "y"), d.I(n + 16, "creation code"));
            });
        for (const char* what : {"backgrounds", "views", "tiles"}) {
            const size_t at = r + (what[0] == 'b' ? 40 : what[0] == 'v' ? 44 : 52);
            const uint32_t list = d.U(at, what);
            if (list != 0 && d.v.RecordAt(list, 4, what))
                d.Print("  %s: %u\n", what, d.U(list, what));
        }
    });
}

void DumpCode(Dumper& d, const ChunkSpan& c) {
    const bool newer = d.formatVersion > 14;
    d.List(c.data, newer ? 20 : 8, "code entry", [&](uint32_t i, uint32_t e) {
        d.Print("code %u %s: %d bytes", i, d.S(e, "code name").c_str(),
                d.I(e + 4, "bytecode length"));
        if (newer)
            d.Print(", %u locals, %u arguments, parent offset %u", d.v.U16(e + 8, "locals"),
                    d.v.U16(e + 10, "arguments") & 0x1FFFu, d.U(e + 16, "parent offset"));
        d.Print("\n");
    });
}

void DumpVariables(Dumper& d, const ChunkSpan& c) {
    const size_t end = c.data + c.length;
    if (d.formatVersion > 14) {
        if (c.length < 12) return;
        d.Print("globals %u, instances %u, locals %u\n", d.U(c.data, "global count"),
                d.U(c.data + 4, "instance count"), d.U(c.data + 8, "local count"));
        for (size_t at = c.data + 12; end - at >= 20 && d.U(at, "variable name") != 0; at += 20)
            d.Print("  %s scope %d id %d, %d occurrences\n", d.S(at, "variable name").c_str(),
                    d.I(at + 4, "scope"), d.I(at + 8, "id"), d.I(at + 12, "occurrences"));
    } else {
        for (size_t at = c.data; end - at >= 12 && d.U(at, "variable name") != 0; at += 12)
            d.Print("  %s, %d occurrences\n", d.S(at, "variable name").c_str(),
                    d.I(at + 4, "occurrences"));
    }
}

void DumpFunctions(Dumper& d, const ChunkSpan& c) {
    const size_t end = c.data + c.length;
    size_t at = c.data, stop = end;
    if (d.formatVersion > 14) {
        const uint32_t n = d.v.ListCount(c.data, 12, "function count");
        at += 4;
        stop = at + 12 * size_t{n};
    }
    for (; stop - at >= 12 && !d.Failed(); at += 12)
        d.Print("  %s, %d occurrences\n", d.S(at, "function name").c_str(),
                d.I(at + 4, "occurrences"));
}

void DumpStrings(Dumper& d, const ChunkSpan& c) {
    const uint32_t n = d.v.ListCount(c.data, 4, "string count");
    d.Print("%u strings\n", n);
    for (uint32_t i = 0; i < n && !d.Failed(); ++i) {
        const uint32_t at = d.v.RecordAt(d.U(c.data + 4 + 4 * size_t{i}, "string"), 5, "string");
        const char* s = at ? d.v.String(at + 4, "string") : nullptr;
        d.Print("  %u \"%s\"\n", i, s ? s : "");
    }
}
