// Sprites, backgrounds and fonts: images read from PNG files (or rendered
// from a font), placed on the texture pages once every image is known.
#include <algorithm>

#include "engine/support/file_reader.h"
#include "tools/gamepack/builder.h"
#include "tools/gamepack/font_glyphs.h"

namespace gamepack {

namespace {

// Turns the sprite, background and font entries of the description into resources in m_file.
// Sprites(), Backgrounds() and Fonts() follow one course: Indexed() gives the named entries sorted
// by index, Resize() prepares the slots, then an entry's images are read, checked, handed to
// AddImage() and stored under its index. AddImage() returns a page entry number; the packer places
// the images when Run() calls Pack() at the end. Errors collect in m_messages, and a dropped entry
// leaves its slot unfilled while the loop goes on, so one run can report faults in several
// entries. Skeleton sprites do not go through the packer here.
constexpr int32_t kMaxSpriteSide = 4096;
constexpr int64_t kMaxStripFrames = 1024;

// [red, green, blue] (opaque) or [red, green, blue, alpha], each 0 .. 255.
bool SpriteColour(json_object* v, std::vector<int32_t>* rgba) {
    if (!json_object_is_type(v, json_type_array)) return false;
    const size_t n = json_object_array_length(v);
    if (n != 3 && n != 4) return false;
    // Alpha starts at 255, so a list of three keeps it: [255, 0, 0] gives 255, 0, 0, 255. The
    // caller's vector is written after the last part has passed, so a bad list leaves the caller's
    // default as it was.
    std::vector<int32_t> out{0, 0, 0, 255};
    for (size_t i = 0; i < n; ++i) {
        json_object* c = json_object_array_get_idx(v, i);
        if (!json_object_is_type(c, json_type_int)) return false;
        const int64_t x = json_object_get_int64(c);
        if (x < 0 || x > 255) return false;
        out[i] = static_cast<int32_t>(x);
    }
    *rgba = out;
    return true;
}

// One of the texts, or -1 (reported).
int Choice(Fields& f, const char* key, const std::vector<const char*>& texts, int fallback) {
    const std::optional<std::string> text = f.String(key);
    if (!text) return fallback;
    // The position in the list is the result, so callers depend on the order of their texts: with
    // {"box", "precise", "rotated_box"}, "precise" gives 1.
    for (size_t i = 0; i < texts.size(); ++i)
        if (*text == texts[i]) return static_cast<int>(i);
    std::string list;
    for (const char* t : texts) list += std::string(list.empty() ? "" : ", ") + "\"" + t + "\"";
    f.Error(std::string("\"") + key + "\" must be one of " + list);
    return -1;
}

// "frame_size" [width, height], when given, states the size of one frame
// the art generator was asked for; an image of another size is refused, so
// a drawing that changed size cannot silently move origins and boxes.
bool FrameSizeMatches(Fields& f, int w, int h) {
    // Absent or malformed (reported), the image's own size stands in.
    const std::vector<int32_t> size = f.Int32Array("frame_size", {w, h}, 1, 1 << 16);
    if (size[0] == w && size[1] == h) return true;
    f.Error("frames are " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels, not the \"frame_size\" " + std::to_string(size[0]) + " x " +
            std::to_string(size[1]));
    return false;
}

}  // namespace

// A sprite's frames come from "file" (one frame, or a horizontal strip of
// "frames" equal frames), from "frames" (a list of files of one size), or,
// for a placeholder, from "size" and "colour".
void Builder::Sprites() {
    // Indexed() also fills m_sprites, which Objects() later uses to resolve "sprite" and "mask" by
    // name.
    const std::vector<Entry> entries = Indexed("sprites", "a sprite", m_sprites, false);
    Resize(m_file.sprites, entries);
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        // Indexed() accepts a name alone for kinds whose index is optional; a sprite needs its
        // keys, so such an entry stops here.
        if (!f.IsObject()) continue;
        // Skeleton sprites have their own set of keys, so this must branch off before CheckKeys()
        // refuses "skeleton", "atlas" and "page".
        if (f.Has("skeleton")) {
            SkeletonSprite(f, e);
            continue;
        }
        f.CheckKeys({"index", "name", "file", "frames", "size", "colour", "origin", "collision",
                     "bbox", "mask", "transparent", "smooth", "preload", "trim", "own_page",
                     "min_frames", "frame_size", "shows"});
        // The number of messages so far. A later difference means this sprite had an error, even
        // one reported inside a helper that returned a fallback value.
        const size_t before = m_messages.list.size();
        std::vector<vtwriter::RgbaImage> frames;
        // "frames" has two meanings: a count when "file" is given, otherwise a list of files. It
        // is therefore fetched raw and its type is checked in each branch.
        json_object* framesValue = f.Raw("frames");
        if (f.Has("file")) {
            // An invalid count becomes 0, which skips the reading below and keeps the remainder
            // test from dividing by zero; without "frames" the image is one frame.
            const int64_t strip =
                framesValue ? f.Integer("frames", 1, kMaxStripFrames).value_or(0) : 1;
            vtwriter::RgbaImage image;
            std::string why;
            if (const auto path = FindFile(f, "file"); path && strip > 0) {
                if (!vtwriter::ReadPngFile(*path, &image, &why)) {
                    f.Error("\"file\" " + *path + ": " + why);
                } else if (image.width % strip != 0) {
                    f.Error("\"file\" is " + std::to_string(image.width) +
                            " pixels wide, which does not split into " + std::to_string(strip) +
                            " frames");
                } else {
                    // A strip 128 pixels wide with 4 frames gives w = 32 and crops at x = 0, 32,
                    // 64 and 96. The remainder test above means no columns are left over; 130
                    // pixels would have been refused.
                    const int w = image.width / static_cast<int>(strip);
                    for (int k = 0; k < strip; ++k)
                        frames.push_back(vtwriter::Crop(image, k * w, 0, w, image.height));
                }
            }
        } else if (framesValue) {
            const bool list = json_object_is_type(framesValue, json_type_array) &&
                              json_object_array_length(framesValue) > 0;
            if (!list)
                f.Error("\"frames\" must be a list of image files (or a count, with \"file\")");
            for (size_t k = 0; list && k < json_object_array_length(framesValue); ++k) {
                json_object* name = json_object_array_get_idx(framesValue, k);
                if (!json_object_is_type(name, json_type_string)) {
                    f.Error("\"frames\" must be a list of image files");
                    break;
                }
                const auto path = FindFileNamed(f, "frames", json_object_get_string(name));
                vtwriter::RgbaImage image;
                std::string why;
                // The missing file is already reported; going on lets the other names in the list
                // be checked in the same run.
                if (!path) continue;
                if (!vtwriter::ReadPngFile(*path, &image, &why)) {
                    f.Error("\"frames\" " + *path + ": " + why);
                } else if (!frames.empty() &&
                           (image.width != frames[0].width || image.height != frames[0].height)) {
                    f.Error("\"frames\" " + *path + " is not " + std::to_string(frames[0].width) +
                            " x " + std::to_string(frames[0].height) + " like the first frame");
                } else {
                    // The first image that loads sets the size for the rest: after a 32 x 32
                    // image, one of 32 x 48 is refused.
                    frames.push_back(std::move(image));
                }
            }
        } else if (f.Has("size")) {
            const std::vector<int32_t> size = f.Int32Array("size", {1, 1}, 1, kMaxSpriteSide);
            // Opaque white when "colour" is absent. SpriteColour() does not touch it on failure,
            // so Fill() below still has four valid parts.
            std::vector<int32_t> colour{255, 255, 255, 255};
            if (json_object* c = f.Raw("colour"); c && !SpriteColour(c, &colour))
                f.Error(
                    "\"colour\" must be [red, green, blue] or [red, green, blue, alpha], each "
                    "from 0 to 255");
            vtwriter::RgbaImage image(size[0], size[1]);
            image.Fill(static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]),
                       static_cast<uint8_t>(colour[2]), static_cast<uint8_t>(colour[3]));
            frames.push_back(std::move(image));
        } else {
            f.Error("\"file\", \"frames\" or \"size\" is missing");
        }
        // The code below reads frames[0], and a partly loaded list would give misleading counts,
        // so any error so far ends this sprite.
        if (m_messages.list.size() != before || frames.empty()) continue;
        // Game code draws some sprites at fixed sub-images; the description
        // states how many it needs, so a shorter strip is refused here rather
        // than wrapping silently at run time.
        if (const int64_t least = f.Integer("min_frames", 1, kMaxStripFrames).value_or(1);
            static_cast<int64_t>(frames.size()) < least) {
            f.Error("has " + std::to_string(frames.size()) +
                    " sub-images, fewer than its \"min_frames\" " + std::to_string(least));
            continue;
        }

        const int w = frames[0].width, h = frames[0].height;
        if (!FrameSizeMatches(f, w, h)) continue;
        // The limit is per frame, not per file: a strip 8192 pixels wide with 4 frames passes with
        // w = 2048. Placeholders were already held to it through "size".
        if (w > kMaxSpriteSide || h > kMaxSpriteSide) {
            f.Error("frames of " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels (each side at most " + std::to_string(kMaxSpriteSide) + ")");
            continue;
        }
        // 0 box, 1 precise, 2 rotated box; the number is stored as collisionKind. A wrong text
        // gives -1, which the message count below catches before anything is stored.
        const int collision = Choice(f, "collision", {"box", "precise", "rotated_box"}, 0);
        vtwriter::SpriteMaskOptions masks;
        // Only "precise" starts from a precise mask; a rotated box uses a rectangle and differs in
        // collisionKind alone. "mask" may replace the shape below.
        masks.shape =
            collision == 1 ? vtwriter::MaskShape::Precise : vtwriter::MaskShape::Rectangle;
        if (json_object* bbox = f.Raw("bbox")) {
            if (json_object_is_type(bbox, json_type_array)) {
                // Mode 2 is a box given by hand; 0 and 1 come from the texts "auto" and "full" in
                // the other branch.
                masks.boxMode = 2;
                const std::vector<int32_t> b = f.Int32Array("bbox", {0, 0, 0, 0}, 0);
                masks.manualBox = vtwriter::PixelBox{b[0], b[1], b[2], b[3]};
                // Right and bottom are inclusive: in a 32 x 32 frame [0, 0, 31, 31] is the largest
                // box, and a right edge of 32 is refused.
                if (b[0] > b[2] || b[1] > b[3] || b[2] >= w || b[3] >= h)
                    f.Error("\"bbox\" [left, top, right, bottom] must lie inside the " +
                            std::to_string(w) + " x " + std::to_string(h) + " frame");
            } else {
                masks.boxMode = Choice(f, "bbox", {"auto", "full"}, 0);
            }
        }
        if (json_object* mask = f.Object("mask")) {
            Fields m(mask, f.Where() + " mask", m_messages);
            m.CheckKeys({"shape", "separate", "tolerance"});
            // The texts must stay in the order of the MaskShape values, since the fallback is cast
            // from that type and the result is cast back to it.
            const int shape = Choice(m, "shape", {"precise", "rectangle", "ellipse", "diamond"},
                                     static_cast<int>(masks.shape));
            // A wrong text gives -1; raising it to 0 keeps the cast within the listed shapes until
            // the check below drops the sprite.
            masks.shape = static_cast<vtwriter::MaskShape>(std::max(shape, 0));
            masks.separate = m.Bool("separate", false);
            masks.tolerance = static_cast<uint8_t>(m.Int32("tolerance", 0, 0, 255));
        }
        const std::vector<int32_t> origin = f.Int32Array("origin", {0, 0});
        // This is the last exit before AddImage(), so a sprite refused for its masks, box or
        // origin leaves no images behind in the packer.
        if (m_messages.list.size() != before) continue;

        vtwriter::SpriteDesc s;
        s.name = e.name;
        // Masks are made from the whole frames, so the coordinates of "bbox" are those of the
        // untrimmed image.
        vtwriter::SetSpriteMasks(&s, frames, masks);
        s.collisionKind = collision;
        s.xOrigin = origin[0];
        s.yOrigin = origin[1];
        s.transparent = f.Bool("transparent", true);
        s.smooth = f.Bool("smooth", false);
        s.preload = f.Bool("preload", true);
        const bool trim = f.Bool("trim", true);
        const bool ownPage = f.Bool("own_page", false);
        // One page entry per frame, in sub-image order. A frame too large for a page yields -1
        // here, with the error already reported by AddImage().
        for (const vtwriter::RgbaImage& frame : frames)
            s.frames.push_back(AddImage(f, frame, trim, ownPage));
        m_file.sprites[static_cast<size_t>(e.index)] = std::move(s);
    }
}

