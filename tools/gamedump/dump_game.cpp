// Header, options, objects and rooms.
#include "engine/data/game_header.h"
#include "tools/gamedump/dump.h"

void DumpHeader(Dumper& d, const ChunkSpan& c) {
    GameHeaderInfo h;
    // Header_Parse does the reading, so the field offsets are not repeated here. If it fails, the
    // section stays empty and main tests the reader's state afterwards.
    if (!Header_Parse(d.v, &h)) return;
    // The low bit of debugOff means debugging is off, so a set bit prints "off"; the other bits
    // are ignored here.
    d.Print("format %d, debug %s, generation %d\n", h.formatVersion,
            (h.debugOff & 1) ? "off" : "on", h.projectGeneration);
    d.Print("game file \"%s\", config \"%s\", project \"%s\", display \"%s\"\n",
            h.gameFileName.c_str(), h.configName.c_str(), h.projectName.c_str(),
            h.displayName.c_str());
    d.Print("game id %u, last instance id %u, last tile id %u\n", h.gameId, h.lastInstanceId,
            h.lastTileId);
    d.Print("window %ux%u, info flags 0x%08x, feature mask 0x%016llx\n", h.windowWidth,
            h.windowHeight, h.infoFlags, static_cast<unsigned long long>(h.featureMask));
    d.Print("steam id %u, debugger port %u, game speed %g\n", h.steamAppId, h.debuggerPort,
            h.gameSpeed);
    d.Print("room order (%zu):", h.roomOrder.size());
    for (int32_t r : h.roomOrder) d.Print(" %d", r);
    d.Print("\n");
}

void DumpOptions(Dumper& d, const ChunkSpan& c) {
    const size_t b = c.data;
    size_t constants;
    // The sign of the first word tells the layouts apart: negative means the new one. They differ
    // in size, so the constants start at byte 60 in the new layout and at byte 140 in the old.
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
        // Constants are inline pairs of string offsets, name then value, behind the count. In the
        // new layout constant 1 is at 60 + 4 + 8 = byte 72.
        const size_t at = constants + 4 + 8 * size_t{i};
        d.Print("  constant %s = %s\n", d.S(at, "constant name").c_str(),
                d.S(at + 4, "constant value").c_str());
    }
}

namespace {

// Action list {count, offsets}: the first action's code index at byte 32.
int32_t FirstActionCode(Dumper& d, size_t list) {
    const uint32_t count = d.U(list, "action count");
    // An empty list gives -1, and the offset behind the count is then not read.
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
        // The event table follows the fixed fields directly before format 6. From format 6 on,
        // physics fields and shape points lie between them and have to be stepped over.
        size_t events = o + 32;
        if (d.formatVersion >= 6) {
            const uint32_t points = d.U(o + 64, "shape point count");
            const size_t pointsAt = o + (d.formatVersion >= 9 ? 80 : 68);
            // A point takes 8 bytes, so the room left divided by 8 is the largest count that fits.
            // This also bounds the jump to the event table below.
            if (points > (d.v.ImageSize() - pointsAt) / 8) {
                d.v.Fail("shape point count", "%u points do not fit in the data", points);
                return;
            }
            if (d.I(o + 32, "uses physics"))
                d.Print("  physics: shape %d, %u points\n", d.I(o + 40, "shape"), points);
            // The points are skipped whether or not the object uses physics. In format 9, 4 points
            // put the event table at 80 + 32 = byte 112.
            events = pointsAt + 8 * size_t{points};
        }
        const uint32_t types = d.U(events, "event type count");
        // The limit is checked before the loop, so a damaged count is reported at once and not
        // followed through the offsets behind it.
        if (types > 15) {
            d.v.Fail("event type count", "%u event types (at most 15)", types);
            return;
        }
        for (uint32_t t = 0; t < types && !d.Failed(); ++t) {
            const uint32_t list = d.U(events + 4 + 4 * size_t{t}, "event list");
            // A zero offset means this event type has no events. Its number is still used up, so
            // the types after it keep theirs.
            if (list == 0) continue;
            const uint32_t n = d.U(list, "event count");
            // The whole table of event offsets is checked against the image before the loop reads
            // any of it.
            if (!d.v.InImage(size_t{list} + 4, size_t{n} * 4)) {
                d.v.Fail("event count", "%u events do not fit in the data", n);
                return;
            }
            for (uint32_t k = 0; k < n && !d.Failed(); ++k) {
                const uint32_t e = d.v.RecordAt(d.U(list + 4 + 4 * size_t{k}, "event"), 8, "event");
                // The action list starts inside the event record, right after the sub-type, so
                // FirstActionCode gets the position e + 4 itself and not an offset read from
                // there. "event 3/1 -> code 40" means type 3, sub-type 1, first action running
                // code 40.
                if (e)
                    d.Print("  event %u/%d -> code %d\n", t, d.I(e, "event sub-type"),
                            FirstActionCode(d, e + 4));
            }
        }
    });
}

