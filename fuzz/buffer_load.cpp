// Fuzz target: any bytes as a file loaded into buffers. The first byte picks
// the kind of a second buffer, the second its alignment; the rest is the
// file. Both buffers load it (whole, and in part at offsets the file
// itself gives), then typed reads, peeks, seeks, fills and copies driven by
// the file's bytes, value deserialisation, inflation, digests and the secure
// map form run over it. Every input must be served without reading or
// writing outside a buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/engine_modules.h"
#include "engine/builtins/ds/ds_map_secure.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/buffer.h"
#include "engine/support/ds_handles.h"
#include "engine/support/save_area.h"
#include "engine/support/value_buffer.h"

namespace {

std::string g_file;

// A signed offset or size from the file, within +-64 KiB: far past the end of
// every buffer here (files of a few KiB, a second buffer of at most 1 KiB),
// yet small enough that a grow buffer asked to reach it, and a whole-buffer
// digest or compression of what it grew to, stays cheap, so the fuzzer
// spends its time on new inputs (the 2 GiB cap has its own tests).
int32_t Word(const uint8_t* data, size_t size, size_t at) {
    uint32_t w = 0;
    for (size_t i = 0; i < 4 && at + i < size; ++i) w |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return static_cast<int32_t>(w) % (1 << 16);
}

void Exercise(IBuffer& b, const uint8_t* data, size_t size) {
    if (size < 2) return;
    RValue out;
    b.Seek(buffer_seek_start, 0);
    for (size_t i = 0; i < size && i < 64; ++i) {
        const int32_t type = data[i] % 14;
        b.Read(type, &out);
        b.Peek(Word(data, size, i), type, &out);
        if (data[i] & 0x80) b.Seek(data[i] % 3, Word(data, size, i + 1));
    }
    const RValue v = RValue::Real(Word(data, size, 3));
    b.Poke(Word(data, size, 5), data[0] % 14, &v);
    b.Fill(Word(data, size, 7), Word(data, size, 9) % 4096, data[1] % 14, &v);
    b.WriteBytes(data, 1, static_cast<int32_t>(size % 257));
    b.Write(data[0] % 14, &v);
    b.MD5(Word(data, size, 2), Word(data, size, 6) % 4096);
    b.SHA1(Word(data, size, 4), Word(data, size, 8) % 4096);
    int32_t length = 0;
    MemoryManager::Free(b.Compress(Word(data, size, 1), Word(data, size, 5), &length));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    char dir[] = "/tmp/vt-fuzz-buffer-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    // The folder goes when the run ends (a crash leaves it, with the input).
    static std::string made;
    made = dir;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    SaveArea_SetDirectory(dir);
    Bundle_SetDirectory(dir);
    g_file = std::string(dir) + "/f.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t* file = data + 2;
    const size_t n = size - 2;
    FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(file, 1, n, f);
    std::fclose(f);

    Buffer_Standard whole;
    whole.Load("f.bin", 0, -1, 0);
    whole.m_Position = 0;
    RValue value;
    while (whole.BytesLeft() > 0 && ReadValueFromBuffer(&value, &whole)) value.ReleaseAndClear();
    int32_t length = 0;
    MemoryManager::Free(whole.Decompress(&length));
    whole.m_Position = static_cast<int32_t>(Word(file, n, 0) % (n + 1));
    DsMapSecureLoadFromBuffer(&whole);
    Exercise(whole, file, n);

    const int32_t kind = data[0] % 5;
    const int32_t alignment = 1 << (data[1] % 11);
    const int32_t bufferSize = 1 + (Word(file, n, 0) & 0x3FF);
    IBuffer* other = kind == buffer_fast ? static_cast<IBuffer*>(new Buffer_Fast(bufferSize, alignment))
                                         : new Buffer_Standard(bufferSize, kind, alignment);
    other->Load("f.bin", Word(file, n, 1), Word(file, n, 5), Word(file, n, 9));
    whole.Copy(Word(file, n, 2), Word(file, n, 6), other, Word(file, n, 10));
    Exercise(*other, file, n);
    delete other;
    DS_FreeAll();
    RuntimeError_ClearRecorded();
    return 0;
}
