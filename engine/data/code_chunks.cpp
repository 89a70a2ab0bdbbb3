// "CODE" and "STRG", and the tables kept from them.
#include "engine/data/code_chunks.h"

#include <vector>

#include "engine/data/data_image.h"
#include "engine/data/game_header.h"
#include "engine/data/occurrence_chain.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/script/compiled_link.h"

namespace {

// Checks the "CODE" and "STRG" lists and answers later lookups by index from the data image. The
// scan steps validate the entries and keep only counts and image offsets in g_code; the lookups
// read the image again through those offsets, so they hold only for the image that was scanned.
// CodeChunk_Load then rewrites older bytecode in place, once per scan. The header's bytecode
// format must be known before either "CODE" step, because it selects the entry layout.
struct CodeState {
    int32_t entryCount = 0;
    size_t entryTable = 0;  // image offset of the entry offsets
    int32_t stringCount = 0;
    size_t stringTable = 0;   // image offset of the string offsets
    bool translated = false;  // older bytecode already translated in this image
    bool hasChunk = false;
};
CodeState g_code;

// The newer entry ends with the parent offset at 16, hence 20 bytes; the older one is name and
// length, with its bytecode directly behind.
constexpr size_t kNewEntrySize = 20;
constexpr size_t kOldEntrySize = 8;

// What ReadEntry found: the bytecode as an image offset and its length in bytes. The child mark is
// set only for the newer layout and otherwise stays false.
struct EntryInfo {
    size_t bytecode = 0;
    uint32_t length = 0;
    bool child = false;
};

// Reads entry i of the list (offset already read); false with the view's error.
bool ReadEntry(CDataView& v, uint32_t entry, bool newer, EntryInfo* out) {
    if (!v.RecordAt(entry, newer ? kNewEntrySize : kOldEntrySize, "code entry")) return false;
    // The text is not used here; reading it makes a bad name fail the scan instead of a later
    // Code_EntryName.
    v.String(v.U32(entry, "code name"), "code name");
    const int32_t length = v.I32(entry + 4, "bytecode length");
    if (v.Failed()) return false;
    if (length < 0) return v.Fail("bytecode length", "negative length %d", length);
    int64_t start = static_cast<int64_t>(entry) + 8;
    if (newer) {
        // Relative to the field at 12 and signed, so the bytecode may lie before its entry: entry
        // 1000 with value -300 gives 1000 + 12 - 300 = 712. The sum is 64-bit so that it cannot
        // wrap.
        start = static_cast<int64_t>(entry) + 12 + v.I32(entry + 12, "bytecode position");
        out->child = v.U32(entry + 16, "parent offset") != 0;
    }
    const size_t begin = v.ChunkBegin(), end = v.ChunkEnd();
    // The start is tested against both ends first; only then is end - start sure not to wrap. With
    // an end of 5000 and a start of 4900, 100 bytes pass and 101 fail.
    if (start < static_cast<int64_t>(begin) || start > static_cast<int64_t>(end) ||
        static_cast<uint64_t>(length) > end - static_cast<size_t>(start))
        return v.Fail("bytecode", "%d bytes at %lld lie outside the chunk", length,
                      static_cast<long long>(start));
    out->bytecode = static_cast<size_t>(start);
    out->length = static_cast<uint32_t>(length);
    return !v.Failed();
}

// Operand bytes of an older instruction word, by its first type (bits
// 16-19); bits 20-23 hold the second type, which sizes nothing.
uint32_t OldOperandSize(uint32_t word) {
    switch ((word >> 16) & 0xF) {
        case 0:
            return 8;  // real
        case 1:
            return 4;  // float
        case 2:
            return 4;  // int
        case 3:
            return 8;  // long
        case 4:
            return 4;  // bool
        case 5:
            return 4;  // variable
        case 6:
            return 4;  // string
        // Types 7 to 15 add no operand bytes, so the next instruction follows the word directly.
        default:
            return 0;
    }
}

}  // namespace

// The opcode is bits 24-28. Old 1-16 become 5-20, the six comparisons 17-22 become the single
// opcode 21 with kind 1-6, 23-30 become 22-29, and 0 and 31 stay. For example 0x13000000 (old 19)
// becomes 0x15000300.
uint32_t Code_TranslateOldWord(uint32_t word) {
    const uint32_t old = (word >> 24) & 0x1F;
    uint32_t op = old;
    uint32_t kind = 0;
    if (old >= 1 && old <= 16) {
        op = old + 4;
    } else if (old >= 17 && old <= 22) {
        op = 21;
        kind = old - 16;
    } else if (old >= 23 && old <= 30) {
        op = old - 1;
    }
    // Bits 29-31 are kept, among them bit 30, which tells CodeChunk_Load that an operand follows.
    uint32_t out = (word & ~(0x1Fu << 24)) | (op << 24);
    if (old >= 17 && old <= 22) out = (out & ~0xFF00u) | (kind << 8);
    return out;
}

