// The atlas text reader (the form is described in skeleton_atlas.h).
#include "engine/effects/skeleton/skeleton_atlas.h"

#include <cstdio>
#include <string_view>

namespace {

// Larger than any texture page: a number beyond it is a damaged text.
constexpr int32_t kMaxNumber = 9999999;
constexpr size_t kMaxValues = 4;

// Returns a view into the same characters, so the text must outlive it. The carriage return is
// stripped at the end only, which lets lines ending in CR LF read like plain ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

struct Values {
    std::string_view items[kMaxValues];
    size_t count = 0;
};

// "a, b, c" into at most four trimmed items; false for more.
bool Split(std::string_view s, Values* out) {
    out->count = 0;
    while (true) {
        const size_t comma = s.find(',');
        // Tested before storing, so a fifth item fails instead of overrunning items. A trailing
        // comma counts as one more, empty item: "1,2,3,4," is refused, and an empty string yields
        // one empty item.
        if (out->count == kMaxValues) return false;
        out->items[out->count++] = Trim(s.substr(0, comma));
        if (comma == std::string_view::npos) return true;
        s.remove_prefix(comma + 1);
    }
}

bool Number(std::string_view s, int32_t* out) {
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    // The sign is already removed, so a lone "-" fails here as empty. Seven digits at most keep n
    // * 10 below the int32 limit in the loop.
    if (s.empty() || s.size() > 7) return false;
    int32_t n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > kMaxNumber) return false;
    *out = negative ? -n : n;
    return true;
}

// n numbers, exactly.
bool Numbers(const Values& v, size_t n, int32_t* out) {
    if (v.count != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!Number(v.items[i], &out[i])) return false;
    return true;
}

// Builds the atlas line by line: call Line for each line in order, then Finish once. The current
// page is the last in m_atlas, while the current region is held in m_region until FinishRegion
// appends it. The loader is kept by reference and must outlive the reader.
class Reader {
public:
    Reader(const SkPageLoader& load, SkAtlas* atlas, std::string* error)
        : m_load(load), m_atlas(atlas), m_error(error) {}

    bool Line(std::string_view line, int32_t number) {
        m_line = number;
        line = Trim(line);
        if (line.empty()) {
            FinishPage();
            // Only a blank line, or the start of the text, lets the next name open a page; any
            // other name opens a region. Repeated blank lines are harmless, since FinishPage hands
            // over a page once.
            m_expectPage = true;
            return true;
        }
        // The first colon makes the line a field, so a page or region name cannot contain one.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (m_expectPage) {
                FinishPage();
                m_atlas->pages.push_back({});
                m_atlas->pages.back().name = std::string(line);
                m_expectPage = false;
                m_inRegion = false;
                return true;
            }
            // If the region before this one lacked a size, the error carries the line number of
            // this new name.
            if (!FinishRegion()) return false;
            // FinishRegion moves m_region away, so it is rebuilt here and no field carries over
            // from the previous region.
            m_region = {};
            m_region.name = std::string(line);
            // The first name in a text always opens a page, so this index is never negative and
            // PlaceRegions can use it unchecked.
            m_region.page = static_cast<int32_t>(m_atlas->pages.size()) - 1;
            m_inRegion = true;
            m_hasSize = false;
            return true;
        }
        if (m_atlas->pages.empty()) return Fail("a value before the first page");
        // A field after a blank line still belongs to the current page or region, and the next
        // name is then read as a region.
        m_expectPage = false;
        Values v;
        if (!Split(Trim(line.substr(colon + 1)), &v)) return Fail("too many values");
        return m_inRegion ? RegionField(Trim(line.substr(0, colon)), v)
                          : PageField(Trim(line.substr(0, colon)), v);
    }

    // Closes what the end of the text leaves open, since no blank line need follow the last page.
    bool Finish() {
        FinishPage();
        return FinishRegion();
    }

