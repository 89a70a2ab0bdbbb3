// Writes the seed corpus of the debugger packet fuzzer into DIR: one stream
// of well-formed requests of every command, and streams of hostile ones
// (bad sizes, unknown commands, counts beyond their data, unterminated
// strings, batches holding other commands).
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Request(uint32_t command, const Bytes& data = {}) {
    return Words({0xBE11C0DE, 44, static_cast<uint32_t>(16 + data.size()), command}) + data;
}


}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const Bytes breakpoints = Words({1, 42, 0, 1, 2}) + Bytes{'x', 0};
    // Watches {self, code bytes, the code, variable references {byte offset,
    // id}, function references}: push.i 7, return.i; the instance's variable
    // 100000 through a reference at byte 4, return.v; a loop that never ends.
    const Bytes watches = Words({3}) +
                          Words({0xFFFFFFFF, 12, 0x40020000, 7, 0x1C020000, 0, 0}) +
                          Words({100000, 12, 0x4005FFFF, 0xA0000000, 0x1C050000, 1, 4, 100000, 0}) +
                          Words({0xFFFFFFFF, 4, 0x16000000, 0, 0});
    // {kind, index, start} of each kind, and one past the kinds.
    const Bytes structures = Words({7, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 1, 5, 0, 0, 1, 9, 0});
    // Every kind of value write: {kind, a, b, c, value kind, value}.
    const Bytes setValues = Request(17, Words({0, 100000, 100000, 0xFFFFFFFF, 0, 0, 0x40240000})) +
                            Request(17, Words({1, 0, 100000, 0xFFFFFFFF, 1, 3}) + Bytes{'a', 'b', 0}) +
                            Request(17, Words({2, 0, 0, 0, 0, 0, 0})) + Request(17, Words({3, 0, 1, 1, 0, 0, 0})) +
                            Request(17, Words({4, 0, 0, 0, 0, 0, 0})) + Request(17, Words({5, 0, 15, 0, 0, 0, 0}));
    // Array handles {variable id, owner} with a first row: the instance's
    // array, then the global (owner -5) that holds no array.
    const Bytes arrays = Words({2, 100001, 100000, 0, 100000, 0xFFFFFFFB, 0});
    const Bytes everything =
        Request(15) + Request(1, Words({7, 1})) + Request(2) + Request(3) + Request(4) +
        Request(6, Words({1})) + Request(7, Words({2, 100000, 5})) +
        Request(8, Words({2, 100000, 0, 0, 1})) + Request(9, breakpoints) + Request(10, watches) +
        Request(11) + Request(12, arrays) + Request(13, structures) + Request(14) +
        Request(16, Words({1, 0, 0})) + setValues + Request(18, Words({2, 0, 0, 0, 1})) +
        Request(19, Words({3, 15, 11, 7, 1, 100000})) + Request(20) + Request(21);
    // Breakpoints in the game's code (index 0): at its start, at line 2
    // with the condition "hp" (a watch's code: push.v hp, return.v, its
    // reference at byte 4), inside an instruction and past the end; then
    // steps of every mode and one outside them, a breakpoint cleared, pause
    // and resume.
    const Bytes condition = Words({12, 0x4005FFFF, 0xA0000000, 0x1C050000, 1, 4, 100000, 0});
    const Bytes setBreakpoints = Words({4, 0, 0, 1, 0, 32, 0, 1, static_cast<uint32_t>(condition.size())}) +
                                 condition + Words({4, 0, 1, 0, 1000, 0, 1, 0});
    const Bytes steps = Request(6, Words({0})) + Request(6, Words({0})) + Request(6, Words({1})) +
                        Request(6, Words({2})) + Request(6, Words({9})) + Request(1, Words({0, 0}));
    const Bytes breakpointsAndSteps = Request(9, setBreakpoints) + steps + Request(9, Words({1, 0, 0, 0, 0})) +
                                      Request(3) + Request(6, Words({1})) + Request(4) + Request(1, Words({0, 0}));
    // Many watches that never end in one request, and in both commands of
    // a batch: they share one bound on the request's work.
    Bytes looping = Words({2000});
    for (int k = 0; k < 2000; ++k) looping = looping + Words({0xFFFFFFFF, 4, 0x16000000, 0, 0});
    const Bytes manyLooping = Request(10, looping) + Request(19, Words({2, 10}) + looping + Words({10}) + looping);
    const bool ok =
        Seed_Write(dir, "every_command", everything) &&
        Seed_Write(dir, "many_looping_watches", manyLooping) &&
        Seed_Write(dir, "breakpoints_and_steps", breakpointsAndSteps) &&
        Seed_Write(dir, "size_above_bound", Words({0xBE11C0DE, 44, (1u << 20) + 1, 15})) &&
        Seed_Write(dir, "size_below_header", Words({0xBE11C0DE, 44, 8, 15})) &&
        Seed_Write(dir, "unknown_commands", Request(0) + Request(5) + Request(99) + Request(0xFFFFFFFF)) &&
        Seed_Write(dir, "count_beyond_data", Request(7, Words({0x40000000})) + Request(15)) &&
        Seed_Write(dir, "unterminated_string", Request(17, Words({0, 0, 0, 0, 1, 3}) + Bytes{'a', 'b', 'c'})) &&
        Seed_Write(dir, "batch_of_writes", Request(19, Words({2, 3, 20})) + Request(19, Words({0x7FFFFFFF}))) &&
        Seed_Write(dir, "truncated_request", Words({0xBE11C0DE, 44, 64, 7, 1})) &&
        Seed_Write(dir, "watch_reference_off_the_code",
              Request(10, Words({1, 0xFFFFFFFF, 8, 0x40020000, 7, 2, 4, 100000, 0xFFFFFFFC, 100000, 1, 8, 0}))) &&
        Seed_Write(dir, "watch_counts_beyond_data",
              Request(10, Words({1, 0xFFFFFFFF, 0, 0x40000000, 0})) + Request(10, Words({0x40000000})));
    return ok ? 0 : 1;
}
