// Rooms chunk (layout in room_chunk.h).
#include "tools/writer/room_chunk.h"

namespace vtwriter {

namespace {

void WriteBackground(ByteSink& s, const RoomBackgroundDesc& b) {
    s.Bool32(b.visible);
    s.Bool32(b.foreground);
    s.I32(b.background);
    s.I32(b.x);
    s.I32(b.y);
    s.Bool32(b.tileHorizontally);
    s.Bool32(b.tileVertically);
    s.I32(b.horizontalSpeed);
    s.I32(b.verticalSpeed);
    s.Bool32(b.stretch);
}

void WriteView(ByteSink& s, const RoomViewDesc& v) {
    s.Bool32(v.visible);
    // The list order is the record order: thirteen words after visible make the fourteen of a view
    // record.
    for (int32_t w : {v.viewX, v.viewY, v.viewWidth, v.viewHeight, v.portX, v.portY, v.portWidth,
                      v.portHeight, v.horizontalBorder, v.verticalBorder, v.horizontalSpeed,
                      v.verticalSpeed, v.followedObject})
        s.I32(w);
}

void WriteInstance(ByteSink& s, const RoomInstanceDesc& i) {
    s.I32(i.x);
    s.I32(i.y);
    s.I32(i.object);
    s.I32(i.id);
    s.I32(i.creationCode);
    s.F32(i.xScale);
    s.F32(i.yScale);
    s.U32(i.colour);
    s.F32(i.angle);
    s.I32(i.preCreateCode);
}

void WriteTile(ByteSink& s, const RoomTileDesc& t) {
    // Nine integer words in record order; the two scales and the colour bring the record to
    // twelve.
    for (int32_t w : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id})
        s.I32(w);
    s.F32(t.xScale);
    s.F32(t.yScale);
    s.U32(t.colour);
}

}  // namespace

void WriteRooms(Context& c, const std::vector<std::optional<RoomDesc>>& rooms) {
    WriteList(c, rooms, "room", [&](const RoomDesc& r, int index) {
        ByteSink& s = c.out;
        const std::string who = "room " + std::to_string(index);
        // The record holds the offsets of lists written after it, so their labels must exist
        // before the Offset calls. The room index in the names tells rooms apart.
        Label backgrounds = s.NewLabel(who + " backgrounds");
        Label views = s.NewLabel(who + " views");
        Label instances = s.NewLabel(who + " instances");
        Label tiles = s.NewLabel(who + " tiles");
        c.StrRef(r.name);
        c.OptStrRef(r.caption);
        s.I32(r.width);
        s.I32(r.height);
        s.I32(r.speed);
        s.Bool32(r.persistent);
        s.U32(r.colour);
        s.Bool32(r.showColour);
        s.I32(r.creationCode);
        // The room format fills the high half and the display-buffer switch is inverted. The
        // defaults give 0x10000; with views enabled and clearDisplayBuffer off the word is
        // 0x10005.
        s.U32((r.viewsEnabled ? 1u : 0u) | (r.clearViewBackground ? 2u : 0u) |
              (r.clearDisplayBuffer ? 0u : 4u) | static_cast<uint32_t>(r.roomFormat) << 16);
        // These four words must stay in this order, since a reader finds each list by its position
        // at 40, 44, 48 and 52.
        s.Offset(backgrounds);
        s.Offset(views);
        s.Offset(instances);
        s.Offset(tiles);
        s.Bool32(r.physics);
        for (uint32_t w : r.reserved60) s.U32(w);
        s.F32(r.gravityX);
        s.F32(r.gravityY);
        s.F32(r.pixelsToMetres);
        // The last record word, at offset 88; the backgrounds list follows at 92.
        s.U32(0);  // no layer list

        // Each label is placed right before its list is written, so that its offset leads to the
        // count. Empty vectors go through here too, so no offset is left without a target.
        s.Place(backgrounds);
        // The joined name is a temporary whose c_str() lasts until the call returns.
        WriteDenseList(c, r.backgrounds, (who + " background").c_str(),
                       [&](const RoomBackgroundDesc& b, int) { WriteBackground(s, b); });
        s.Place(views);
        WriteDenseList(c, r.views, (who + " view").c_str(),
                       [&](const RoomViewDesc& v, int) { WriteView(s, v); });
        s.Place(instances);
        WriteDenseList(c, r.instances, (who + " instance").c_str(),
                       [&](const RoomInstanceDesc& i, int) { WriteInstance(s, i); });
        s.Place(tiles);
        WriteDenseList(c, r.tiles, (who + " tile").c_str(),
                       [&](const RoomTileDesc& t, int) { WriteTile(s, t); });
    });
}

Chunk RoomsChunk(std::vector<std::optional<RoomDesc>> rooms) {
    return Chunk{"ROOM", [rooms = std::move(rooms)](Context& c) { WriteRooms(c, rooms); }};
}

}  // namespace vtwriter