// A skeleton sprite: its JSON and atlas texts stored whole, with the one
// page image the atlas draws from.
void Builder::SkeletonSprite(Fields& f, const Entry& e) {
    f.CheckKeys({"index", "name", "skeleton", "atlas", "page"});
    // The three lookups all run before the count is tested, so several missing files are reported
    // together.
    const size_t before = m_messages.list.size();
    const auto json = FindFile(f, "skeleton");
    const auto atlas = FindFile(f, "atlas");
    const auto page = FindFile(f, "page");
    if (m_messages.list.size() != before || !json || !atlas || !page) return;
    std::vector<uint8_t> texts[2], image;
    std::string why;
    const std::string* paths[2] = {&*json, &*atlas};
    const char* keys[2] = {"skeleton", "atlas"};
    // A failed read does not end the loop, so the skeleton and the atlas can both be reported; the
    // count after the page is read stops the build of this sprite.
    for (int k = 0; k < 2; ++k) {
        if (!File_ReadBytes(paths[k]->c_str(), FileKind::ToolInput, &texts[k], &why))
            f.Error(std::string("\"") + keys[k] + "\" " + *paths[k] + " cannot be read (" + why +
                    ")");
    }
    // Decoding proves that the page is a readable PNG and gives its width and height. What is
    // stored is the file's own bytes in "image", not the decoded pixels.
    vtwriter::RgbaImage decoded;
    if (!File_ReadBytes(page->c_str(), FileKind::ToolInput, &image, &why) ||
        !vtwriter::DecodePng(image, &decoded, &why))
        f.Error("\"page\" " + *page + ": " + why);
    if (m_messages.list.size() != before) return;
    m_file.sprites[static_cast<size_t>(e.index)] = vtwriter::SkeletonSprite(
        e.name, std::string(texts[0].begin(), texts[0].end()),
        std::string(texts[1].begin(), texts[1].end()), image, decoded.width, decoded.height);
}

