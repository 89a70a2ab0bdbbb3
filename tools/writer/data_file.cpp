// Whole-file description and fixture helpers (see data_file.h).
#include "tools/writer/data_file.h"

#include <algorithm>
#include <fstream>

#include "tools/writer/texture_packer.h"

namespace vtwriter {

namespace {

// Collects the parts of a data file in plain lists and turns them into an ordered chunk list, then
// into bytes or a file on disk. The adding helpers append a description and return its index,
// which later calls use to link things: events, rooms and timelines store code indices, sprites
// store page entry indices. Lookups of objects and rooms go through one check that aborts on a bad
// index or an empty slot. Building works from the lists as they stand, so everything must be added
// before it.
template <class T>
T& Slot(std::vector<std::optional<T>>& list, int index, const char* what) {
    if (index < 0 || index >= static_cast<int>(list.size()) || !list[index])
        WriterAbort(std::string("no ") + what + " " + std::to_string(index));
    return *list[index];
}

}  // namespace

const char* EventTypeName(int type) {
    static const char* const kNames[kEventTypeCount] = {
        "Create", "Destroy",  "Alarm",      "Step",    "Collision", "Keyboard", "Mouse",    "Other",
        "Draw",   "KeyPress", "KeyRelease", "Trigger", "CleanUp",   "Gesture",  "PreCreate"};
    // Types outside the table still give a usable name instead of reading past its end.
    return type >= 0 && type < kEventTypeCount ? kNames[type] : "Unknown";
}

int DataFile::AddCode(std::string name) {
    CodeDesc d;
    d.name = std::move(name);
    codes.push_back(std::move(d));
    return static_cast<int>(codes.size() - 1);
}

int DataFile::AddScript(const std::string& name) {
    // The code entry is appended first and its index stored in the script, so script and code
    // indices may differ.
    scripts.push_back(ScriptDesc{name, AddCode("vtl_Script_" + name)});
    return static_cast<int>(scripts.size() - 1);
}

int DataFile::AddObject(const std::string& name, int parent, int sprite) {
    ObjectDesc d;
    d.name = name;
    d.parent = parent;
    d.sprite = sprite;
    objects.push_back(std::move(d));
    return static_cast<int>(objects.size() - 1);
}

int DataFile::AddEvent(int object, int type, int subType) {
    // The reference stays valid across AddCode, which grows the code list and not the object list.
    ObjectDesc& o = Slot(objects, object, "object");
    const int code =
        AddCode("vtl_Object_" + o.name + "_" + EventTypeName(type) + "_" + std::to_string(subType));
    o.events.push_back(EventDesc{type, subType, code});
    return code;
}

int DataFile::AddRoom(const std::string& name, int width, int height) {
    RoomDesc r;
    r.name = name;
    r.width = width;
    r.height = height;
    rooms.push_back(std::move(r));
    return static_cast<int>(rooms.size() - 1);
}

int DataFile::AddRoomCreationCode(int room) {
    RoomDesc& r = Slot(rooms, room, "room");
    r.creationCode = AddCode("vtl_Room_" + r.name + "_Create");
    return r.creationCode;
}

int32_t DataFile::Place(int room, int object, int32_t x, int32_t y, bool withCreationCode) {
    RoomDesc& r = Slot(rooms, room, "room");
    // One counter serves all rooms, so ids stay unique across the file. It advances only after the
    // room was found, and the same number goes into the id and the creation code's name: the first
    // instance placed gets 100001 and, if wanted, a name with _1_.
    const int32_t n = ++m_lastPlaced;
    RoomInstanceDesc i;
    i.x = x;
    i.y = y;
    i.object = object;
    i.id = kPlacedInstanceIdBase + n;
    if (withCreationCode)
        i.creationCode = AddCode("vtl_RoomCC_" + r.name + "_" + std::to_string(n) + "_Create");
    r.instances.push_back(i);
    return i.id;
}

int DataFile::AddTimeline(const std::string& name, const std::vector<int32_t>& steps) {
    TimelineDesc t;
    t.name = name;
    for (size_t k = 0; k < steps.size(); ++k) {
        // The code name carries the position in the list, not the step: steps 10 and 30 give names
        // ending in _0 and _1.
        t.moments.push_back(
            MomentDesc{steps[k], AddCode("Timeline_" + name + "_" + std::to_string(k))});
    }
    timelines.push_back(std::move(t));
    return static_cast<int>(timelines.size() - 1);
}

int DataFile::AddTexture(std::vector<uint8_t> image, uint32_t flags) {
    textures.push_back(TextureDesc{flags, 0, std::move(image)});
    return static_cast<int>(textures.size() - 1);
}

int DataFile::AddPageEntry(const PageEntryDesc& entry) {
    pageEntries.push_back(entry);
    return static_cast<int>(pageEntries.size() - 1);
}

int DataFile::AddSolidSprite(const std::string& name, int width, int height, uint8_t r, uint8_t g,
                             uint8_t b, uint8_t a) {
    const int page = AddTexture(SolidPng(width, height, r, g, b, a));
    SpriteDesc s;
    s.name = name;
    s.width = width;
    s.height = height;
    // The box edges are inclusive, so a width of 16 gives a right edge of 15.
    s.boxRight = width - 1;
    s.boxBottom = height - 1;
    // Size and page index are narrowed to 16 bits here, so each must be at most 32767.
    s.frames.push_back(
        AddPageEntry(WholeFrameEntry(0, 0, static_cast<int16_t>(width),
                                     static_cast<int16_t>(height), static_cast<int16_t>(page))));
    sprites.push_back(std::move(s));
    return static_cast<int>(sprites.size() - 1);
}

int DataFile::AddSkeletonSprite(const std::string& name, const std::string& json,
                                const std::string& atlas, const std::vector<uint8_t>& page,
                                int32_t pageWidth, int32_t pageHeight) {
    sprites.push_back(SkeletonSprite(name, json, atlas, page, pageWidth, pageHeight));
    return static_cast<int>(sprites.size() - 1);
}

int DataFile::AddImageSprite(const std::string& name, const std::vector<RgbaImage>& frames,
                             int32_t xOrigin, int32_t yOrigin, const SpriteMaskOptions& masks,
                             bool precise) {
    SpriteDesc s;
    s.name = name;
    // Fills in the size-dependent fields from the frames; the origin and collision kind are set
    // separately below.
    SetSpriteMasks(&s, frames, masks);
    s.xOrigin = xOrigin;
    s.yOrigin = yOrigin;
    s.collisionKind = precise ? 1 : 0;
    TexturePacker packer;
    // Each frame's page entry index is stored as soon as the frame is handed over; packing follows
    // once all frames are known.
    for (const RgbaImage& frame : frames) s.frames.push_back(packer.Add(*this, frame, true));
    std::string error;
    // Failure aborts before the sprite joins the list.
    if (!packer.Pack(*this, &error)) WriterAbort("sprite \"" + name + "\": " + error);
    sprites.push_back(std::move(s));
    return static_cast<int>(sprites.size() - 1);
}

int DataFile::AddImageBackground(const std::string& name, const RgbaImage& image) {
    BackgroundDesc b;
    b.name = name;
    TexturePacker packer;
    b.pageEntry = packer.Add(*this, image, false);
    std::string error;
    if (!packer.Pack(*this, &error)) WriterAbort("background \"" + name + "\": " + error);
    backgrounds.push_back(std::move(b));
    return static_cast<int>(backgrounds.size() - 1);
}

// Derives the final header, then adds the chunks in file order. The list is made afresh on each
// call, so the same description can be built repeatedly.
ChunkList DataFile::Chunks() const {
    // A copy, because the room order and last ids are adjusted for the output while the
    // description itself stays as the caller set it.
    HeaderDesc h = header;
    if (autoRoomOrder) {
        h.roomOrder.clear();
        for (size_t i = 0; i < rooms.size(); ++i)
            if (rooms[i]) h.roomOrder.push_back(static_cast<int32_t>(i));
    }
    for (const auto& r : rooms) {
        if (!r) continue;
        for (const auto& i : r->instances)
            h.lastInstanceId = std::max(h.lastInstanceId, static_cast<uint32_t>(i.id));
        for (const auto& t : r->tiles)
            h.lastTileId = std::max(h.lastTileId, static_cast<uint32_t>(t.id));
    }

    ChunkList list(FormatOf(h));
    // Registered before any chunk is added, so the constants take the first indices; a repeated
    // constant keeps its first index and adds no second entry.
    for (const std::string& s : stringConstants) list.Strings().Index(s);
    auto add = [&](Chunk c) {
        // Every chunk passes through this filter, the extra ones included, so omitting a tag drops
        // all chunks that carry it.
        if (!omit.count(c.tag)) list.Add(std::move(c));
    };
    add(HeaderChunk(h));
    add(OptionsChunk(options));
    for (const Chunk& c : extraChunks) add(c);
    add(SoundsChunk(sounds));
    add(AudioGroupsChunk(audioGroups));
    add(SpritesChunk(sprites));
    add(BackgroundsChunk(backgrounds));
    add(PathsChunk(paths));
    add(ScriptsChunk(scripts));
    add(GlobalInitialisersChunk(globalInitialisers));
    if (!shaders.empty()) add(ShadersChunk(shaders));
    add(FontsChunk(fonts));
    add(TimelinesChunk(timelines));
    add(ObjectsChunk(objects));
    add(RoomsChunk(rooms));
    add(PageEntriesChunk(pageEntries));
    add(CodeChunk(codes));
    add(VariablesChunk(variables));
    add(FunctionsChunk(functions));
    add(StringsChunk());
    add(TexturesChunk(textures));
    add(AudioChunk(audio));
    add(EmbeddedImagesChunk(embeddedImages));
    return list;
}

bool DataFile::Build(std::vector<uint8_t>* file, std::string* error) const {
    ChunkList list = Chunks();
    return list.Build(file, error);
}

std::vector<uint8_t> DataFile::Build() const {
    ChunkList list = Chunks();
    return list.Build();
}

bool DataFile::WriteTo(const std::string& path, std::string* error) const {
    std::vector<uint8_t> bytes;
    std::string why;
    // Building finishes before the path is opened, so a broken description leaves an existing file
    // there untouched.
    if (!Build(&bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so the check has to come after it to catch a late write
    // error; it also covers a failed open.
    out.close();
    if (!out) {
        if (error) *error = "could not write " + path;
        return false;
    }
    return true;
}

}  // namespace vtwriter