private:
    // Returns false in every case, so callers can report and leave in one statement.
    bool Fail(const char* why) {
        char text[128];
        std::snprintf(text, sizeof text, "atlas line %d: %s", m_line, why);
        *m_error = text;
        return false;
    }

    bool PageField(std::string_view key, const Values& v) {
        // Values of other keys are not checked, though Split has already refused more than four of
        // them.
        if (key != "size") return true;
        int32_t n[2];
        // Zero is accepted; PlaceRegions guards its division against it.
        if (!Numbers(v, 2, n) || n[0] < 0 || n[1] < 0) return Fail("a bad page size");
        m_atlas->pages.back().width = n[0];
        m_atlas->pages.back().height = n[1];
        return true;
    }

    bool RegionField(std::string_view key, const Values& v) {
        SkRegion& r = m_region.region;
        int32_t n[4];
        if (key == "rotate") {
            if (v.count != 1) return Fail("a bad rotate value");
            // Only a quarter turn can be stored in the flag, so values such as 180 or 270 are
            // errors.
            if (v.items[0] == "true" || v.items[0] == "90") {
                r.rotate = true;
            } else if (v.items[0] == "false" || v.items[0] == "0") {
                r.rotate = false;
            } else {
                return Fail("a region turned other than 90 degrees");
            }
        } else if (key == "xy") {
            if (!Numbers(v, 2, n) || n[0] < 0 || n[1] < 0) return Fail("a bad xy");
            r.x = n[0], r.y = n[1];
        } else if (key == "size") {
            if (!Numbers(v, 2, n) || n[0] < 0 || n[1] < 0) return Fail("a bad region size");
            r.width = n[0], r.height = n[1];
            m_hasSize = true;
        } else if (key == "bounds") {
            if (!Numbers(v, 4, n) || n[0] < 0 || n[1] < 0 || n[2] < 0 || n[3] < 0)
                return Fail("bad bounds");
            r.x = n[0], r.y = n[1], r.width = n[2], r.height = n[3];
            m_hasSize = true;
        } else if (key == "orig") {
            if (!Numbers(v, 2, n) || n[0] < 0 || n[1] < 0) return Fail("a bad orig");
            r.originalWidth = static_cast<float>(n[0]), r.originalHeight = static_cast<float>(n[1]);
        } else if (key == "offset") {
            // Unlike sizes and positions, offsets may be negative.
            if (!Numbers(v, 2, n)) return Fail("a bad offset");
            r.offsetX = static_cast<float>(n[0]), r.offsetY = static_cast<float>(n[1]);
        } else if (key == "offsets") {
            if (!Numbers(v, 4, n) || n[2] < 0 || n[3] < 0) return Fail("bad offsets");
            r.offsetX = static_cast<float>(n[0]), r.offsetY = static_cast<float>(n[1]);
            r.originalWidth = static_cast<float>(n[2]), r.originalHeight = static_cast<float>(n[3]);
        } else if (key == "index") {
            if (!Numbers(v, 1, n)) return Fail("a bad index");
            m_region.index = n[0];
        }
        return true;
    }

    void FinishPage() {
        // m_loaded trails the page count by one while the last page is still being read, and
        // equals it once that page is handed over.
        if (m_atlas->pages.empty() || m_loaded == m_atlas->pages.size()) return;
        SkAtlasPage& page = m_atlas->pages.back();
        // Without a loader the page keeps its declared size and texture -1.
        if (m_load) m_load(page);
        ++m_loaded;
    }

    bool FinishRegion() {
        if (!m_inRegion) return true;
        m_inRegion = false;
        if (!m_hasSize) return Fail("a region without a size");
        SkRegion& r = m_region.region;
        // With no original size given, the region counts as untrimmed and its stored size is used.
        // If just one of the two is non-zero, both stay as read.
        if (r.originalWidth == 0 && r.originalHeight == 0) {
            r.originalWidth = static_cast<float>(r.width);
            r.originalHeight = static_cast<float>(r.height);
        }
        m_atlas->regions.push_back(std::move(m_region));
        return true;
    }

    const SkPageLoader& m_load;
    SkAtlas* m_atlas;
    std::string* m_error;
    SkAtlasRegion m_region;
    int32_t m_line = 0;
    size_t m_loaded = 0;  // pages handed to the loader
    bool m_expectPage = true;
    bool m_inRegion = false;
    bool m_hasSize = false;
};

// Texture coordinates once every page has its final size.
void PlaceRegions(SkAtlas* atlas) {
    // Must run after Reader::Finish, because the loader may change a page's size and texel size.
    for (SkAtlasRegion& ar : atlas->regions) {
        const SkAtlasPage& page = atlas->pages[static_cast<size_t>(ar.page)];
        SkRegion& r = ar.region;
        r.texture = page.texture;
        r.pageWidth = page.width, r.pageHeight = page.height;
        // A texel size set by the loader wins over the page's width. A page 256 wide gives 1/256,
        // so a region at x 64 with width 32 gets u 0.25 and u2 0.375; a width of 0 gives 0 instead
        // of dividing by zero.
        const float tw = page.texelWidth > 0   ? page.texelWidth
                         : page.width > 0      ? 1.0f / static_cast<float>(page.width)
                                               : 0.0f;
        const float th = page.texelHeight > 0  ? page.texelHeight
                         : page.height > 0     ? 1.0f / static_cast<float>(page.height)
                                               : 0.0f;
        // Width and height are those of the unturned image, so a turned region covers them
        // swapped: 32 by 64 takes 64 by 32 on the page.
        const int32_t w = r.rotate ? r.height : r.width, h = r.rotate ? r.width : r.height;
        r.u = static_cast<float>(r.x) * tw;
        r.v = static_cast<float>(r.y) * th;
        r.u2 = static_cast<float>(r.x + w) * tw;
        r.v2 = static_cast<float>(r.y + h) * th;
    }
}

}  // namespace

// Null when no region has the name. The result points into regions, so adding or removing regions
// can invalidate it.
const SkAtlasRegion* SkAtlas::Find(const std::string& name) const {
    const int32_t i = m_regionNames.Find(
        regions, name, [](const SkAtlasRegion& r) -> const std::string& { return r.name; });
    return i < 0 ? nullptr : &regions[static_cast<size_t>(i)];
}

bool SkAtlas_Read(const char* text, size_t length, const SkPageLoader& loadPage, SkAtlas* atlas,
                  std::string* error) {
    Reader reader(loadPage, atlas, error);
    // Null text reads as empty, whatever the length, and ends in the error for an atlas without
    // pages.
    std::string_view rest(text ? text : "", text ? length : 0);
    int32_t number = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        if (!reader.Line(rest.substr(0, end), ++number)) return false;
        // The last line may lack a newline. Without this break, npos + 1 would wrap to 0, remove
        // nothing and read the same line forever.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (!reader.Finish()) return false;
    if (atlas->pages.empty()) {
        *error = "the atlas has no page";
        return false;
    }
    PlaceRegions(atlas);
    return true;
}
