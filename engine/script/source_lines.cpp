/*
 * Turns a bytecode offset into the source text and line number of the statement it belongs to. A
 * caller first finds the debug entry covering the offset, then passes that entry together with the
 * source to get the text or the number. Both lookups accept a null entry, so a search that found
 * nothing can be handed straight on. Positions beyond the end of the source settle on its last
 * character or byte instead of failing.
 */
#include "engine/script/source_lines.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Copies the entry out instead of reading through a cast pointer, since nothing guarantees that
// the buffer is aligned for int32.
VMDebugEntry ReadEntry(const uint8_t* p) {
    VMDebugEntry e;
    std::memcpy(&e, p, sizeof e);
    return e;
}

// Bytes of the character at p, never stepping over a terminating NUL.
int CharBytes(const char* p) {
    const auto lead = static_cast<uint8_t>(p[0]);
    // The lead byte alone decides the length: 0x41 gives 1, 0xC3 has bit 0x20 clear and gives 2,
    // 0xE2 has it set and gives 3.
    int n = lead < 0x80 ? 1 : ((lead & 0x20) ? 3 : 2);
    for (int i = 1; i < n; ++i) {
        if (p[i] == '\0') return i;
    }
    return n;
}

constexpr char kDirective[] = "#line ";
constexpr size_t kDirectiveLength = sizeof kDirective - 1;

}  // namespace

const VMDebugEntry* VM_FindDebugEntry(const void* buffer, int32_t length, int32_t offset) {
    if (!buffer || length < static_cast<int32_t>(sizeof(VMDebugEntry))) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // Integer division drops a partial entry at the end of the buffer.
    const int32_t count = length / static_cast<int32_t>(sizeof(VMDebugEntry));
    const VMDebugEntry* found = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + static_cast<size_t>(i) * sizeof(VMDebugEntry);
        // Ascending order lets the search stop at the first entry beyond offset. With entries at
        // 0, 12 and 30, offset 20 stops at 30 and returns the one at 12.
        if (ReadEntry(p).codeOffset > offset) break;
        found = reinterpret_cast<const VMDebugEntry*>(p);
    }
    return found;
}

const char* VM_GetSourceLineText(const VMDebugEntry* entry, const char* source) {
    static char s_line[256];
    if (!entry) return "<unknown source line>";
    s_line[0] = '\0';
    if (!source) return s_line;
    const int32_t position = ReadEntry(reinterpret_cast<const uint8_t*>(entry)).sourcePosition;

    // Byte offset of character min(position, count - 1).
    const char* at = nullptr;
    int32_t index = 0;
    // A negative position stops at the first character. An empty source never enters the loop, so
    // at stays null and the result is an empty string.
    for (const char* p = source; *p; p += CharBytes(p), ++index) {
        at = p;
        if (index >= position) break;
    }
    if (!at) return s_line;

    // Only the byte before start is tested, so a position on a newline belongs to the line which
    // that newline ends.
    const char* start = at;
    while (start > source && start[-1] != '\n') --start;
    size_t used = 0;
    for (const char* p = start; *p && *p != '\n';) {
        const int n = CharBytes(p);
        // The whole character must fit with one byte left for the NUL, so the cut never splits a
        // character.
        if (used + static_cast<size_t>(n) > sizeof s_line - 1) break;
        std::memcpy(s_line + used, p, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
        p += n;
    }
    s_line[used] = '\0';
    return s_line;
}

int32_t VM_GetSourceLine(const VMDebugEntry* entry, const char* source, char** fileName) {
    if (!entry) return -1;
    if (!source) return -1;
    const int64_t length = static_cast<int64_t>(std::strlen(source));
    const int32_t position = ReadEntry(reinterpret_cast<const uint8_t*>(entry)).sourcePosition;
    // For an empty source this gives -1, which the next test turns into the failure result.
    const int64_t p = position < length - 1 ? position : length - 1;
    if (p < 0) return -1;
    if (p == 0) return 1;

    int32_t count = 0;
    // Walks backwards from the position and counts newlines until a directive or the start of the
    // source is reached, so the nearest directive wins.
    for (int64_t i = p; i >= 0;) {
        if (source[i] == '\n') {
            const char* after = source + i + 1;
            if (std::strncmp(after, kDirective, kDirectiveLength) != 0) {
                ++count;
            } else {
                const char* name = after + kDirectiveLength;
                const char* end = name;
                while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
                const char* number = end;
                while (*number == ' ' || *number == '\t') ++number;
                const int32_t n = static_cast<int32_t>(std::strtol(number, nullptr, 10));
                if (fileName) {
                    const size_t nameLength = static_cast<size_t>(end - name);
                    *fileName = static_cast<char*>(std::malloc(nameLength + 1));
                    if (*fileName) {
                        std::memcpy(*fileName, name, nameLength);
                        (*fileName)[nameLength] = '\0';
                    }
                }
                // The newline ending the directive's own line is already in count, hence the minus
                // 1. In "\n#line f 10\nx" the position of x gives 1 + 10 - 1 = 10.
                return count + n - 1;
            }
        }
        // Step back one character: skip continuation bytes.
        --i;
        while (i > 0 && (static_cast<uint8_t>(source[i]) & 0xC0) == 0x80) --i;
    }
    return count + 1;
}