// Each background is a single image, so there is no strip, mask or origin to work out: the file is
// found, read, compared with "frame_size" and then added. An entry that fails on the way is
// skipped before AddImage().
void Builder::Backgrounds() {
    const std::vector<Entry> entries = Indexed("backgrounds", "a background", m_backgrounds, false);
    Resize(m_file.backgrounds, entries);
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys({"index", "name", "file", "transparent", "smooth", "preload", "own_page",
                     "frame_size", "shows"});
        const std::optional<std::string> path = FindFile(f, "file");
        vtwriter::RgbaImage image;
        std::string why;
        if (!path) continue;
        if (!vtwriter::ReadPngFile(*path, &image, &why)) {
            f.Error("\"file\" " + *path + ": " + why);
            continue;
        }
        if (!FrameSizeMatches(f, image.width, image.height)) continue;
        vtwriter::BackgroundDesc b;
        b.name = e.name;
        b.transparent = f.Bool("transparent", false);
        b.smooth = f.Bool("smooth", false);
        b.preload = f.Bool("preload", true);
        // Trimming is off and there is no key to turn it on. With "own_page" the image skips the
        // page size test in AddImage().
        b.pageEntry = AddImage(f, image, false, f.Bool("own_page", false));
        // The pixel size is kept under the same index as the resource, because the descriptor
        // stored below is given only a page entry.
        m_backgroundSizes[e.index] = BackgroundSize{image.width, image.height};
        m_file.backgrounds[static_cast<size_t>(e.index)] = std::move(b);
    }
}

