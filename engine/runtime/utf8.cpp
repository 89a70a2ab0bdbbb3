#include "engine/runtime/utf8.h"

namespace {

// Bytes a sequence announces by its lead byte (1 for a malformed lead).
int SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

int UTF8_Length(const char* text) {
    if (text == nullptr) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int count = 0;
    while (*p != 0) {
        const int len = SequenceLength(*p);
        int i = 1;
        while (i < len && (p[i] & 0xC0) == 0x80) ++i;
        p += i;
        ++count;
    }
    return count;
}
