#include "engine/runtime/support_various.h"

#include <cstdlib>
#include <cstring>

#include "engine/runtime/header_flags.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/utf8.h"

int Support_ConvertHashNewlines(char* text) {
    if (text == nullptr) return 0;
    if (!Header_IsSecondGeneration()) {
        // "#" and "\" are single bytes that never occur inside a multi-byte
        // sequence, so a byte-wise rewrite keeps the UTF-8 intact. The text
        // only shrinks, so the write position never passes the read position.
        char* out = text;
        for (const char* in = text; *in != 0; ++in) {
            if (in[0] == '\\' && in[1] == '#') {
                *out++ = '#';
                ++in;
            } else if (*in == '#') {
                *out++ = '\r';
            } else {
                *out++ = *in;
            }
        }
        *out = 0;
    }
    return UTF8_Length(text);
}

char* Support_GetEnv(const char* name) {
    if (name == nullptr) return nullptr;
    const char* value = std::getenv(name);
    if (value == nullptr) return nullptr;
    const size_t size = std::strlen(value) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    if (copy != nullptr) std::memcpy(copy, value, size);
    return copy;
}
