// Parsing vector sprite blocks, gradient colours and textures, bitmap
// textures of older blocks, and run-length masks.
#include "engine/data/vector_data.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/resource_files.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/image_jpeg_gif.h"
#include "engine/graphics/image_limits.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/texture_table.h"

namespace {

// Shape units are 1/20 pixel.
constexpr float kPixelsPerUnit = 0.05f;
constexpr uint32_t kVersionFlag = 0x80000000u;
constexpr int32_t kObjectWords = 25;

// A cursor over the block: every read and count is checked against the
// bytes left; the first failure is kept and later reads give 0.
class BlockReader {
public:
    BlockReader(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}

    uint32_t U32(const char* what) {
        if (!Need(4, what)) return 0;
        uint32_t v;
        std::memcpy(&v, m_data + m_at, 4);
        m_at += 4;
        return v;
    }
    int32_t I32(const char* what) { return static_cast<int32_t>(U32(what)); }
    float F32(const char* what) {
        const uint32_t bits = U32(what);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A count of elements of at least elementSize bytes each that fit in
    // what is left.
    uint32_t Count(size_t elementSize, const char* what) {
        const uint32_t n = U32(what);
        if (Failed()) return 0;
        if (elementSize && n > (m_length - m_at) / elementSize) {
            Fail(what);
            return 0;
        }
        return n;
    }
    const uint8_t* Bytes(size_t n, const char* what) {
        if (!Need(n, what)) return nullptr;
        const uint8_t* p = m_data + m_at;
        m_at += n;
        return p;
    }
    void Align4() { m_at = std::min(m_length, (m_at + 3) & ~size_t{3}); }
    bool Need(size_t n, const char* what) {
        if (Failed()) return false;
        if (n > m_length - m_at) return Fail(what);
        return true;
    }
    bool Fail(const char* what) {
        if (m_error.empty()) m_error = what;
        return false;
    }
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    const uint8_t* Block() const { return m_data; }

private:
    const uint8_t* m_data;
    size_t m_length;
    size_t m_at = 0;
    std::string m_error;
};

SwfMatrix ReadMatrix(BlockReader& r) {
    SwfMatrix m;
    m.a = r.F32("matrix");
    m.c = r.F32("matrix");
    m.tx = r.F32("matrix");
    m.b = r.F32("matrix");
    m.d = r.F32("matrix");
    m.ty = r.F32("matrix");
    return m;
}

std::vector<SwfPoint> ReadPoints(BlockReader& r, uint32_t n) {
    std::vector<SwfPoint> v(n);
    for (SwfPoint& p : v) {
        p.x = r.F32("point");
        p.y = r.F32("point");
    }
    return v;
}

// Index groups whose indices must name one of count points.
template <size_t K>
std::vector<std::array<uint16_t, K>> ReadIndices(BlockReader& r, uint32_t n, size_t count,
                                                 const char* what) {
    std::vector<std::array<uint16_t, K>> v(n);
    for (auto& group : v)
        for (uint16_t& index : group) {
            const uint32_t i = r.U32(what);
            if (i >= count) r.Fail(what);
            index = static_cast<uint16_t>(i);
        }
    return v;
}

bool ReadFill(BlockReader& r, int32_t version, const std::vector<SwfItem>& items, SwfFillStyle* f) {
    f->type = r.I32("fill type");
    if (f->type == SWF_FILL_SOLID) {
        f->colour = r.U32("fill colour");
    } else if (f->type == SWF_FILL_GRADIENT) {
        f->gradientKind = r.I32("gradient kind");
        if (version >= 8) f->pageEntry = r.I32("gradient page entry");
        f->matrix = ReadMatrix(r);
        r.Bytes(12, "gradient");
        const uint32_t n = r.Count(8, "gradient entries");
        f->entries.resize(n);
        for (SwfGradientEntry& e : f->entries) {
            e.ratio = r.I32("gradient entry");
            e.colour = r.U32("gradient entry");
        }
        if (!r.Failed() && f->pageEntry < 0) f->texture = SWF_CreateGradientTexture(*f, nullptr);
    } else if (f->type == SWF_FILL_BITMAP) {
        f->bitmapFillKind = r.I32("bitmap fill");
        f->bitmapId = r.I32("bitmap fill");
        f->matrix = ReadMatrix(r);
        r.Bytes(12, "bitmap fill");
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id == f->bitmapId) {
                f->bitmapIndex = static_cast<int32_t>(i);
                break;
            }
    }
    return !r.Failed();
}

bool ReadSubshape(BlockReader& r, int32_t version, size_t fills, size_t lines, SwfSubshape* s) {
    r.U32("subshape");
    s->fillStyle = r.I32("subshape fill style");
    s->lineStyle = r.I32("subshape line style");
    if (s->fillStyle < -1 || s->fillStyle >= static_cast<int64_t>(fills) || s->lineStyle < -1 ||
        s->lineStyle >= static_cast<int64_t>(lines))
        return r.Fail("subshape style index");
    uint32_t counts[10] = {};  // P ED T LP LT FE FV LE LV
    for (int i = 0; i < 5; ++i) counts[i] = r.U32("subshape counts");
    if (version >= 5) counts[5] = r.U32("subshape counts"), counts[6] = r.U32("subshape counts");
    if (version >= 6) counts[7] = r.U32("subshape counts"), counts[8] = r.U32("subshape counts");
    // Every element is at least 8 bytes; a count larger than the rest of the
    // block is refused before anything is allocated.
    for (uint32_t c : counts)
        if (!r.Need(size_t{c} * 8, "subshape counts")) return false;
    const uint32_t P = counts[0], LP = counts[3];
    if ((counts[6] != 0 && counts[6] != P) || (counts[8] != 0 && counts[8] != LP))
        return r.Fail("subshape fringe vectors");
    s->fillPoints = ReadPoints(r, P);
    s->edges = ReadIndices<2>(r, counts[1], P, "subshape edges");
    s->fillTriangles = ReadIndices<3>(r, counts[2], P, "subshape triangles");
    s->linePoints = ReadPoints(r, LP);
    s->lineTriangles = ReadIndices<3>(r, counts[4], LP, "subshape line triangles");
    s->fillFringeEdges = ReadIndices<2>(r, counts[5], P, "subshape fringe edges");
    s->fillFringeVectors = ReadPoints(r, counts[6]);
    s->lineFringeEdges = ReadIndices<2>(r, counts[7], LP, "subshape line fringe edges");
    s->lineFringeVectors = ReadPoints(r, counts[8]);
    return !r.Failed();
}

bool ReadShape(BlockReader& r, int32_t version, const std::vector<SwfItem>& items, SwfItem* item) {
    for (float& b : item->bounds) b = r.F32("shape bounds");
    const uint32_t groups = r.Count(12, "shape groups");
    item->groups.resize(groups);
    for (SwfStyleGroup& g : item->groups) {
        const uint32_t F = r.Count(4, "fill styles");
        const uint32_t LS = r.Count(4, "line styles");
        const uint32_t S = r.Count(32, "subshapes");
        if (r.Failed()) return false;
        g.fills.resize(F);
        for (SwfFillStyle& f : g.fills)
            if (!ReadFill(r, version, items, &f)) return false;
        g.lineColours.resize(LS);
        for (uint32_t& c : g.lineColours) c = r.U32("line colour");
        g.subshapes.resize(S);
        for (SwfSubshape& s : g.subshapes)
            if (!ReadSubshape(r, version, F, LS, &s)) return false;
    }
    return !r.Failed();
}

// The pixels of an older block's bitmap as 0xAARRGGBB words.
bool DecodeBitmap(int32_t format, int32_t width, int32_t height, const uint8_t* n, size_t nl,
                  const uint8_t* u, size_t ul, const uint8_t* e, size_t el, const uint8_t* tables,
                  size_t tl, std::vector<uint32_t>* out, int32_t* w, int32_t* h) {
    const auto fromRgba = [&](const uint8_t* rgba, int32_t iw, int32_t ih) {
        *w = iw;
        *h = ih;
        out->resize(static_cast<size_t>(iw) * static_cast<size_t>(ih));
        for (size_t i = 0; i < out->size(); ++i) {
            const uint8_t* p = rgba + 4 * i;
            (*out)[i] =
                (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    };
    int32_t iw = 0, ih = 0;
    if (format <= 2) {
        std::vector<uint8_t> joined;
        if (format == 0 && tl > 0) {
            joined.assign(tables, tables + tl);
            joined.insert(joined.end(), n, n + nl);
            n = joined.data();
            nl = joined.size();
        }
        ResourceBlock rgba(JPEG_Decode(n, nl, &iw, &ih));
        if (!rgba) return false;
        fromRgba(rgba.get(), iw, ih);
        if (format == 2) {
            std::vector<uint8_t> alpha(out->size());
            uLongf got = static_cast<uLongf>(alpha.size());
            if (uncompress(alpha.data(), &got, u, static_cast<uLong>(ul)) == Z_OK)
                for (size_t i = 0; i < got; ++i)
                    (*out)[i] = ((*out)[i] & 0x00ffffffu) | (uint32_t{alpha[i]} << 24);
        }
        return true;
    }
    if (format == 3) {
        const uint8_t* rgba = PNG_Decode(n, nl, &iw, &ih, false);
        if (!rgba) return false;
        fromRgba(rgba, iw, ih);
        PNG_Free_Decoded();
        return true;
    }
    if (format == 4) {
        ResourceBlock rgba(GIF_Decode(n, nl, &iw, &ih));
        if (!rgba) return false;
        fromRgba(rgba.get(), iw, ih);
        return true;
    }
    if (!Image_SizeAllowed(width, height)) return false;
    *w = width;
    *h = height;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (format == 5 || format == 8) {
        const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
        const size_t paletteSize = el / 4;
        if (nl < stride * static_cast<size_t>(height)) return false;
        out->resize(pixels);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t index = n[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
                uint32_t c = 0;
                if (index < paletteSize) std::memcpy(&c, e + 4 * size_t{index}, 4);
                (*out)[static_cast<size_t>(y) * static_cast<size_t>(width) +
                       static_cast<size_t>(x)] = c;
            }
        return true;
    }
    if (format == 6 || format == 7 || format == 9) {
        if (nl < pixels * 4) return false;
        out->resize(pixels);
        std::memcpy(out->data(), n, pixels * 4);
        return true;
    }
    return false;
}

bool ReadBitmap(BlockReader& r, int32_t version, const uint8_t* tables, size_t tablesLength,
                SwfItem* item) {
    item->format = r.I32("bitmap format");
    item->width = r.I32("bitmap size");
    item->height = r.I32("bitmap size");
    if (version >= 8) {
        item->pageEntry = r.I32("bitmap page entry");
        return !r.Failed();
    }
    const uint32_t nl = r.U32("bitmap blocks"), ul = r.U32("bitmap blocks"),
                   el = r.U32("bitmap blocks");
    if (r.Failed() || !r.Need(uint64_t{nl} + ul + el, "bitmap blocks")) return false;
    const uint8_t* n = r.Bytes(nl, "bitmap blocks");
    const uint8_t* u = r.Bytes(ul, "bitmap blocks");
    const uint8_t* e = r.Bytes(el, "bitmap blocks");
    r.Align4();
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    // A bitmap that does not decode is drawn without a texture.
    if (DecodeBitmap(item->format, item->width, item->height, n, nl, u, ul, e, el, tables,
                     tablesLength, &pixels, &w, &h)) {
        const std::unique_ptr<CBitmap32> bitmap = CBitmap32::FromWords(w, h, pixels.data());
        item->texture = GR_Texture_Create_From_Bitmap32(bitmap.get());
        item->width = w;
        item->height = h;
    }
    return !r.Failed();
}

bool ReadTimeline(BlockReader& r, size_t items, SwfTimeline* t) {
    t->word = r.I32("timeline");
    const uint32_t frames = r.Count(20, "timeline frame count");
    t->xmin = r.F32("timeline bounds") * kPixelsPerUnit;
    t->xmax = r.F32("timeline bounds") * kPixelsPerUnit;
    t->ymin = r.F32("timeline bounds") * kPixelsPerUnit;
    t->ymax = r.F32("timeline bounds") * kPixelsPerUnit;
    const uint32_t masks = r.Count(4, "timeline mask count");
    t->maskCount = static_cast<int32_t>(masks);
    t->width = r.I32("timeline size");
    t->height = r.I32("timeline size");
    if (r.Failed()) return false;
    t->frames.resize(frames);
    for (SwfFrame& f : t->frames) {
        const uint32_t objects = r.Count(4 * kObjectWords, "frame objects");
        for (float& b : f.bounds) b = r.F32("frame bounds") * kPixelsPerUnit;
        if (r.Failed()) return false;
        f.objects.resize(objects);
        for (SwfObject& o : f.objects) {
            o.drawFlag = r.I32("object");
            o.dictionaryIndex = r.I32("object");
            o.depth = r.I32("object");
            o.clipDepth = r.I32("object");
            for (int32_t& c : o.colourMultiply) c = r.I32("object");
            for (int32_t& c : o.colourAdd) c = r.I32("object");
            o.fringeColourAdd = o.colourAdd;
            o.fringeColourAdd[0] = 0;
            for (float& b : o.bounds) b = r.F32("object") * kPixelsPerUnit;
            o.matrix = ReadMatrix(r);
            r.Bytes(12, "object");
            if (o.dictionaryIndex < 0 || static_cast<size_t>(o.dictionaryIndex) >= items)
                return r.Fail("object dictionary index");
        }
    }
    if (masks > 0 && !Image_SizeAllowed(t->width, t->height)) return r.Fail("timeline size");
    t->masks.reserve(masks);
    for (uint32_t m = 0; m < masks; ++m) {
        const uint32_t length = r.U32("mask length");
        const uint8_t* data = r.Bytes(length, "mask data");
        if (!data) return false;
        r.Align4();
        t->masks.push_back(SWF_DecodeMask(data, length, t->width, t->height));
    }
    return !r.Failed();
}

}  // namespace

SwfMatrix SwfMatrix::Then(const SwfMatrix& n) const {
    SwfMatrix m;
    m.a = n.a * a + n.c * b;
    m.c = n.a * c + n.c * d;
    m.tx = n.a * tx + n.c * ty + n.tx;
    m.b = n.b * a + n.d * b;
    m.d = n.b * c + n.d * d;
    m.ty = n.b * tx + n.d * ty + n.ty;
    return m;
}

SwfData::~SwfData() {
    for (SwfItem& item : items) {
        if (item.texture >= 0) GR_Texture_Free(item.texture);
        for (SwfStyleGroup& g : item.groups)
            for (SwfFillStyle& f : g.fills)
                if (f.texture >= 0) GR_Texture_Free(f.texture);
    }
}

std::unique_ptr<SwfData> SWF_Parse(const uint8_t* block, size_t length, std::string* error) {
    BlockReader r(block, length);
    auto data = std::make_unique<SwfData>();
    const uint32_t header = r.U32("header");
    uint32_t tablesLength = header;
    if (header & kVersionFlag) {
        tablesLength = header & ~kVersionFlag;
        data->version = r.I32("version");
    }
    const uint8_t* tables = r.Bytes(tablesLength, "JPEG tables");
    r.Align4();
    const uint32_t count = r.Count(8, "item count");
    data->items.reserve(count);
    for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
        SwfItem item;
        item.type = r.I32("item type");
        item.id = r.I32("item id");
        if (item.type == SWF_ITEM_SHAPE)
            ReadShape(r, data->version, data->items, &item);
        else if (item.type == SWF_ITEM_BITMAP)
            ReadBitmap(r, data->version, tables, tablesLength, &item);
        data->items.push_back(std::move(item));
    }
    if (!r.Failed()) ReadTimeline(r, data->items.size(), &data->timeline);
    if (r.Failed()) {
        if (error) *error = "vector data: " + r.Error() + " runs past the block or is out of range";
        return nullptr;
    }
    return data;
}

uint32_t SWF_GradientColour(const SwfFillStyle& fill, int32_t ratio) {
    const std::vector<SwfGradientEntry>& e = fill.entries;
    if (e.empty()) return 0;
    ratio = std::clamp(ratio, 0, 255);
    if (ratio < e[0].ratio) return e[0].colour;
    for (size_t i = 1; i < e.size(); ++i) {
        if (e[i].ratio < ratio) continue;
        const int32_t span = e[i].ratio - e[i - 1].ratio;
        const int32_t w = span == 0 ? 0 : ((ratio - e[i - 1].ratio) * 256) / span;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t hi = (e[i].colour >> shift) & 0xff;
            const uint32_t lo = (e[i - 1].colour >> shift) & 0xff;
            const uint32_t byte = ((static_cast<uint32_t>(w) * hi) >> 8) +
                                  ((lo * static_cast<uint32_t>(256 - w)) >> 8);
            out |= (byte & 0xff) << shift;
        }
        return out;
    }
    return e.back().colour;
}

