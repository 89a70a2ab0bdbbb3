// Texture-page layout (see texture_packer.h).
#include "tools/writer/texture_packer.h"

#include <algorithm>
#include <numeric>

#include "tools/writer/data_file.h"

namespace vtwriter {

// Collects images and later arranges them on texture pages. Add reserves a page entry at once and
// keeps the pixels to be stored in m_items; Pack checks, sorts and places those items, draws the
// pages and fills the reserved entries. Until Pack succeeds the entries hold default values, so it
// has to run before the file is written. Items refer to entries by index, so entries must not be
// removed or reordered in between.
int TexturePacker::Add(DataFile& file, const RgbaImage& image, bool trim, bool ownPage) {
    Item item;
    item.ownPage = ownPage;
    if (ownPage) trim = false;
    item.entry = file.AddPageEntry(PageEntryDesc{});
    item.originalWidth = image.width;
    item.originalHeight = image.height;
    const PixelBox box =
        trim ? OpaqueBox(image) : PixelBox{0, 0, image.width - 1, image.height - 1};
    // The offsets stay 0 in this case, while the original size is still that of the full frame.
    if (box.Empty()) {
        item.stored = RgbaImage(1, 1);
    } else {
        item.xOffset = box.left;
        item.yOffset = box.top;
        item.stored = trim ? Crop(image, box.left, box.top, box.Width(), box.Height()) : image;
    }
    m_items.push_back(std::move(item));
    return m_items.back().entry;
}

bool TexturePacker::Pack(DataFile& file, std::string* error) {
    // All items are checked before the first page is built, so a failure leaves the file unchanged
    // and the items still queued. An own page has no padding and may use the full side; with side
    // 2048 and padding 2, a shared page takes images up to 2044.
    for (const Item& item : m_items) {
        const bool fits = item.ownPage
                              ? item.stored.width <= m_pageSide && item.stored.height <= m_pageSide
                              : Fits(item.stored.width, item.stored.height);
        if (!fits) {
            *error = "an image of " + std::to_string(item.stored.width) + " x " +
                     std::to_string(item.stored.height) + " pixels does not fit on a " +
                     std::to_string(m_pageSide) + " x " + std::to_string(m_pageSide) +
                     " texture page";
            return false;
        }
    }
    std::vector<size_t> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    // Tallest first means that no image is taller than the one that opened its shelf. The stable
    // sort keeps equal sizes in the order they were added, so the layout is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const RgbaImage& x = m_items[a].stored;
        const RgbaImage& y = m_items[b].stored;
        if (x.height != y.height) return x.height > y.height;
        return x.width > y.width;
    });

    struct Placed {
        size_t item;
        int x, y;
    };
    std::vector<std::vector<Placed>> pages;
    std::vector<size_t> ownPages;
    // These describe the open shelf of the last page; earlier shelves and pages are not revisited
    // for smaller images.
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    for (size_t index : order) {
        if (m_items[index].ownPage) {
            ownPages.push_back(index);
            continue;
        }
        const RgbaImage& image = m_items[index].stored;
        // Includes the gap before the image; the tests below add the closing gap. Two 100 x 50
        // images with padding 2 land at (2, 2) and (104, 2).
        const int w = image.width + m_padding, h = image.height + m_padding;
        if (pages.empty()) pages.emplace_back();
        // The shelf test must come first, because it moves shelfY, which the page test reads. Fits
        // guarantees that an image fits on an empty page, so neither test can loop or leave a page
        // empty.
        if (shelfX + w + m_padding > m_pageSide) {  // next shelf
            shelfY += shelfHeight;
            shelfX = 0;
            shelfHeight = 0;
        }
        if (shelfY + h + m_padding > m_pageSide) {  // next page
            pages.emplace_back();
            shelfX = shelfY = shelfHeight = 0;
        }
        // The padding lies before each image, so nothing touches a page edge
        // that wraps when the page is drawn tiled.
        pages.back().push_back({index, shelfX + m_padding, shelfY + m_padding});
        shelfX += w;
        shelfHeight = std::max(shelfHeight, h);
    }

    // Own pages follow the shared ones, in the order the images were added.
    std::sort(ownPages.begin(), ownPages.end());
    for (size_t index : ownPages) pages.push_back({{index, 0, 0}});
    for (const std::vector<Placed>& placed : pages) {
        // Own-page images never enter the shared pages, so checking the single item is enough.
        const bool own = placed.size() == 1 && m_items[placed[0].item].ownPage;
        const int pad = own ? 0 : m_padding;
        // The page grows to its furthest image edge plus padding: one 100 x 50 image at (2, 2)
        // gives 104 x 54.
        int width = 1, height = 1;
        for (const Placed& p : placed) {
            width = std::max(width, p.x + m_items[p.item].stored.width + pad);
            height = std::max(height, p.y + m_items[p.item].stored.height + pad);
        }
        RgbaImage page(width, height);
        // Read before AddTexture appends this page, so the current count is the page's index, also
        // when the file already had textures.
        const auto pageIndex = static_cast<int16_t>(file.textures.size());
        for (const Placed& p : placed) {
            const Item& item = m_items[p.item];
            Blit(item.stored, &page, p.x, p.y);
            PageEntryDesc& e = file.pageEntries[static_cast<size_t>(item.entry)];
            e.x = static_cast<int16_t>(p.x);
            e.y = static_cast<int16_t>(p.y);
            e.width = e.cropWidth = static_cast<int16_t>(item.stored.width);
            e.height = e.cropHeight = static_cast<int16_t>(item.stored.height);
            e.xOffset = static_cast<int16_t>(item.xOffset);
            e.yOffset = static_cast<int16_t>(item.yOffset);
            e.originalWidth = static_cast<int16_t>(item.originalWidth);
            e.originalHeight = static_cast<int16_t>(item.originalHeight);
            e.texturePage = pageIndex;
        }
        file.AddTexture(EncodePng(page.width, page.height, page.pixels));
    }
    // Without this, the next Pack would place the same images again.
    m_items.clear();
    return true;
}

}  // namespace vtwriter
