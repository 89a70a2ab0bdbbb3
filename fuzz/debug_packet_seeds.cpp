// Writes the seed corpus of the debugger packet fuzzer into DIR: one stream
// of well-formed requests of every command, and streams of hostile ones
// (bad sizes, unknown commands, counts beyond their data, unterminated
// strings, batches holding other commands).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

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

bool Write(const std::string& dir, const std::string& name, const Bytes& bytes) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0775);
    const Bytes breakpoints = Words({1, 42, 0, 1, 2}) + Bytes{'x', 0};
    const Bytes everything =
        Request(15) + Request(1, Words({7, 1})) + Request(2) + Request(3) + Request(4) +
        Request(6, Words({1})) + Request(7, Words({2, 100000, 5})) +
        Request(8, Words({1, 100000, 0})) + Request(9, breakpoints) +
        Request(10, Words({1, 3}) + Bytes{1, 2, 3}) + Request(11) +
        Request(12, Words({1, 8, 0, 0})) + Request(13, Words({1, 0, 0, 0})) + Request(14) +
        Request(16, Words({1, 0, 0})) + Request(17, Words({0, 1, 2, 3, 1, 2}) + Bytes{'a', 0}) +
        Request(18, Words({1, 0, 0})) + Request(19, Words({3, 15, 11, 7, 1, 100000})) +
        Request(20) + Request(21);
    const bool ok =
        Write(dir, "every_command", everything) &&
        Write(dir, "size_above_bound", Words({0xBE11C0DE, 44, (1u << 20) + 1, 15})) &&
        Write(dir, "size_below_header", Words({0xBE11C0DE, 44, 8, 15})) &&
        Write(dir, "unknown_commands", Request(0) + Request(5) + Request(99) + Request(0xFFFFFFFF)) &&
        Write(dir, "count_beyond_data", Request(7, Words({0x40000000})) + Request(15)) &&
        Write(dir, "unterminated_string", Request(17, Words({0, 0, 0, 0, 1, 3}) + Bytes{'a', 'b', 'c'})) &&
        Write(dir, "batch_of_writes", Request(19, Words({2, 3, 20})) + Request(19, Words({0x7FFFFFFF}))) &&
        Write(dir, "truncated_request", Words({0xBE11C0DE, 44, 64, 7, 1}));
    return ok ? 0 : 1;
}