// A room holds four offsets, at bytes 40 to 52, to its backgrounds, views, instances and tiles.
// Each leads to a list of the same form as the chunk's own, so List is used again inside its own
// callback. A failure in an inner list also ends the outer one, as both test the same reader.
void DumpRooms(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 88, "room", [&](uint32_t i, uint32_t r) {
        d.Print(
            "room %u %s: %dx%d speed %d persistent %d colour 0x%06x creation code %d flags "
            "0x%08x\n",
            i, d.S(r, "room name").c_str(), d.I(r + 8, "width"), d.I(r + 12, "height"),
            d.I(r + 16, "speed"), d.I(r + 20, "persistent"), d.U(r + 24, "colour"),
            d.I(r + 32, "creation code"), d.U(r + 36, "flags"));
        d.Print("  caption \"%s\" show colour %d\n", d.S(r + 4, "caption").c_str(),
                d.I(r + 28, "show colour"));
        // A zero offset means the room has no such list, here and for the three lists below. It
        // must not reach List, which would read a count at the start of the file.
        if (const uint32_t list = d.U(r + 40, "backgrounds"))
            d.List(list, 40, "room background", [&](uint32_t k, uint32_t b) {
                d.Print(
                    "  background %u: visible %d foreground %d background %d at (%d, %d) tiled "
                    "%d,%d speed (%d, %d) stretch %d\n",
                    k, d.I(b, "visible"), d.I(b + 4, "foreground"), d.I(b + 8, "background"),
                    d.I(b + 12, "x"), d.I(b + 16, "y"), d.I(b + 20, "tile horizontally"),
                    d.I(b + 24, "tile vertically"), d.I(b + 28, "hspeed"), d.I(b + 32, "vspeed"),
                    d.I(b + 36, "stretch"));
            });
        if (const uint32_t list = d.U(r + 44, "views"))
            d.List(list, 56, "room view", [&](uint32_t k, uint32_t v) {
                d.Print(
                    "  view %u: visible %d view (%d, %d) %dx%d port (%d, %d) %dx%d border %d,%d "
                    "speed %d,%d follow %d\n",
                    k, d.I(v, "visible"), d.I(v + 4, "view x"), d.I(v + 8, "view y"),
                    d.I(v + 12, "view width"), d.I(v + 16, "view height"), d.I(v + 20, "port x"),
                    d.I(v + 24, "port y"), d.I(v + 28, "port width"), d.I(v + 32, "port height"),
                    d.I(v + 36, "hborder"), d.I(v + 40, "vborder"), d.I(v + 44, "hspeed"),
                    d.I(v + 48, "vspeed"), d.I(v + 52, "follow"));
            });
        // Instances are shown by their stored id at byte 12 and not by their place in the list.
        // The line is printed in two parts, and the second ends it.
        if (const uint32_t list = d.U(r + 48, "instances"))
            d.List(list, 40, "instance", [&](uint32_t, uint32_t n) {
                d.Print("  instance %d: object %d at (%d, %d) creation code %d",
                        d.I(n + 12, "instance id"), d.I(n + 8, "object"), d.I(n, "x"),
                        d.I(n + 4, "y"), d.I(n + 16, "creation code"));
                d.Print(" scale %gx%g colour 0x%08x angle %g pre-create code %d\n",
                        d.F(n + 20, "x scale"), d.F(n + 24, "y scale"), d.U(n + 28, "colour"),
                        d.F(n + 32, "angle"), d.I(n + 36, "pre-create code"));
            });
        // Tiles too are shown by their own id, at byte 32, so the list index goes unused.
        if (const uint32_t list = d.U(r + 52, "tiles"))
            d.List(list, 48, "tile", [&](uint32_t, uint32_t t) {
                d.Print(
                    "  tile %d: background %d at (%d, %d) source (%d, %d) %dx%d depth %d scale "
                    "%gx%g colour 0x%08x\n",
                    d.I(t + 32, "tile id"), d.I(t + 8, "background"), d.I(t, "x"), d.I(t + 4, "y"),
                    d.I(t + 12, "left"), d.I(t + 16, "top"), d.I(t + 20, "width"),
                    d.I(t + 24, "height"), d.I(t + 28, "depth"), d.F(t + 36, "x scale"),
                    d.F(t + 40, "y scale"), d.U(t + 44, "colour"));
            });
    });
}
