// Texture-page, texture, embedded-image chunks and image encoders (layouts in
// texture_chunks.h). Depends on libpng.
#include "tools/writer/texture_chunks.h"

#include <png.h>

#include <csetjmp>

namespace vtwriter {

namespace {

// Encodes images and writes the records that refer to them. Records and their targets are joined
// by anchors: Offset writes a reference to an anchor and Place sets its position once the target
// is reached, so a reference may come before its target. Page entries and textures are anchored by
// list index, the same index other records use to name them. The encoders and the embedded image
// table need no Context and return plain byte vectors.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

// Crop and original size equal the stored size and the offsets stay 0, which describes an
// untrimmed image.
PageEntryDesc WholeFrameEntry(int16_t x, int16_t y, int16_t width, int16_t height, int16_t page) {
    PageEntryDesc e;
    e.x = x;
    e.y = y;
    e.width = e.cropWidth = e.originalWidth = width;
    e.height = e.cropHeight = e.originalHeight = height;
    e.texturePage = page;
    return e;
}

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    // Rows are later passed to libpng as bare pointers, so the buffer must hold exactly four bytes
    // per pixel: 2 x 2 needs 16.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        WriterAbort("PNG pixels do not match the image size");
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) WriterAbort("libpng could not start a PNG");
    png_infop info = png_create_info_struct(png);
    // With no error handler installed, libpng reports a failure by jumping back to this setjmp,
    // which then returns non-zero. It must therefore run before the writing calls below. A null
    // info is caught by the same branch and must not be passed on for freeing.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        WriterAbort("libpng failed to encode a PNG");
    }
    // The address of out comes back through png_get_io_ptr in AppendToVector, so out must outlive
    // the writing.
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> SolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    return EncodePng(width, height, rgba);
}

std::vector<uint8_t> EncodeRaw(int width, int height, const std::vector<uint32_t>& pixels) {
    // An empty image is allowed here, unlike in EncodePng, and yields just the 16-byte header.
    if (width < 0 || height < 0 || pixels.size() != static_cast<size_t>(width) * height)
        WriterAbort("raw pixels do not match the image size");
    ByteSink s;
    s.Bytes("RAW ", 4);
    s.U32(static_cast<uint32_t>(width));
    s.U32(static_cast<uint32_t>(height));
    s.U32(0);
    for (uint32_t p : pixels) s.U32(p);
    return s.Take();
}

// Offsets are unknown while the header is written, so each gets a zero placeholder whose position
// is kept in slots and patched later. The sink starts empty, which makes its size the offset from
// the table start. Entries of 5 and 3 bytes: the header takes 4 + 2 x 8 = 20 bytes, the first
// entry lies at 20, the second at 28 after padding, and the table ends at 32.
std::vector<uint8_t> BuildEmbeddedImageTable(const std::vector<std::vector<uint8_t>>& entries) {
    ByteSink s;
    s.U32(static_cast<uint32_t>(entries.size()));
    std::vector<size_t> slots;
    for (const auto& e : entries) {
        s.U32(static_cast<uint32_t>(e.size()));
        slots.push_back(s.Size());
        s.U32(0);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        s.Align(4);
        s.PatchU32(slots[i], static_cast<uint32_t>(s.Size()));
        s.Bytes(entries[i]);
    }
    s.Align(4);
    return s.Take();
}

void WritePageEntries(Context& c, const std::vector<PageEntryDesc>& entries) {
    c.out.U32(static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        c.out.Offset(c.Anchor(AnchorKind::PageEntry, static_cast<int>(i)));
    for (size_t i = 0; i < entries.size(); ++i) {
        const PageEntryDesc& e = entries[i];
        // Each entry takes 22 bytes, so two bytes of padding separate neighbours. Aligning must
        // come before Place, or the anchor would point at the padding.
        c.out.Align(4);
        c.out.Place(c.Anchor(AnchorKind::PageEntry, static_cast<int>(i)));
        // The order of this list is the file layout; reordering the struct's fields does not
        // affect it.
        for (int16_t v : {e.x, e.y, e.width, e.height, e.xOffset, e.yOffset, e.cropWidth,
                          e.cropHeight, e.originalWidth, e.originalHeight, e.texturePage})
            c.out.I16(v);
    }
    c.out.Align(4);
}

void WriteTextures(Context& c, const std::vector<TextureDesc>& textures) {
    WriteDenseList(c, textures, "texture entry", [&](const TextureDesc& t, int i) {
        c.out.U32(t.flags);
        if (c.format.secondGeneration) c.out.U32(t.extra);
        // Refers to an image not yet written; the loop below places the anchor of the same index.
        c.out.Offset(c.Anchor(AnchorKind::Texture, i));
    });
    for (size_t i = 0; i < textures.size(); ++i) {
        c.out.Align(4);
        c.out.Place(c.Anchor(AnchorKind::Texture, static_cast<int>(i)));
        c.out.Bytes(textures[i].image);
    }
    c.out.Align(4);
}

void WriteEmbeddedImages(Context& c, const std::vector<EmbeddedImageDesc>& images,
                         uint32_t version) {
    c.out.U32(version);
    c.out.U32(static_cast<uint32_t>(images.size()));
    for (const EmbeddedImageDesc& e : images) {
        // These records stand directly after the count, without a list of offsets to them.
        c.StrRef(e.name);
        c.out.Offset(e.pageEntry >= 0 ? c.Anchor(AnchorKind::PageEntry, e.pageEntry) : Label{});
    }
}

Chunk PageEntriesChunk(std::vector<PageEntryDesc> entries) {
    return Chunk{"TPAG",
                 [entries = std::move(entries)](Context& c) { WritePageEntries(c, entries); }};
}

Chunk TexturesChunk(std::vector<TextureDesc> textures) {
    return Chunk{"TXTR",
                 [textures = std::move(textures)](Context& c) { WriteTextures(c, textures); }};
}

Chunk EmbeddedImagesChunk(std::vector<EmbeddedImageDesc> images, uint32_t version) {
    return Chunk{"EMBI", [images = std::move(images), version](Context& c) {
                     WriteEmbeddedImages(c, images, version);
                 }};
}

}  // namespace vtwriter
