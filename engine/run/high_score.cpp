/*
 * Keeps a ranked table of scores in one global record and turns it into bytes and back for the
 * save area. Adding a score inserts it in order and sets the changed flag; saving writes the file
 * only when that flag is set. Loading hands the file's bytes to the parser, which overwrites
 * entries in place, so whatever it does not reach keeps its earlier content. The table should
 * therefore be initialised before it is loaded.
 */
#include "engine/run/high_score.h"

#include <cstring>
#include <memory>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/save_area.h"

CHighScores HighScores;

namespace {

constexpr char kFileName[] = "hiscore.dat";
constexpr char kMagic[4] = {'H', 'I', 'S', 'C'};
constexpr int32_t kMaxNameLength = 256;
constexpr uint8_t kPadding = 0xF0;

// Lets unique_ptr return the block from ReadSaveFile to the memory manager with VT_FREE instead of
// delete.
struct FreeBlock {
    void operator()(void* p) const { VT_FREE(p); }
};

bool ValidPosition(int32_t position) {
    return position >= 1 && position <= HIGHSCORE_ENTRIES;
}

// Lowest byte first, whatever the machine's byte order: 300 becomes 2C 01 00 00. The unsigned copy
// makes negative values shift cleanly.
void PutInt(std::vector<uint8_t>* out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// The reverse of PutInt. Each byte is widened before its shift, so a high top byte cannot overflow
// a signed int, and the data needs no alignment.
int32_t GetInt(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// Rounds up to a multiple of 4: 5 gives 8, while 0 and 8 stay as they are.
size_t PaddedLength(size_t n) {
    return (n + 3) & ~static_cast<size_t>(3);
}

}  // namespace

void HighScore_Init() {
    HighScores = CHighScores{};
    // A new record's entries have no name; this gives each the default one.
    HighScore_Clear();
    HighScores.changed = false;
}

void HighScore_Clear() {
    for (HighScoreEntry& entry : HighScores.entries) {
        entry.hasName = true;
        entry.name = HighScores.defaultName;
        entry.score = 0;
    }
}

void HighScore_Add(const char* name, int32_t score) {
    int32_t p = 0;
    while (p < HIGHSCORE_ENTRIES && HighScores.entries[p].score >= score) ++p;
    // A score that does not beat the last entry is dropped, ties included, and neither the flag
    // nor newestPlace changes.
    if (p == HIGHSCORE_ENTRIES) return;
    // Moves from the bottom up so that no entry is overwritten before it is copied; the last one
    // falls off. Adding 70 to 90, 70, 50 stops at index 2, so 50 moves down and newestPlace
    // becomes 3.
    for (int32_t k = HIGHSCORE_ENTRIES - 1; k > p; --k)
        HighScores.entries[k] = HighScores.entries[k - 1];
    HighScoreEntry& entry = HighScores.entries[p];
    entry.hasName = name != nullptr;
    entry.name = name ? name : "";
    entry.score = score;
    HighScores.changed = true;
    HighScores.newestPlace = p + 1;
}

int32_t HighScore_GetValue(int32_t position) {
    return ValidPosition(position) ? HighScores.entries[position - 1].score : 0;
}

// The pointer leads into the table's own string and is good only until that entry changes. Null
// means either a bad position or an entry without a name.
const char* HighScore_GetName(int32_t position) {
    if (!ValidPosition(position)) return nullptr;
    const HighScoreEntry& entry = HighScores.entries[position - 1];
    return entry.hasName ? entry.name.c_str() : nullptr;
}

void HighScore_Show() {}

void HighScore_SetStrings(const char* caption, const char* defaultName, const char* closeHint) {
    if (caption) HighScores.caption = caption;
    // Entries already filled keep the old default name until the next clear.
    if (defaultName) HighScores.defaultName = defaultName;
    if (closeHint) HighScores.closeHint = closeHint;
}

void HighScore_SetFont(const char* font) {
    if (font) HighScores.font = font;
}

std::vector<uint8_t> HighScore_Serialise() {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    // Holds the place of the total size, which is known only at the end and is then written over
    // bytes 4 to 7.
    PutInt(&out, 0);
    for (const HighScoreEntry& entry : HighScores.entries) {
        if (!entry.hasName) {
            PutInt(&out, 0);
            PutInt(&out, 0);
            continue;
        }
        const size_t n = entry.name.size();
        PutInt(&out, static_cast<int32_t>(n));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        // Fills up to the next multiple of 4. For "Ann" that is one byte, so the record takes 4 +
        // 3 + 1 + 4 = 12 bytes.
        out.resize(out.size() + PaddedLength(n) - n, kPadding);
        PutInt(&out, entry.score);
    }
    const int32_t size = static_cast<int32_t>(out.size());
    for (int shift = 0; shift < 32; shift += 8)
        out[4 + static_cast<size_t>(shift / 8)] =
            static_cast<uint8_t>(static_cast<uint32_t>(size) >> shift);
    return out;
}

bool HighScore_Parse(const uint8_t* data, size_t length) {
    HighScores.changed = false;
    if (!data || length < 8 || std::memcmp(data, kMagic, 4) != 0) return false;
    const int32_t stored = GetInt(data + 4);
    // A negative size must be refused before the cast, which would turn it into a huge one.
    if (stored < 8 || static_cast<size_t>(stored) > length) return false;
    // Only the stored size counts: bytes beyond it are not the table's.
    const size_t end = static_cast<size_t>(stored);
    size_t at = 8;
    for (HighScoreEntry& entry : HighScores.entries) {
        // The offset never passes end, because each record is checked in full before it is stepped
        // over, so this subtraction cannot wrap.
        if (end - at < 4) break;
        const int32_t n = GetInt(data + at);
        if (n < 0 || n > kMaxNameLength) break;
        const size_t padded = PaddedLength(static_cast<size_t>(n));
        // Name, padding and score must all fit before the entry is touched. With end 20, offset 8
        // and n 3, the 8 bytes left after the length are just enough.
        if (end - at - 4 < padded + 4) break;
        at += 4;
        entry.hasName = n > 0;
        entry.name.assign(reinterpret_cast<const char*>(data + at), static_cast<size_t>(n));
        at += padded;
        entry.score = GetInt(data + at);
        at += 4;
    }
    return true;
}

void HighScore_Load() {
    int64_t length = 0;
    std::unique_ptr<uint8_t, FreeBlock> data;
    if (SaveFileExists(kFileName))
        data.reset(static_cast<uint8_t*>(ReadSaveFile(kFileName, &length)));
    // A missing or empty file leaves the table as it is, without a message.
    if (data && length > 0 && !HighScore_Parse(data.get(), static_cast<size_t>(length)))
        ReleaseConsole.Output("%s is not a high-score table; it is ignored\n", kFileName);
    HighScores.changed = false;
}

void HighScore_CreateForm() {}

void HighScore_Save() {
    if (!HighScores.changed) return;
    const std::vector<uint8_t> bytes = HighScore_Serialise();
    // The flag stays set when the write fails, so a later call tries again.
    if (WriteSaveFile(kFileName, bytes.data(), bytes.size())) HighScores.changed = false;
}
