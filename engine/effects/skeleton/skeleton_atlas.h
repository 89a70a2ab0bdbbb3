// Texture atlases of skeleton sprites: pages (one image each) and the named
// regions packed on them, read from the atlas text.
//
// The text is a list of pages separated by blank lines. A page starts with
// its image's file name, followed by "key: values" lines of the page (size,
// format, filter, repeat, pma; only size is used); then each region is its
// name on a line of its own followed by its fields:
//   rotate: true | false | 90 | 0   stored turned 90 degrees clockwise
//   xy: x, y                        top-left corner on the page
//   size: w, h                      the stored image (unturned)
//   orig: w, h                      the original before its border was trimmed
//   offset: x, y                    the stored image's place in the original,
//                                   from its bottom-left corner
//   bounds: x, y, w, h              xy and size on one line
//   offsets: x, y, w, h             offset and orig on one line
//   index: n                        the frame number of a sequence
// Other keys are skipped. Numbers are integers of at most 7 digits; every
// region needs a page, a name and a size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/effects/skeleton/skeleton_data.h"

struct SkAtlasPage {
    std::string name;
    int32_t width = 0, height = 0;  // declared, then as the loader found them
    int32_t texture = -1;           // -1: no texture (regions draw untextured)
    float texelWidth = 0, texelHeight = 0;  // 0: one over the page's size
};

struct SkAtlasRegion {
    std::string name;
    int32_t page = 0;
    int32_t index = -1;
    SkRegion region;
};

struct SkAtlas {
    std::vector<SkAtlasPage> pages;
    std::vector<SkAtlasRegion> regions;

    // The first region of that name.
    const SkAtlasRegion* Find(const std::string& name) const;

private:
    SkNameIndex m_regionNames;
};

// Makes a page's texture once the page's lines are read: sets its texture,
// and its size and texel size when the image says otherwise.
using SkPageLoader = std::function<void(SkAtlasPage& page)>;

// Reads length bytes of atlas text. False, with the line and the reason in
// *error, for text that does not follow the form above; the atlas is then
// incomplete and must not be used.
bool SkAtlas_Read(const char* text, size_t length, const SkPageLoader& loadPage, SkAtlas* atlas,
                  std::string* error);