bool CodeChunk_Scan(CDataView& v) {
    DebugConsole.Output("Code_Load()\n");
    const bool newer = Header_IsBytecodeFormat();
    const uint32_t count = v.ListCount(v.ChunkBegin(), 4, "code entry count");
    if (v.Failed()) return false;
    std::vector<BytecodeArea> areas;
    areas.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = v.U32(v.ChunkBegin() + 4 + 4 * size_t{i}, "code entry");
        // An empty slot is allowed and still counts, so that the indices of later entries do not
        // shift.
        if (entry == 0) continue;
        EntryInfo info;
        if (!ReadEntry(v, entry, newer, &info)) return false;
        // A child shares its parent's bytecode, so the parent's area already covers it.
        if (!info.child) areas.push_back({info.bytecode, info.bytecode + info.length});
    }
    Occurrence_SetAreas(std::move(areas));
    // Kept only after every entry has passed; the lookups rely on these values.
    g_code.entryCount = static_cast<int32_t>(count);
    g_code.entryTable = v.ChunkBegin() + 4;
    g_code.translated = false;
    g_code.hasChunk = true;
    Code_SetCount(g_code.entryCount);
    return true;
}

bool CodeChunk_Load(CDataView& v) {
    const bool newer = Header_IsBytecodeFormat();
    if (newer || g_code.translated) return true;  // newer entries are used as they are
    const uint32_t count = v.ListCount(v.ChunkBegin(), 4, "code entry count");
    if (v.Failed()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = v.U32(v.ChunkBegin() + 4 + 4 * size_t{i}, "code entry");
        if (entry == 0) continue;
        EntryInfo info;
        if (!ReadEntry(v, entry, false, &info)) return false;
        size_t at = info.bytecode;
        const size_t end = info.bytecode + info.length;
        // The position never passes the end, so the unsigned difference cannot wrap. One to three
        // bytes left over are not an instruction and stay untouched.
        while (end - at >= 4) {
            const uint32_t word = v.U32(at, "bytecode");
            if (!v.PutU32(at, Code_TranslateOldWord(word), "bytecode")) return false;
            // Only the instruction word is translated and its operand is stepped over, since
            // operand bytes could look like an opcode. With bit 30 set and type 0 the step is 4 +
            // 8 = 12 bytes.
            const size_t step = 4 + ((word & (1u << 30)) ? OldOperandSize(word) : 0);
            // An operand cut off by the end of the bytecode ends this entry without failing the
            // load.
            if (end - at < step) break;
            at += step;
        }
    }
    // Translating twice would corrupt the code, as old opcode 1 becomes 5 and 5 would become 9;
    // this mark stops a second run on the same image.
    g_code.translated = true;
    return true;
}

bool StringChunk_Scan(CDataView& v) {
    DebugConsole.Output("ID_STRG\n");
    const uint32_t count = v.ListCount(v.ChunkBegin(), 4, "string count");
    for (uint32_t i = 0; i < count && !v.Failed(); ++i) {
        const uint32_t at = v.U32(v.ChunkBegin() + 4 + 4 * size_t{i}, "string offset");
        // Unlike a code entry, a string may not have offset 0. RecordAt returns 0 for that without
        // an error, so one is set here.
        if (!v.RecordAt(at, 4, "string")) {
            if (!v.Failed()) v.Fail("string", "string %u has offset 0", i);
            break;
        }
        const uint32_t length = v.U32(at, "string length");
        // The range covers the text and its NUL and is tested before the NUL is read. A string of
        // length 5 at 200 has its text from 204 and must have the NUL at 209. It has to lie in the
        // image, not necessarily in the chunk.
        if (!v.InImage(size_t{at} + 4, size_t{length} + 1) ||
            v.Image()[at + 4 + size_t{length}] != 0)
            v.Fail("string", "string %u (%u bytes at %u) is not terminated inside the data", i,
                   length, at);
    }
    if (v.Failed()) return false;
    g_code.stringCount = static_cast<int32_t>(count);
    g_code.stringTable = v.ChunkBegin() + 4;
    return true;
}

void CodeChunks_Reset() {
    g_code = CodeState{};
    Occurrence_ClearAreas();
    VariCounts_Reset();
}

void CodeChunks_BeginScan() {
    const CodeState fresh;
    g_code = fresh;
    Occurrence_ClearAreas();
}

int32_t Code_EntryCount() {
    return g_code.entryCount;
}

namespace {
uint32_t TableWord(size_t table, int32_t count, int32_t i) {
    // After a reset the count is 0, so all indices are refused and the zero table offset is never
    // read.
    if (i < 0 || i >= count) return 0;
    CDataView v(static_cast<const uint8_t*>(DataImage_Start()), DataImage_Size());
    const uint32_t word = v.U32(table + 4 * static_cast<size_t>(i), "table");
    return v.Failed() ? 0 : word;
}
}  // namespace

uint32_t Code_EntryOffset(int32_t i) {
    return TableWord(g_code.entryTable, g_code.entryCount, i);
}

bool Code_HasChunk() {
    return g_code.hasChunk;
}

const char* Code_EntryName(int32_t i) {
    const uint32_t entry = Code_EntryOffset(i);
    if (entry == 0) return nullptr;
    CDataView v(static_cast<const uint8_t*>(DataImage_Start()), DataImage_Size());
    const char* name = v.String(v.U32(entry, "code name"), "code name");
    return v.Failed() ? nullptr : name;
}

int32_t String_Count() {
    return g_code.stringCount;
}

const char* String_Get(int32_t i) {
    const uint32_t at = TableWord(g_code.stringTable, g_code.stringCount, i);
    if (at == 0) return nullptr;
    // Points straight into the image, past the length word, so it is valid only while the image
    // is. StringChunk_Scan has already checked the length and the NUL, so they are not tested
    // again.
    return reinterpret_cast<const char*>(DataImage_Start() + at + 4);
}
