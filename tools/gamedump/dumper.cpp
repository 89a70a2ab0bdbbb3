#include <cstdarg>

#include "tools/gamedump/dump.h"

std::string Dumper::S(size_t at, const char* field) {
    const char* s = v.String(v.U32(at, field), field);
    return s ? s : "";
}

void Dumper::List(size_t at, size_t minSize, const char* field,
                  const std::function<void(uint32_t, uint32_t)>& fn) {
    const uint32_t count = v.ListCount(at, 4, field);
    for (uint32_t i = 0; i < count && !v.Failed(); ++i) {
        const uint32_t record = v.RecordAt(v.U32(at + 4 + 4 * size_t{i}, field), minSize, field);
        if (record != 0 && !v.Failed()) fn(i, record);
    }
}

void Dumper::Print(const char* fmt, ...) {
    if (v.Failed()) return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(m_out, fmt, args);
    va_end(args);
}