// A font is rendered from a TrueType file at its size; "ranges" lists the
// characters ([[32, 127], [160, 255]]; default 32 to 127); "blank", when
// given, is the advance of the blank in pixels instead of the face's (texts
// that leave runs of blanks for pictures need wider ones).
void Builder::Fonts() {
    const std::vector<Entry> entries = Indexed("fonts", "a font", m_fonts, false);
    Resize(m_file.fonts.fonts, entries);
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys(
            {"index", "name", "file", "size", "bold", "italic", "antialias", "ranges", "blank"});
        const size_t before = m_messages.list.size();
        FontRequest request;
        if (const auto path = FindFile(f, "file")) request.path = *path;
        // The error is raised here because Int32() is given 12 as its fallback; the 12 merely lets
        // the remaining keys be checked.
        if (!f.Has("size")) f.Error("\"size\" is missing");
        request.size = f.Int32("size", 12, 1, 256);
        request.antialias = f.Bool("antialias", true);
        // Set only when the key is present, so that request.blank otherwise keeps its initial
        // value and the face's own advance applies.
        if (f.Has("blank")) request.blank = f.Int32("blank", 0, 1, 256);
        if (json_object* ranges = f.Array("ranges")) {
            for (size_t k = 0; k < json_object_array_length(ranges); ++k) {
                json_object* r = json_object_array_get_idx(ranges, k);
                const bool pair =
                    json_object_is_type(r, json_type_array) && json_object_array_length(r) == 2 &&
                    json_object_is_type(json_object_array_get_idx(r, 0), json_type_int) &&
                    json_object_is_type(json_object_array_get_idx(r, 1), json_type_int);
                // Anything but a pair of integers becomes -1, which keeps the values defined; the
                // test below refuses it through "pair".
                const int64_t first =
                    pair ? json_object_get_int64(json_object_array_get_idx(r, 0)) : -1;
                const int64_t last =
                    pair ? json_object_get_int64(json_object_array_get_idx(r, 1)) : -1;
                // Both ends must lie from 1 to 65535 and be in order: [160, 255] and [65, 65]
                // pass, [127, 32] does not. The first bad range ends the loop, so one error is
                // given per font.
                if (!pair || first < 1 || last < first || last > 0xFFFF) {
                    f.Error(
                        "\"ranges\" must be a list of [first, last] characters from 1 to 65535");
                    break;
                }
                request.ranges.emplace_back(static_cast<int>(first), static_cast<int>(last));
            }
        } else {
            request.ranges = {{32, 127}};
        }
        // Rendering needs a complete request, so a font with a missing file, size or bad range
        // stops before it.
        if (m_messages.list.size() != before) continue;
        RenderedFont rendered;
        std::string why;
        if (!RenderFont(request, &rendered, &why)) {
            f.Error("\"file\" " + request.path + ": " + why);
            continue;
        }
        vtwriter::FontDesc d;
        d.name = e.name;
        d.faceName = rendered.familyName;
        d.size = request.size;
        // "bold" and "italic" are recorded in the descriptor only. They are not part of the
        // request, so they do not change how the glyphs are rendered.
        d.bold = f.Bool("bold", false);
        d.italic = f.Bool("italic", false);
        d.antialias = static_cast<uint8_t>(request.antialias ? 1 : 0);
        // The first and last characters must be read before the glyphs are moved out on the line
        // that follows them.
        d.first = rendered.glyphs.front().character;
        d.last = rendered.glyphs.back().character;
        d.glyphs = std::move(rendered.glyphs);
        d.pageEntry = AddImage(f, rendered.sheet, false);
        m_file.fonts.fonts[static_cast<size_t>(e.index)] = std::move(d);
    }
}

}  // namespace gamepack
