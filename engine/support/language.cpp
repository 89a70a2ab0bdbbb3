// The "LANG" chunk's language table.
#include "engine/support/language.h"

#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/string_values.h"

// Loading drops the old table first, builds the new one in a local, and moves it into the global
// as the last step, so a refused chunk leaves the global empty rather than half filled. Words are
// read through the view, whose failure state is tested after the counts and again after the loops.
// Texts are kept as pointers into the view's image, not as copies.
CLanguageTable Languages;

namespace {

// The text at an image offset; an offset outside the image, or a text
// without its terminator, is logged and gives no text.
const char* TextAt(const CDataView& view, uint32_t offset, const char* field) {
    if (offset == 0) return nullptr;
    if (offset < view.ImageSize()) {
        // The search is bounded by the bytes left in the image; a length equal to that bound means
        // no terminator was found.
        const auto* text = reinterpret_cast<const char*>(view.Image() + offset);
        if (BoundedTextLength(text, view.ImageSize() - offset) < view.ImageSize() - offset)
            return text;
    }
    ReleaseConsole.Output("Language_Load: %s at offset %u lies outside the file; no text\n",
                          field, offset);
    return nullptr;
}

}  // namespace

bool Language_Load(CDataView& v) {
    Language_Free();
    const size_t body = v.ChunkBegin();
    const int32_t languages = v.I32(body + 4, "language count");
    const int32_t entries = v.I32(body + 8, "language entry count");
    if (v.Failed()) return false;
    // Past this point both counts are positive, so the casts to size_t below cannot turn a
    // negative count into a huge one.
    if (languages <= 0 || entries <= 0) return true;
    // With 3 entries a record is 20 bytes: names start at body + 12, records at body + 24 and body
    // + 44.
    const size_t recordSize = 8 + 4 * static_cast<size_t>(entries);
    if (!v.CheckList(body + 12, entries, 4, "language entry names") ||
        !v.CheckList(body + 12 + 4 * static_cast<size_t>(entries), languages, recordSize,
                     "language records"))
        return false;

    CLanguageTable table;
    table.languageCount = languages;
    table.entryCount = entries;
    for (int32_t e = 0; e < entries; ++e)
        table.entryNames.push_back(
            TextAt(v, v.U32(body + 12 + 4 * static_cast<size_t>(e), "entry name"), "entry name"));
    for (int32_t l = 0; l < languages; ++l) {
        const size_t record = body + 12 + 4 * static_cast<size_t>(entries) + l * recordSize;
        LanguageEntry language;
        language.name = TextAt(v, v.U32(record, "language name"), "language name");
        language.region = TextAt(v, v.U32(record + 4, "language region"), "language region");
        for (int32_t e = 0; e < entries; ++e)
            language.texts.push_back(TextAt(
                v, v.U32(record + 8 + 4 * static_cast<size_t>(e), "language text"),
                "language text"));
        table.languages.push_back(std::move(language));
    }
    if (v.Failed()) return false;
    table.current = 0;
    Languages = std::move(table);
    return true;
}

void Language_Free() {
    Languages = CLanguageTable();
}
