// Places images on texture pages: each image gets a "TPAG" entry of the file
// at once (so records can point at it), and Pack() lays the images out on as
// few pages as it can, writes the pages as PNG textures and fills the entries.
//
//   TexturePacker packer;
//   sprite.frames.push_back(packer.Add(file, frame, true));  // trimmed
//   background.pageEntry = packer.Add(file, image, false);
//   if (!packer.Pack(file, &error)) ...
//
// Layout: images sorted by height (then width, then the order they were
// added), placed left to right in shelves, a new page when a page is full.
// Every image keeps a gap of `padding` transparent pixels to its neighbours so
// that filtering never mixes two images. A page is as large as its content.
//
// A trimmed image is stored without its transparent border: the entry's x and
// y offsets say where the stored region lies in the frame, its crop size is the
// stored size and its original size the frame's. A frame with no visible pixel
// keeps one transparent pixel. Untrimmed images (backgrounds, glyph sheets)
// are stored whole.
//
// An image added with ownPage fills a page of its own, exactly its size and
// without padding: a texture drawn on models repeats its UVs over 0..1, which
// on a shared page would sample the neighbours.
#pragma once

#include <string>
#include <vector>

#include "tools/writer/rgba_image.h"

namespace vtwriter {

class DataFile;

class TexturePacker {
public:
    explicit TexturePacker(int pageSide = 2048, int padding = 2)
        : m_pageSide(pageSide), m_padding(padding) {}

    // True when an image of that size (as stored) fits on a page.
    bool Fits(int width, int height) const {
        return width <= m_pageSide - 2 * m_padding && height <= m_pageSide - 2 * m_padding;
    }
    int PageSide() const { return m_pageSide; }
    // Adds a page entry to the file for the image and returns its index.
    // An own-page image is stored whole (trim is ignored).
    int Add(DataFile& file, const RgbaImage& image, bool trim, bool ownPage = false);
    // Lays out every image added since the last Pack, appends the pages to the
    // file's textures and fills the entries. False with *error set (nothing
    // appended) when an image does not fit on a page.
    bool Pack(DataFile& file, std::string* error);

private:
    struct Item {
        RgbaImage stored;  // the region that goes on the page
        int entry = 0;
        int xOffset = 0, yOffset = 0;
        int originalWidth = 0, originalHeight = 0;
        bool ownPage = false;
    };
    int m_pageSide;
    int m_padding;
    std::vector<Item> m_items;
};

}  // namespace vtwriter