int32_t SWF_CreateGradientTexture(const SwfFillStyle& fill, std::vector<uint32_t>* pixels) {
    std::vector<uint32_t> words;
    int32_t w = 0, h = 0;
    if (fill.gradientKind == 0) {
        w = 256;
        h = 1;
        for (int32_t i = 0; i < 256; ++i) words.push_back(SWF_GradientColour(fill, i));
    } else if (fill.gradientKind == 1) {
        w = h = 64;
        for (int32_t i = 0; i < 64; ++i)
            for (int32_t j = 0; j < 64; ++j) {
                const double r = std::sqrt(double((j - 31) * (j - 31) + (i - 31) * (i - 31)));
                words.push_back(SWF_GradientColour(fill, static_cast<int32_t>(r * 8.225806)));
            }
    } else {
        return -1;
    }
    if (pixels) *pixels = words;
    const std::unique_ptr<CBitmap32> bitmap = CBitmap32::FromWords(w, h, words.data());
    return GR_Texture_Create_From_Bitmap32(bitmap.get());
}

std::vector<uint8_t> SWF_DecodeMask(const uint8_t* data, size_t length, int32_t width,
                                    int32_t height) {
    std::vector<uint8_t> mask(static_cast<size_t>(std::max(width, 0)) *
                              static_cast<size_t>(std::max(height, 0)));
    size_t at = 0;
    for (size_t i = 0; i < length && at < mask.size(); ++i) {
        const uint8_t c = data[i];
        const size_t run = std::min<size_t>((c & 0x7fu) + 1u, mask.size() - at);
        std::fill_n(mask.begin() + static_cast<ptrdiff_t>(at), run, static_cast<uint8_t>(c >> 7));
        at += run;
    }
    return mask;
}
