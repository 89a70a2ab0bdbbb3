/*
 * Keeps the finished vertex formats in a map by id and lays out the one being built. Each added
 * element extends the format's stride and masks; VertexFormat_Finish then moves the open format
 * into the map, where VertexFormat_Find looks it up through a one-entry cache. That cache is a
 * bare pointer to a format the map owns, so both removals clear it.
 */
#include "engine/graphics/vertex_format.h"

#include "engine/graphics/batch.h"

CVertexFormats VertexFormats;

int32_t VertexFormat_TypeSize(int32_t type) {
    switch (type) {
        case 1:
            return 4;
        case 2:
            return 8;
        case 3:
            return 12;
        case 4:
            return 16;
        case 5:
        case 6:
            return 4;
        default:
            return 0;
    }
}

const ZKVertexFormat* VertexFormat_Find(uint32_t id) {
    CVertexFormats& v = VertexFormats;
    if (v.cache && v.cache->id == id) return v.cache;
    const auto it = v.formats.find(id);
    // A miss leaves the cache null, so an unknown id is searched for again next time.
    v.cache = it == v.formats.end() ? nullptr : it->second.get();
    return v.cache;
}

void VertexFormat_Add_Element(ZKVertexFormat* f, int32_t type, int32_t usage, uint32_t bit) {
    VertexElement e;
    // The stride so far is the new element's offset: a float3 followed by a colour gives offsets 0
    // and 12, stride 16.
    e.offset = f->stride;
    e.type = type;
    e.usage = usage;
    e.bit = bit;
    f->elements.push_back(e);
    f->stride += VertexFormat_TypeSize(type);
    f->elementMask |= bit;
    if (usage >= 0 && usage < 32) f->usageMask |= 1u << usage;
}

uint32_t VertexFormat_Finish() {
    CVertexFormats& v = VertexFormats;
    if (!v.building) return 0;
    std::unique_ptr<ZKVertexFormat> f = std::move(v.building);
    f->id = kVertexFormatIdBit | v.nextSerial++;
    int32_t perUsage[16] = {};
    for (VertexElement& e : f->elements) {
        e.glType = e.type >= 5 ? GL_UNSIGNED_BYTE : GL_FLOAT;
        e.components = e.type >= 5 ? 4 : e.type;
        e.normalised = e.type == 5;
        // Counts elements sharing a usage: two texture coordinates get 0 and 1.
        e.usageIndex = e.usage >= 0 && e.usage < 16 ? perUsage[e.usage]++ : 0;
    }
    const uint32_t id = f->id;
    v.formats[id] = std::move(f);
    v.nextBit = 1;
    return id;
}

void VertexFormat_Delete(uint32_t id) {
    GR_Batch_Flush();
    CVertexFormats& v = VertexFormats;
    const auto it = v.formats.find(id);
    if (it == v.formats.end()) return;
    if (v.cache == it->second.get()) v.cache = nullptr;
    v.formats.erase(it);
}

void VertexFormat_Free_All() {
    GR_Batch_Flush();
    CVertexFormats& v = VertexFormats;
    v.formats.clear();
    v.cache = nullptr;
    v.building.reset();
    v.nextBit = 1;
}
